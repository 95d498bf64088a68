// The two methods that consist of VNL: the built-in method 12 "VNL", whose
// texts set the velocity and spin of its objects, and the methods defined
// with MTH_CREATE, whose word does all the work itself.
#include "anim/gp_appliers.h"

#include "anim/gp_bridge.h"
#include "anim/gp_error.h"
#include "anim/gp_helpers.h"
#include "core/vector_ops.h"
#include "model/obj_props.h"
#include "model/object_tree.h"


namespace {

VnlCell Handle(ObjectNode *node) { return reinterpret_cast<VnlCell>(node); }

}  // namespace

int GpApplyVnl(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    GpPutScalar(GpVar(GPV_DT), GpTimeStep(prev, c));
    GpPutInteger(GpVar(GPV_O2), Handle(node));
    V3 reference = ZeroV3;
    double referenceSize = 0.0, referenceMass = 0.0;
    if (ObjectNode *child = GpChildAt(node, 0)) {
        ObjProps props = ObjPropsOf(child, kPropCentre | kPropSize | kPropMass);
        reference = props.centre;
        referenceSize = props.size;
        referenceMass = props.mass;
    }
    V3 time = *c;
    GpObjectCursor cursor;
    GpStartObjects(&cursor, level, node);
    while (ObjectNode *object = GpNextObject(&cursor)) {
        V3 *velocity, *spin;
        if (!GpMotionTags(&velocity, &spin, object))
            return 0;
        TagItem *formula, *vnl;
        GpFormulaTags(node, &formula, &vnl);
        if (!formula && !vnl)
            continue;
        ObjProps props = ObjPropsOf(object, kPropCentre | kPropSize | kPropMass);
        GpPutInteger(GpVar(GPV_O1), Handle(object));
        GpPutScalar(GpVar(GPV_E), VecLength(velocity) + VecLength(spin));
        GpPutScalar(GpVar(GPV_S), PointDistance(&reference, &props.centre));
        GpPutTriple(GPV_X, &props.centre);
        GpPutTriple(GPV_FX, &reference);
        GpPutTriple(GPV_A, velocity);
        GpPutTriple(GPV_I, spin);
        GpPutTriple(GPV_T, &time);
        GpPutScalar(GpVar(GPV_D1), props.size);
        GpPutScalar(GpVar(GPV_D2), referenceSize);
        GpPutScalar(GpVar(GPV_M1), props.mass);
        GpPutScalar(GpVar(GPV_M2), referenceMass);
        if (!GpRunFormula(node, formula, vnl))
            return 0;
        // The texts may have deleted the object or replaced its tags.
        if (!GpStillInTree(object))
            continue;
        if (!GpMotionTags(&velocity, &spin, object))
            return 0;
        GpGetTriple(velocity, GPV_A);
        GpGetTriple(spin, GPV_I);
    }
    return 1;
}

int GpApplyVnlDefined(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    MethodEntry *entry = GpFindMethod(node->tool);
    if (!entry)
        return 1;
    GpContext *gp = GpCurrent();
    VnlContext *vnl = gp ? gp->interpreter : nullptr;
    // Only a token that MTH_CREATE stored, of a word that still exists.
    if (entry->kind != 2 || !vnl || !VnlIsWord(vnl, entry->token))
        return GpError(2168, nullptr, node, __FILE__, __LINE__);
    GpPutInteger(GpVar(GPV_O1), Handle(node));
    GpPutInteger(GpVar(GPV_O2), Handle(level));
    GpPutScalar(GpVar(GPV_DT), GpTimeStep(prev, c));
    GpPutTriple(GPV_T, c);
    GpPutTriple(GPV_FX, prev);
    // The token goes onto the stack itself: written out as a number it could
    // be longer than a word token may be.
    int depth = vnl->dataDepth;
    if (depth >= vnl->dataSize - 1) {
        VnlReport(vnl, 2128);
        return 0;
    }
    VnlPushInt(vnl, entry->token);
    GpNoteTreeChange();
    if (!VnlInterpret(vnl, "EXECUTE"))
        return 0;
    if (vnl->dataDepth <= depth) {
        // The word left no answer: reported, and the walk goes on.
        VnlReport(vnl, 2130);
        return 1;
    }
    return VnlPopInt(vnl) != 0 ? 1 : 0;
}
