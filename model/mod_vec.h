// Point maps: each changes one point in place according to a modification
// request and returns it. They read only the request's flags, its centre c
// and the geometry view (vec1 to vec6, radius). A direction is mapped with
// the same function and a copy of the request whose centre is the zero
// vector: every map is affine in the point, so only its linear part acts.
// The maps allocate nothing and share no state but the falloff curve of the
// GlobalContext, which they only read.
#ifndef VORN_MODEL_MOD_VEC_H
#define VORN_MODEL_MOD_VEC_H

#include "core/vector.h"
#include "model/mod_record.h"

#include <cstdint>

// ---- affine maps (d = p - c) -------------------------------------------------

V3 *ModVecTranslate(V3 *p, const ModRecord *r);  // p + vec1
V3 *ModVecSet(V3 *p, const ModRecord *r);        // vec1
V3 *ModVecScale(V3 *p, const ModRecord *r);      // c + f d, f = vec1.x
// p + (d . b1) a1 [+ (d . b2) a2 [+ (d . b3) a3]], a = vec1..3, b = vec4..6
V3 *ModVecAffine1(V3 *p, const ModRecord *r);
V3 *ModVecAffine2(V3 *p, const ModRecord *r);
V3 *ModVecAffine3(V3 *p, const ModRecord *r);
// c + d.x vec1 + d.y vec2 + d.z vec3: the columns are the images of the axes.
V3 *ModVecMatrix(V3 *p, const ModRecord *r);
// Reflection in the plane through c with normal vec1 (made unit length).
V3 *ModVecMirror(V3 *p, const ModRecord *r);
// p + k (d . m) n with n = vec1, m = vec2, k = vec3.x.
V3 *ModVecShear(V3 *p, const ModRecord *r);

// ---- falloff maps -------------------------------------------------------------

// Weight of a falloff of radius r at a distance, by the profile bits of the
// flags (0x100, 0x200, 0x400, 0x800, 0x1000, the first found in that order;
// none: 1).
double ModVecFalloff(double radius, double distance, uint32_t flags);
// m_i = unit ((1 - t) e_i + t vec(i+1)), with e_i the unit axes.
void ModVecBlendMatrix(V3 *m0, V3 *m1, V3 *m2, double t, const ModRecord *r);
// The out request's factor (vec1.x) becomes (factor - 1) t + 1.
void BlendScaleFactor(ModRecord *out, double t, const ModRecord *r);

V3 *ModVecTranslateFalloff(V3 *p, const ModRecord *r);  // 45: radius vec2.x
V3 *ModVecScaleFalloff(V3 *p, const ModRecord *r);      // 46: radius vec1.y
V3 *ModVecRotateFalloff(V3 *p, const ModRecord *r);     // 47: radius vec4.x
V3 *ModVecMatrixFalloff(V3 *p, const ModRecord *r);     // 48: radius `radius`

// ---- twist, projection and the field modifiers ---------------------------------

// Turns p about the axis through c along w = vec3 by -(h k), h its position
// along w and k = vec4.x; u = vec1 and v = vec2 span the turn.
V3 *ModVecTwist(V3 *p, const ModRecord *r);
// Moves p along vec1 into the plane through c with normal vec2; a point
// whose line is parallel to the plane stays.
V3 *ModVecProject(V3 *p, const ModRecord *r);
// The field modifiers and bends of methods 30 to 44; another method code is
// reported with message 2084 and leaves the point.
V3 *ModVecField(V3 *p, const ModRecord *r);

#endif
