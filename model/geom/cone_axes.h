// The axes of ellipses and cones: the principal half-axes of an ellipse
// given by conjugate half-diameters, the true axis and half-axes of a
// possibly oblique cone, the corners of a cone's base, and the tolerance
// test for equal lengths.
#ifndef VORN_MODEL_GEOM_CONE_AXES_H
#define VORN_MODEL_GEOM_CONE_AXES_H

#include "core/vector.h"

struct ConeDsc;
struct CylinderDsc;

// The major and minor half-axes of the ellipse whose conjugate half-diameters
// are u and v; the major is made exactly perpendicular to the minor.
void PrincipalAxes(V3 *major, V3 *minor, const V3 *u, const V3 *v);
// True when both lengths are 0 or they differ by less than 0.0001 relative
// to their sum.
bool VecSameLength(const V3 *a, const V3 *b);
// Major and minor half-axes and the axis of a cone (or of the cone of a cut
// cone or hyperboloid), the axis pointing from the apex toward the base
// (from the origin toward the first end plane).
void ConeAxes(const ConeDsc *cone, V3 *major, V3 *minor, V3 *axis);
void ConeAxes(const CylinderDsc *cylinder, V3 *major, V3 *minor, V3 *axis);
// The apex, then where the lines from the apex along W + M + m, W + M - m,
// W - M - m and W - M + m meet the base plane (through `base`, normal n).
void ConeBaseCorners(V3 *out, const ConeDsc *cone, const V3 *major, const V3 *minor, const V3 *axis,
                     const V3 *normal);

#endif
