// The vector library every geometric module is written in: operations on
// V3, on Axes and on the axes of a CoordFrame, all in doubles.
// An operation with a result vector takes it as its first argument and
// returns it, so calls nest; the result may be the same V3 as an input.
// An in-place operation changes its first argument and returns it.
// Angles are radians; the angle operations use the engine's full turn.
#ifndef VORN_CORE_VECTOR_OPS_H
#define VORN_CORE_VECTOR_OPS_H

#include "core/vector.h"

inline constexpr double kHalfTurn = 3.141592654;
inline constexpr double kFullTurn = 6.283185308;

// The zero vector and the identity axes; nothing writes them.
inline constexpr V3 ZeroV3{0.0, 0.0, 0.0};
inline constexpr Axes IdentityAxes{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};

// ---- construction, sums and products --------------------------------------
V3 *VecSet(V3 *out, double x, double y, double z);
V3 *VecAdd(V3 *out, const V3 *a, const V3 *b);
V3 *VecSub(V3 *out, const V3 *a, const V3 *b);     // b - a: from a to b
V3 *VecScale(V3 *out, double s, const V3 *v);      // s v
V3 *VecDiv(V3 *out, double s, const V3 *v);        // v / s
V3 *VecNegateTo(V3 *out, const V3 *v);
V3 *VecMulElem(V3 *out, const V3 *a, const V3 *b);
// b / a by component; every zero component of a is first set to 1.0 in a.
V3 *VecDivElem(V3 *out, V3 *a, const V3 *b);
V3 *VecMidpoint(V3 *out, const V3 *a, const V3 *b);
V3 *VecCross(V3 *out, const V3 *a, const V3 *b);
// a x b made unit length; left as it is when its length is exactly 0.
V3 *VecCrossUnit(V3 *out, const V3 *a, const V3 *b);
// The mean of n points (n at least 1).
V3 *VecCentroid(V3 *out, int n, const V3 *points);
V3 *VecToLocal(V3 *out, const V3 *p, const Axes *axes);    // (p.x, p.y, p.z)
V3 *VecFromLocal(V3 *out, const V3 *c, const Axes *axes);  // c.x x + c.y y + c.z z

// ---- in place -------------------------------------------------------------
V3 *VecAddTo(V3 *v, const V3 *w);
V3 *VecSubFrom(V3 *v, const V3 *w);
V3 *VecSubRev(V3 *v, const V3 *w);  // v = w - v
V3 *VecScaleBy(V3 *v, double s);
V3 *VecDivBy(V3 *v, double s);
V3 *VecMulElemBy(V3 *v, const V3 *w);
V3 *VecNegate(V3 *v);
V3 *VecSwap(V3 *a, V3 *b);
V3 *VecFaceForward(V3 *n, const V3 *v);  // negates n unless n . v >= 0
V3 *VecFaceAgainst(V3 *v, const V3 *w);  // negates v when v . w > 0

// ---- scalars --------------------------------------------------------------
double VecDot(const V3 *a, const V3 *b);
// The same on values, inlined where rays are traced.
inline double Dot(const V3 &a, const V3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double VecLength(const V3 *v);
double VecLengthSq(const V3 *v);
double PointDistance(const V3 *a, const V3 *b);
// The largest distance from p to the n points (n at least 1).
double PointMaxDistance(const V3 *p, const V3 *points, int n);
// |a . b| / (|a| |b|); 0 when that product is exactly 0.
double VecAbsCos(const V3 *a, const V3 *b);
// 1 when all three components are exactly equal.
int VecEqual(const V3 *a, const V3 *b);
// Makes v unit length and returns its former length; a vector no longer
// than the smallest normal double gets x = 1 (y and z stay).
double VecNormalize(V3 *v);
// The same, but a too short vector is left unchanged.
double VecNormalizeKeepZero(V3 *v);

// ---- projections, planes and normals --------------------------------------
V3 *VecProject(V3 *out, const V3 *n, const V3 *v);  // (v . n) n, n unit
V3 *VecReject(V3 *out, const V3 *v, const V3 *n);   // v - (v . n) n, n unit
V3 *VecRejectDir(V3 *out, const V3 *v, const V3 *d);
// p moved along the unit normal n into the plane through q.
V3 *PointToPlane(V3 *out, const V3 *p, const V3 *q, const V3 *n);
// p reflected in the plane through q with unit normal n.
V3 *VecMirrorInPlane(V3 *out, const V3 *p, const V3 *q, const V3 *n);
// 1 with out on the line a + t d in the plane through q with normal n;
// 0 with out untouched when d . n is exactly 0.
int LinePlaneIntersect(V3 *out, const V3 *a, const V3 *d, const V3 *q, const V3 *n);
V3 *TriangleNormal(V3 *out, const V3 *a, const V3 *b, const V3 *c);
// Unit normal of a polygon of n points from its first fan triangle longer
// than 0.01 (or the longest); out untouched when there is none.
V3 *PolygonNormal(V3 *out, const V3 *points, int n);

// ---- angles and rotation in a plane ---------------------------------------
// The angle from unit u to v towards w, 0 to a full turn.
double VecAngleInPlane(const V3 *v, const V3 *u, const V3 *w);
V3 *VecRotateInPlane(V3 *out, const V3 *u, const V3 *v, double angle);  // cos u + sin v
// The angle a of a direction around the frame's z from x towards y, and
// its angle b out of the x-y plane towards z.
void JointAngles(double *a, double *b, const V3 *direction, const V3 *point, const CoordFrame *frame);
// point + the unit direction at angles a and b.
V3 *JointFromAngles(V3 *out, double a, double b, const V3 *point, const Axes *axes);

// ---- axes -----------------------------------------------------------------
// Turns the axes about x, then the new y, then the new z.
Axes *AxesRotate(Axes *axes, const V3 *angles);
Axes *AxesScale(Axes *axes, const V3 *factors);
// Shears y towards x, z towards y, z towards x; each axis keeps its length.
Axes *AxesShear(Axes *axes, const V3 *angles);
// The three rotation angles that turn A into B.
V3 *AxesAnglesBetween(V3 *out, const Axes *a, const Axes *b);
// (asin(x'.y'), asin(y'.z'), asin(x'.z')) of the unit axes; the reference
// is not read.
V3 *AxesShearAngles(V3 *out, const Axes *reference, const Axes *axes);
// The axis lengths, each negated when its axis points against the
// right-handed frame built from x and y; the reference is not read.
V3 *AxesSignedLengths(V3 *out, const Axes *reference, const Axes *axes);

#endif
