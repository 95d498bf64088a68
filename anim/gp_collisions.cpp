// The two collision methods: COLLISION pairs each of the method node's
// children (the obstacles) with every object of the method, INT COLLISION
// pairs the objects of the level among themselves. The response itself is
// CollideObjects.
#include "anim/gp_appliers.h"

#include "anim/gp_collide.h"
#include "anim/gp_helpers.h"
#include "core/vector_ops.h"
#include "model/obj_props.h"
#include "model/object_node.h"

namespace {

constexpr uint32_t kTagFela = TagId("FELA");
constexpr uint32_t kTagFmas = TagId("FMAS");

// What the first object of a pair hands to the response; elasticity and
// mass carry over from the last object that had them.
struct First {
    ObjectNode *object;
    V3 centre;
    V3 *velocity;
    double size;
    double elasticity;
    double mass;
};

int TakeFirst(First *first, ObjectNode *object)
{
    first->object = object;
    first->elasticity = GpTagDouble(object, kTagFela, first->elasticity);
    first->mass = GpTagDouble(object, kTagFmas, first->mass);
    ObjProps props = ObjPropsOf(object, kPropCentre | kPropSize);
    first->size = props.size;
    ObjGetCentre(&first->centre, object);
    V3 *spin;
    return GpMotionTags(&first->velocity, &spin, object);
}

int Collide(const First &first, ObjectNode *object, double dt, ObjectNode *node, const V3 *c)
{
    return CollideObjects(first.object, object, &first.centre, first.velocity, first.size, first.mass,
                          first.elasticity, dt, node, c);
}

}  // namespace

int GpApplyCollision(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    const double dt = GpTimeStep(prev, c);
    First first{nullptr, ZeroV3, nullptr, 0.0, 1.0, 100.0};
    for (ObjectNode *r = node->child; r; r = r->next) {
        if (r->tool != 0)
            continue;
        if (!TakeFirst(&first, r))
            return 0;
        const uint32_t changes = GpTreeChanges();
        GpObjectCursor cursor;
        GpStartObjects(&cursor, level, node);
        while (ObjectNode *object = GpNextObject(&cursor)) {
            if (object == r)
                continue;
            if (!Collide(first, object, dt, node, c))
                return 0;
        }
        // Texts that changed the tree may have taken the obstacle with them.
        if (GpTreeChanges() != changes && !GpStillInTree(r))
            return 1;
    }
    return 1;
}

int GpApplyIntCollision(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    const double dt = GpTimeStep(prev, c);
    First first{nullptr, ZeroV3, nullptr, 0.0, 1.0, 100.0};
    for (ObjectNode *a = level->child; a && a->next; a = a->next) {
        if (a->tool != 0)
            continue;
        if (!TakeFirst(&first, a))
            return 0;
        const uint32_t changes = GpTreeChanges();
        for (ObjectNode *b = a->next; b; b = b->next) {
            if (b->tool != 0)
                continue;
            if (!Collide(first, b, dt, node, c))
                return 0;
            // Texts may have deleted objects: go on only from a pair that
            // is still linked where it was.
            if (GpTreeChanges() != changes && (!GpStillInTree(a) || !GpStillInTree(b)))
                return 1;
        }
    }
    return 1;
}
