// The families that move objects: the move by an offset, the move that
// brings the props centre onto a point, the rigid move by the displacement
// a point map gives the centre, and the falloff and twist families, which
// deform only point-based objects (meshes, trisets, lines, point groups)
// and move every other object rigidly.
#include "model/mod_family.h"

#include "core/vector_ops.h"
#include "model/message_id.h"
#include "model/mod_parts.h"
#include "model/mod_vec.h"
#include "model/obj_props.h"
#include "model/object_node.h"

#include "platform/vorn/vorn.h"

namespace {

// Type of the plug-in class that takes the move with falloff as a message.
constexpr uint16_t kFalloffMoveClass = 31;

void SendRequest(ObjectNode *object, uint32_t message, const ModRecord *request)
{
    VnSendMsg(object, message, reinterpret_cast<intptr_t>(request));
}

// The positions moved by vec1; directions stay. Types without a rule get
// message 132; an attribute object is left as it is unless `attributeToo`.
void MovePositions(ObjectNode *o, const ModRecord *move, bool attributeToo)
{
    if (TypeOf(o) == ObjectType::Attribute && !attributeToo)
        return;
    if (ForEachPart(o, [&](V3 &p) { ModVecTranslate(&p, move); }, [](V3 &) {}) == PartsResult::NoRule)
        SendRequest(o, MSG_MOVE, move);
}

// The deforming part of the falloff and twist families: every point of a
// mesh, triset or line and the selected points of a point group; false for
// other objects.
bool MapPointObject(ObjectNode *o, const ModRecord *r, ModVecMap map)
{
    const auto apply = [&](V3 &p) { map(&p, r); };
    switch (TypeOf(o)) {
    case ObjectType::Mesh:
    case ObjectType::Triset:
    case ObjectType::Line: {
        size_t count = 0;
        V3 *points = mod_parts::PointArray(o, &count);
        mod_parts::ForEachPoint(points, count, apply);
        return true;
    }
    case ObjectType::Group:
        if (o->prim && o->prim->dsc)
            mod_parts::ForEachGroupPoint(o, apply);
        return true;
    default:
        return false;
    }
}

void FalloffDescription(ObjectNode *o, const ModRecord *r, ModVecMap map)
{
    if (MapPointObject(o, r, map))
        return;
    if (o->prim && o->prim->dsc)
        MoveRigidly(o, r, map);
}

}  // namespace

V3 ModPropsCentre(ObjectNode *object, const ModRecord *request)
{
    if (request->props)
        return request->props->centre;
    V3 centre;
    return *ObjGetCentre(&centre, object);
}

void MoveDescription(ObjectNode *object, const ModRecord *request)
{
    MovePositions(object, request, false);
    if (object == request->start)
        UpdateTransformTags(object, request, &ModVecTranslate, ModTagFamily::Move);
}

void MoveCogDescription(ObjectNode *object, const ModRecord *request)
{
    ModRecord move = *request;
    move.method = MOD_MOVE;
    move.start = nullptr;
    const V3 centre = ModPropsCentre(object, request);
    VecSubFrom(&move.geo.vec1, &centre);
    if (object == request->start)
        UpdateTransformTags(object, &move, &ModVecTranslate, ModTagFamily::Move);
    MovePositions(object, &move, true);
}

void MoveRigidly(ObjectNode *object, const ModRecord *request, ModVecMap map)
{
    const V3 from = ModPropsCentre(object, request);
    V3 to = from;
    map(&to, request);
    ModRecord move{};
    move.method = MOD_MOVE;
    VecSub(&move.geo.vec1, &from, &to);
    MoveDescription(object, &move);
}

void FalloffMoveDescription(ObjectNode *object, const ModRecord *request)
{
    if (object->type == kFalloffMoveClass) {
        SendRequest(object, MSG_MOVE_FALLOFF, request);
        return;
    }
    FalloffDescription(object, request, &ModVecTranslateFalloff);
}

void FalloffSizeDescription(ObjectNode *object, const ModRecord *request)
{
    FalloffDescription(object, request, &ModVecScaleFalloff);
}

void FalloffRotateDescription(ObjectNode *object, const ModRecord *request)
{
    FalloffDescription(object, request, &ModVecRotateFalloff);
}

void FalloffStretchDescription(ObjectNode *object, const ModRecord *request)
{
    FalloffDescription(object, request, &ModVecMatrixFalloff);
}

void TwistDescription(ObjectNode *object, const ModRecord *request)
{
    FalloffDescription(object, request, &ModVecTwist);
}
