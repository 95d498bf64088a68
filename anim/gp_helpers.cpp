// The shared helpers of the method appliers.
#include "anim/gp_helpers.h"

#include "anim/gp_context.h"
#include "core/vector_ops.h"
#include "model/object_tree.h"

// Gives the method appliers null-tolerant access to an object's children and tags, and turns time
// differences into seconds. The tag readers start from a fallback that a found tag replaces, so a
// null node or an absent tag yields the fallback. GpMotionTags alone changes the object: it may
// add tags, and it returns addresses inside the stored values, so whatever is written through them
// lands in the tags.
ObjectNode *GpChildAt(ObjectNode *node, int k)
{
    if (!node || k < 0)
        return nullptr;
    ObjectNode *child = node->child;
    for (; child && k > 0; --k)
        child = child->next;
    return child;
}

ObjectNode *GpResolveLink(ObjectNode *node)
{
    if (node && node->type == TypeId(ObjectType::Link))
        return ObjFindRef(node);
    return node;
}

int32_t GpMethodFlags(ObjectNode *node)
{
    int32_t flags = 0;
    if (node)
        TagGet(node->tags, kTagIflg, &flags, 0);
    return flags;
}

void GpFormulaTags(ObjectNode *node, TagItem **formula, TagItem **vnl)
{
    *formula = node ? TagFind(node->tags, kTagSfor) : nullptr;
    *vnl = node ? TagFind(node->tags, kTagSvnl) : nullptr;
}

double GpTimeStep(const V3 *earlier, const V3 *later)
{
    // Only the x components count. From 0.25 to 0.5 with seconds at 4 the step is 1.0; without a
    // context it stays 0.25.
    GpContext *gp = GpCurrent();
    return (later->x - earlier->x) * (gp ? gp->seconds : 1.0);
}

namespace {

V3 *MotionTag(ObjectNode *node, uint32_t id)
{
    TagItem *item = TagFind(node->tags, id);
    if (!item) {
        V3 zero = ZeroV3;
        if (!TagListAdd(&node->tags, id, &zero, 0))
            return nullptr;
        // Looked up again because the caller needs the address of the stored value, and the add
        // reports only success or failure.
        item = TagFind(node->tags, id);
    }
    return item ? reinterpret_cast<V3 *>(item->value) : nullptr;
}

}  // namespace

int GpMotionTags(V3 **velocity, V3 **spin, ObjectNode *node)
{
    if (!node)
        return 0;
    // Both looked for in one walk; adding a missing one leaves the arrays
    // already there (and the other's item) where they are.
    TagItem *v, *s;
    TagFindTwo(node->tags, kTagVvel, kTagVspi, &v, &s);
    *velocity = v ? reinterpret_cast<V3 *>(v->value) : MotionTag(node, kTagVvel);
    *spin = !*velocity ? nullptr : s ? reinterpret_cast<V3 *>(s->value) : MotionTag(node, kTagVspi);
    return *velocity && *spin ? 1 : 0;
}

double GpTagDouble(ObjectNode *node, uint32_t id, double fallback)
{
    double value = fallback;
    if (node)
        TagGet(node->tags, id, &value, 0);
    return value;
}

int32_t GpTagInt(ObjectNode *node, uint32_t id, int32_t fallback)
{
    int32_t value = fallback;
    if (node)
        TagGet(node->tags, id, &value, 0);
    return value;
}

double GpUsableMass(double mass) { return mass == 0.0 ? 0.0001 : mass; }
