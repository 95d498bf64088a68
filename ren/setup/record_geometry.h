// Small geometry of the record builders that the inside tests share: the
// axis class of a direction, the meeting point of two lines and the number
// of points per B-spline span that curves and meshes are cut into.
#ifndef VORN_REN_SETUP_RECORD_GEOMETRY_H
#define VORN_REN_SETUP_RECORD_GEOMETRY_H

#include "core/vector.h"

struct RenderContext;

// 0 general, 1 to 3 along x, y, z, 4 to 6 in the xy, xz, yz plane (by which
// components are exactly 0; the zero vector counts as z).
int NormalClass(const V3 *v);
// p1 + f d1 where f makes the lines meet in the first of the xy, xz and yz
// projections whose cross product of d1 and d2 is not 0 (f = 0 otherwise).
V3 *LineIntersection(const V3 *p1, const V3 *p2, const V3 *d1, const V3 *d2, V3 *out);
// Points per span: S + 1 in the grey preview, else S + 2 with tessellation
// asked for, else S + 3; at least 1. S is the patch quality setting.
int MeshSubdivisionLevel(const RenderContext *context);

#endif
