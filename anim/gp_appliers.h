// The appliers of the animation methods, by method id: the built-in methods
// 1 to 28 and the methods defined in VNL (29 and above). Each follows the
// applier contract of the walk (gp_walk.h).
#ifndef VORN_ANIM_GP_APPLIERS_H
#define VORN_ANIM_GP_APPLIERS_H

#include "anim/gp_walk.h"

// The applier of a built-in method id (1 to 28).
GpApplier GpBuiltinApplier(int id);

// Method 12 "VNL": the method node's texts set the velocity and spin of each
// of its objects.
int GpApplyVnl(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
// The path and transform methods (gp_path_methods.cpp): 1 PATH, 2 ROTATION,
// 3 SWEEP, 4 SIZE, 5 STRETCH, 6 DIRECTION, 9 CONTROL CURVES, 10 TRANSFORM
// (its local time is the walk's own time vector, which it changes in place)
// and 13 MOVE & DIR.
int GpApplyPath(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
int GpApplyRotation(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
int GpApplySweep(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
int GpApplySize(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
int GpApplyStretch(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
int GpApplyDirection(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
int GpApplyControlCurves(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
int GpApplyTransform(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
int GpApplyMoveDir(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
// Once per method node: gives each object the phase that puts it, at the
// local time c, at the parameter of c0 nearest to it ("VPHS", or per point
// for meshes, trisets and lines); marks the node with "ISKE" bit 0x2.
int GpSnapToPath(ObjectNode *level, ObjectNode *node, const V3 *c);
// prev and c plus the object's "VPHS" (plain copies without it).
void GpPhaseTimes(V3 *prevOut, V3 *cOut, const V3 *prev, const V3 *c, ObjectNode *object);

// The key methods (gp_keyframe.cpp): 7 MORPHING blends each object and its
// subtree from the method node's children, the keys; 8 KEYFRAME blends the
// keys' move, scale, turn and shear (children 1 and later) and applies them
// to a copy of the base object (child 0).
int GpApplyMorphing(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
int GpApplyKeyframe(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
// Shifts each component of a child's "VROT" by a full turn where it differs
// from the previous such child's by more than half a turn.
void GpUnwrapKeyAngles(ObjectNode *node);

// Methods defined with MTH_CREATE: their word does the work.
int GpApplyVnlDefined(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);

#endif
