// The two methods driven by key objects below the method node: MORPHING
// blends the shape, colour, material and tags of each object from the
// matching key objects; KEYFRAME blends the move, scale, turn and shear the
// keys carry in their tags and applies them to a fresh copy of the base
// object's shape, relative to the base's own axes and centre.
#include "anim/gp_appliers.h"

#include "anim/gp_helpers.h"
#include "anim/gp_keys.h"
#include "core/vector_ops.h"
#include "model/mod_record.h"
#include "model/obj_props.h"
#include "model/object_tree.h"

namespace {

// Turns the key objects below a method node into changes of the scene objects that the cursor
// delivers. Both appliers start a KeyInterp from the node's tags, let the key set-up find the keys
// around the time, and then walk the objects. MORPHING blends anew for each object, since each
// part has its own counterpart below the keys. KEYFRAME blends once and applies the same four
// modifications to every object. A return of 0 stops the walk, and objects already handled keep
// their changes.
constexpr uint32_t kTagVrot = TagId("VROT");
constexpr uint32_t kTagVoff = TagId("VOFF");
constexpr uint32_t kTagMcog = TagId("MCOG");

KeyInterp StartInterp(ObjectNode *node, uint32_t defaultFlags)
{
    KeyInterp record{};
    record.kind = kKeySpline;
    // An "IFLG" tag replaces the default flags as a whole instead of adding to them. On a MORPHING
    // node the value 0x8 therefore morphs control points only, without material, colour or tags.
    record.control.flags = defaultFlags;
    TagGet(node->tags, kTagImit, &record.kind, 0);
    TagGet(node->tags, kTagIflg, &record.control.flags, 0);
    return record;
}

ModRecord Record(int32_t method, const V3 &centre)
{
    ModRecord r{};
    r.method = method;
    r.flags = MODF_PROTECTED_TOO;
    r.centre = centre;
    return r;
}

// The matrix whose columns take the world axes, expressed in A, back to
// the world through the changed axes B, each made unit length.
void ColumnsThrough(ModRecord *r, const Axes &local, const Axes &changed)
{
    V3 *columns[3] = {&r->geo.vec1, &r->geo.vec2, &r->geo.vec3};
    const V3 *w[3] = {&local.x, &local.y, &local.z};
    for (int i = 0; i < 3; ++i) {
        // The components of each world axis in the base's axes are put together again with the
        // changed axes. Where nothing was sheared or turned, the columns come back as the world
        // axes and the record leaves the shape as it is.
        VecFromLocal(columns[i], w[i], &changed);
        VecNormalize(columns[i]);
    }
}

}  // namespace

void GpUnwrapKeyAngles(ObjectNode *node)
{
    // Keeps each angle within half a turn of the key before, so that the blend takes the short way
    // round. In degrees, 350 followed by 10 becomes 350 and 370, a turn of 20 instead of -340. The
    // new angles are written straight into the tags, and the next key is compared with the
    // adjusted ones. Children without "VROT" are passed over.
    const V3 *previous = nullptr;
    for (ObjectNode *child = node ? node->child : nullptr; child; child = child->next) {
        TagItem *item = TagFind(child->tags, kTagVrot);
        if (!item || !item->value)
            continue;
        V3 *angles = reinterpret_cast<V3 *>(item->value);
        if (previous) {
            double *a[3] = {&angles->x, &angles->y, &angles->z};
            const double p[3] = {previous->x, previous->y, previous->z};
            for (int i = 0; i < 3; ++i) {
                if (*a[i] - p[i] > kHalfTurn)
                    *a[i] -= kFullTurn;
                else if (p[i] - *a[i] > kHalfTurn)
                    *a[i] += kFullTurn;
            }
        }
        previous = angles;
    }
}

