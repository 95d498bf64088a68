// The shared-edge rule of triangle faces: whether a ray passes inside a
// triangle record is decided from the ray and the triangle's corners, in a
// way that gives two triangles sharing an edge or a corner opposite
// answers for a ray exactly through it, so that a closed mesh has no crack
// and no ray meets it twice there. The face's point test then only has to
// confirm a hit point that rounding may have put a hair outside.
#ifndef VORN_REN_TRACE_TRIANGLE_EDGES_H
#define VORN_REN_TRACE_TRIANGLE_EDGES_H

#include "core/vector.h"

struct RenderRecord;

// The exact signs of a b - c d and of (p x q) . D for the numbers given.
int ExactCrossSign(double a, double b, double c, double d);
int ExactOrientSign(const V3 &p, const V3 &q, const V3 &D);

// 1 when the ray from O along D passes outside the triangle of the
// corners p, q, r by the exact rule (the corners in any order).
int RayMissesCorners(const V3 &O, const V3 &D, const V3 &p, const V3 &q, const V3 &r);

// 1 when the record is a triangle face (its chain holds its own triangle
// test) and the ray from O along D, meeting the face's plane at t, passes
// outside it; 0 otherwise.
int RayMissesTriangle(const RenderRecord *record, const V3 &O, const V3 &D, double t);

#endif
