// The dispatch table of the built-in methods 1 to 28; the walk sends every
// other id to the methods defined in VNL.
#include "anim/gp_appliers.h"

// Turns a method id into the function that carries the method out, so that the walk can run each
// built-in method through one pointer type. It keeps no state and calls none of the functions
// itself. The case labels alone fix the mapping: id 7 gives GpApplyMorphing, while 0 or 29 falls
// to the default and gives null, which the caller must test for.
GpApplier GpBuiltinApplier(int id)
{
    switch (id) {
    case 1: return GpApplyPath;
    case 2: return GpApplyRotation;
    case 3: return GpApplySweep;
    case 4: return GpApplySize;
    case 5: return GpApplyStretch;
    case 6: return GpApplyDirection;
    case 7: return GpApplyMorphing;
    case 8: return GpApplyKeyframe;
    case 9: return GpApplyControlCurves;
    case 10: return GpApplyTransform;
    case 11: return GpApplyWave;
    case 12: return GpApplyVnl;
    case 13: return GpApplyMoveDir;
    case 14: return GpApplySimpleSkeleton;
    case 15: return GpApplySkeleton;
    case 16: return GpApplyDirectedForce;
    case 17: return GpApplyRadialForce;
    case 18: return GpApplyCollision;
    case 19: return GpApplyTangentForce;
    case 20: return GpApplyInvKinematic;
    case 21: return GpApplyIntCollision;
    case 22: return GpApplyFriction;
    case 23: return GpApplyCreation;
    case 24: return GpApplyProcessor;
    case 25: return GpApplyNoise;
    case 26: return GpApplyAttributes;
    case 27: return GpApplyShrinkMap;
    case 28: return GpApplySurface;
    default: return nullptr;
    }
}
