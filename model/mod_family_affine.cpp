// The affine modification families: mirror, rotate, extend, size in two
// and in three directions, stretch and shear. Each maps the positions of a
// description with its point map about the request's centre (or the props
// centre), the directions with the map's linear part, or moves the object
// rigidly; types without a rule get the family's class message, and the
// request's start object has its transform tags brought along.
#include "model/mod_family.h"

#include "core/vector_ops.h"
#include "model/description.h"
#include "model/message_id.h"
#include "model/mod_parts.h"
#include "model/mod_vec.h"
#include "model/object_node.h"

#include "platform/vorn/vorn.h"

namespace {

struct AffineFamily {
    ModVecMap map;
    uint32_t message;
    bool attributeMessage;  // an attribute object (38) gets the message too
    ModTagFamily tags;
};

void SendRequest(ObjectNode *object, uint32_t message, const ModRecord *request)
{
    VnSendMsg(object, message, reinterpret_cast<intptr_t>(request));
}

// A mirrored viewpoint stays a right-handed camera: its eye and target
// change places when the reflection turned the frame of view, up and
// up x view round.
void MirrorViewpoint(ViewpointDsc *d, const ModRecord *r, const ModRecord *linear)
{
    V3 f, q;
    VecSub(&f, &d->eye, &d->target);
    VecCross(&q, &d->up, &f);
    ModVecMirror(&d->eye, r);
    ModVecMirror(&d->target, r);
    ModVecMirror(&d->up, linear);
    ModVecMirror(&q, linear);
    V3 view, side;
    VecSub(&view, &d->eye, &d->target);
    VecCross(&side, &q, &d->up);
    if (VecDot(&view, &side) < 0.0)
        VecSwap(&d->eye, &d->target);
}

void AffineDescription(ObjectNode *o, const ModRecord *r, const AffineFamily &family)
{
    const bool attribute = TypeOf(o) == ObjectType::Attribute;
    if (attribute && !family.attributeMessage)
        return;
    ModRecord copy = *r;
    if (r->flags & MODF_RIGID) {
        MoveRigidly(o, r, family.map);
    } else {
        if (r->flags & MODF_PROPS_CENTRE)
            copy.centre = ModPropsCentre(o, r);
        ModRecord linear = copy;
        linear.centre = ZeroV3;
        void *dsc = o->prim ? o->prim->dsc : nullptr;
        if (family.map == &ModVecMirror && TypeOf(o) == ObjectType::Viewpoint) {
            if (dsc)
                MirrorViewpoint(static_cast<ViewpointDsc *>(dsc), &copy, &linear);
        } else if (ForEachPart(
                       o, [&](V3 &p) { family.map(&p, &copy); }, [&](V3 &p) { family.map(&p, &linear); }) ==
                   PartsResult::NoRule) {
            SendRequest(o, family.message, &copy);
        }
    }
    if (o == r->start)
        UpdateTransformTags(o, &copy, family.map, family.tags);
}

}  // namespace

void MirrorDescription(ObjectNode *object, const ModRecord *request)
{
    AffineDescription(object, request, {&ModVecMirror, MSG_MIRROR, true, ModTagFamily::Mirror});
}

void RotateDescription(ObjectNode *object, const ModRecord *request)
{
    AffineDescription(object, request, {&ModVecMatrix, MSG_ROTATE, true, ModTagFamily::Affine});
}

void ExtendDescription(ObjectNode *object, const ModRecord *request)
{
    AffineDescription(object, request, {&ModVecAffine1, MSG_EXTEND, true, ModTagFamily::Affine});
}

void Size2DDescription(ObjectNode *object, const ModRecord *request)
{
    AffineDescription(object, request, {&ModVecAffine2, MSG_SIZE2D, false, ModTagFamily::Affine});
}

void Size3DDescription(ObjectNode *object, const ModRecord *request)
{
    AffineDescription(object, request, {&ModVecScale, MSG_SIZE3D, false, ModTagFamily::Size3D});
}

void StretchDescription(ObjectNode *object, const ModRecord *request)
{
    AffineDescription(object, request, {&ModVecAffine3, MSG_STRETCH, false, ModTagFamily::Affine});
}

void ShearDescription(ObjectNode *object, const ModRecord *request)
{
    AffineDescription(object, request, {&ModVecShear, MSG_SHEAR, true, ModTagFamily::Affine});
}
