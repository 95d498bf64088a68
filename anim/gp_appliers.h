// The appliers of the animation methods, by method id: the built-in methods
// 1 to 28 and the methods defined in VNL (29 and above). Each follows the
// applier contract of the walk (gp_walk.h).
#ifndef VORN_ANIM_GP_APPLIERS_H
#define VORN_ANIM_GP_APPLIERS_H

#include "anim/gp_walk.h"

// The applier of a built-in method id (1 to 28); null for any other id.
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

// The force methods and the integrator (gp_forces.cpp): 16 DIRECTED FORCE,
// 17 RADIAL FORCE, 19 TANGENT FORCE and 22 FRICTION change the velocity
// ("VVEL") and spin ("VSPI") of their objects; 24 PROCESSOR moves and turns
// the objects by them over the time step.
int GpApplyDirectedForce(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
int GpApplyRadialForce(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
int GpApplyTangentForce(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
int GpApplyFriction(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
int GpApplyProcessor(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
// The collision methods (gp_collisions.cpp): 18 COLLISION between the
// method node's children and its objects, 21 INT COLLISION between the
// objects of the level.
int GpApplyCollision(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
int GpApplyIntCollision(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
// 11 WAVE (gp_wave.cpp): a sine or a profile curve's change runs through
// the points of the objects.
int GpApplyWave(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
// The field methods (gp_field_methods.cpp): 25 NOISE shakes velocity and
// spin with fractal noise; 26 ATTRIBUTES sets its objects' flag words from
// its first child inside its time window, from its second outside.
int GpApplyNoise(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
int GpApplyAttributes(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
// 27 SHRINK MAP: each object becomes the source projected onto the target
// along the direction curve (codes 50, 56) or about a centre (54, 55).
int GpApplyShrinkMap(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
// 28 SURFACE (gp_surface.cpp): objects ride on c1 as the probes of the
// group c2 meet it along c0's direction. The probes' last positions ("VPOS")
// are recorded once when the group is first met, and after every run.
int GpApplySurface(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
int GpRecordProbes(ObjectNode *group, const V3 *c);
int GpInitProbes(ObjectNode *group, const V3 *c);
// 23 CREATION (gp_creation.cpp): ages and deletes the level's particles,
// then copies each emitter child with a life ("FLIF") into new ones.
int GpApplyCreation(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
// The spine methods (gp_skeleton_methods.cpp): 14 SIMPLE SKELETON bends
// points and objects with the spine c0, 15 SKELETON carries whole objects
// along it; each with its one-time set-up. GpObjectPhase gives an object's
// phase on the spine ("VPHS"), its own texts may change it and the time.
int GpApplySimpleSkeleton(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
int GpApplySkeleton(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
int GpSimpleSkeletonSetup(ObjectNode *level, ObjectNode *node, const V3 *c);
int GpSkeletonSetup(ObjectNode *level, ObjectNode *node, const V3 *c);
int GpObjectPhase(V3 *phase, ObjectNode *object, V3 *time);
// 20 INV KINEMATIC: the joint chains of each object reach for the goals.
int GpApplyInvKinematic(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);
// The pull of RADIAL FORCE's law (0 to 4, others constant) on an object of
// mass m and size d at distance s from a field of size S and mass M; a
// positive force pulls toward the field, a zero denominator gives 0.
double GpRadialForce(int law, double s, double m, double d, double S, double F0, double M);

// Methods defined with MTH_CREATE: their word does the work.
int GpApplyVnlDefined(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c);

#endif
