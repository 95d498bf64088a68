// Transform tags: "VMOV" (position), "VSCA" (signed axis lengths), "VROT"
// (rotation angles) and "VSHE" (shear angles) place an object relative to
// the frame of the first object below the method node that holds it. When
// a modification changes the object its request started on, these tags are
// brought in step: the position goes where the point map sends it, and the
// axes the tags describe are mapped and read back as angles and lengths.
#include "model/mod_family.h"

#include "core/engine_globals.h"
#include "core/tag_list.h"
#include "core/vector_ops.h"
#include "model/obj_props.h"
#include "model/object_tree.h"

namespace {

V3 *TagVector(ObjectNode *object, uint32_t id)
{
    TagItem *item = object->tags ? TagFind(object->tags, id) : nullptr;
    return item ? reinterpret_cast<V3 *>(item->value) : nullptr;
}

// "VMOV" follows the map of the point it stands for.
void MapPosition(V3 *move, const V3 &origin, const Axes &axes, const ModRecord *r, ModVecMap map)
{
    V3 p, local;
    VecFromLocal(&p, move, &axes);
    VecAddTo(&p, &origin);
    V3 moved = p;
    map(&moved, r);
    V3 step;
    VecSub(&step, &p, &moved);
    VecAddTo(move, VecToLocal(&local, &step, &axes));
}

}  // namespace

int MethodReferenceFrame(V3 *origin, Axes *axes, ObjectNode *object)
{
    ObjectNode *parent = g_vorn ? ObjParent(g_vorn->sceneRoot, object) : nullptr;
    if (!parent || parent->tool == 0 || !parent->child)
        return 0;
    ObjGetCentre(origin, parent->child);
    ObjGetAxes(axes, parent->child);
    return 1;
}

void UpdateTransformTags(ObjectNode *object, const ModRecord *request, ModVecMap map, ModTagFamily family)
{
    V3 origin;
    Axes frame;
    if (!object || !MethodReferenceFrame(&origin, &frame, object))
        return;
    V3 *move = TagVector(object, kTagTransformMove);
    V3 *scale = TagVector(object, kTagTransformScale);
    switch (family) {
    case ModTagFamily::Move:
        if (move) {
            V3 local;
            VecAddTo(move, VecToLocal(&local, &request->geo.vec1, &frame));
        }
        return;
    case ModTagFamily::Size3D:
        if (move)
            MapPosition(move, origin, frame, request, map);
        if (scale)
            VecScaleBy(scale, request->geo.vec1.x);
        return;
    case ModTagFamily::Affine:
    case ModTagFamily::Mirror:
        break;
    }
    const bool shear = family != ModTagFamily::Mirror;
    V3 *rotate = TagVector(object, kTagTransformRotate);
    V3 *shearAngles = shear ? TagVector(object, kTagTransformShear) : nullptr;
    if (!move || !scale || !rotate || (shear && !shearAngles))
        return;
    const Axes reference = frame;
    MapPosition(move, origin, frame, request, map);
    Axes axes = frame;
    AxesRotate(&axes, rotate);
    AxesScale(&axes, scale);
    if (shear)
        AxesShear(&axes, shearAngles);
    ModRecord linear = *request;
    linear.centre = ZeroV3;
    map(&axes.x, &linear);
    map(&axes.y, &linear);
    map(&axes.z, &linear);
    if (shear)
        AxesShearAngles(shearAngles, &reference, &axes);
    AxesSignedLengths(scale, &reference, &axes);
    AxesAnglesBetween(rotate, &reference, &axes);
}