int GpApplyMorphing(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    (void)prev;
    KeyInterp record = StartInterp(node, KEY_MATERIAL | KEY_SHAPE | KEY_TAGS | KEY_COLOUR);
    V3 work;
    if (!GpKeyInterpInit(node, &work, c, &record))
        return 0;
    int16_t path[kGpMorphDepth] = {};
    GpObjectCursor cursor;
    GpStartObjects(&cursor, level, node);
    while (ObjectNode *object = GpNextObject(&cursor)) {
        // Material and object classes receive this part of the record through messages, so it must
        // name the current object before the morph starts.
        record.control.object = object;
        if (!GpMorphTree(object, node, path, 0, &record))
            return 0;
        // Read after the morph, because the morph may just have blended this very tag.
        V3 offset;
        if (TagGet(object->tags, kTagVoff, &offset, 0)) {
            ModRecord move = Record(MOD_MOVE, ZeroV3);
            move.geo.vec1 = offset;
            VisitObject(ModMove, object, &move);
        }
    }
    return 1;
}

int GpApplyKeyframe(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    (void)prev;
    ObjectNode *base = GpChildAt(node, 0);
    // The first child is the base, so without a third child there are fewer than two keys; that
    // counts as success and changes nothing.
    if (!GpChildAt(node, 2))
        return 1;
    KeyInterp record = StartInterp(node, 0);
    // Must come before the blend, which reads the "VROT" tags as they stand.
    GpUnwrapKeyAngles(node);
    if (!GpKeyInterpInitLevel(node, c, &record))
        return 0;
    V3 move, scale, turn, shear;
    GpBlendKeyMove(&move, &record);
    GpBlendKeyScale(&scale, &record);
    GpBlendKeyRotation(&turn, &record);
    GpBlendKeyShear(&shear, &record);

    Axes axes;
    V3 centre;
    ObjGetAxes(&axes, base);
    ObjGetCentre(&centre, base);
    Axes world;
    VecToLocal(&world.x, &IdentityAxes.x, &axes);
    VecToLocal(&world.y, &IdentityAxes.y, &axes);
    VecToLocal(&world.z, &IdentityAxes.z, &axes);

    ModRecord stretch = Record(MOD_STRETCH, centre);
    stretch.geo.vec1 = axes.x;
    stretch.geo.vec2 = axes.y;
    stretch.geo.vec3 = axes.z;
    // The record takes the growth along each axis, not the factor: a scale of 1.5 gives half the
    // axis, a scale of 1 gives zero.
    VecScale(&stretch.geo.vec4, scale.x - 1.0, &axes.x);
    VecScale(&stretch.geo.vec5, scale.y - 1.0, &axes.y);
    VecScale(&stretch.geo.vec6, scale.z - 1.0, &axes.z);

    ModRecord shearTurn = Record(MOD_ROTATE, centre);
    Axes sheared = axes;
    ColumnsThrough(&shearTurn, world, *AxesShear(&sheared, &shear));

    ModRecord rotate = Record(MOD_ROTATE, centre);
    Axes turned = axes;
    ColumnsThrough(&rotate, world, *AxesRotate(&turned, &turn));

    ModRecord shift = Record(MOD_MOVE, ZeroV3);
    // The move is counted in the base's axes, so (2, 0, 0) shifts by twice its x axis.
    VecFromLocal(&shift.geo.vec1, &move, &axes);

    V3 cog;
    const bool hasCog = TagGet(base->tags, kTagMcog, &cog, 0);
    GpObjectCursor cursor;
    GpStartObjects(&cursor, level, node);
    while (ObjectNode *object = GpNextObject(&cursor)) {
        record.control.object = object;
        // Starting from the base each time keeps the changes of earlier evaluations from adding
        // up.
        ObjCopyGeometry(object, base);
        if (hasCog && !TagSet(&object->tags, kTagMcog, &cog))
            return 0;
        // The stretch runs along the base's unturned axes and the turns go about its original
        // centre, so the stretch comes first and the shift last.
        VisitObject(ModStretch, object, &stretch);
        VisitObject(ModRotate, object, &shearTurn);
        VisitObject(ModRotate, object, &rotate);
        VisitObject(ModMove, object, &shift);
    }
    return 1;
}
