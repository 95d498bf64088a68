// Polygon inclusion by edge crossings: vertex tables in a coordinate plane,
// flat polygons, planar outlines of straight and cubic segments.
#ifndef VORN_REN_TRACE_POLYGON_INSIDE_H
#define VORN_REN_TRACE_POLYGON_INSIDE_H

#include "core/vector.h"

struct InsideTest;

// Crossing parity over a vertex table of count + 1 entries (count is the
// inside test's count field) of three doubles: (slope, y, z) for the prism
// along x, (x, slope, z) along y, (u, v, slope) in a plane, the slope being
// du/dv of the edge to the next vertex. 1 inside, 0 outside.
int PointInPolygonYZ(const double *vertices, int count, const V3 &point);
int PointInPolygonXZ(const double *vertices, int count, const V3 &point);
int PointInPolygon2D(const double *vertices, int count, double u, double v);
// The polygon in its own plane, the polygonal cone from an apex through a
// base polygon, and the closed outline of cubic segments.
int InsideFlatPolygon(InsideTest *test, const V3 &point);
int InsidePlanarOutline(InsideTest *test, const V3 &point);
int InsideCurvedOutline(InsideTest *test, const V3 &point);
// Crossings of the ray from (u, v) toward +u with one cubic segment.
int CountCubicCrossings(const V3 control[4], double u, double v, int depth);
// Splits a cubic segment at its parameter midpoint (u and v only).
void SplitBezierHalves(V3 first[4], V3 second[4], const V3 control[4]);

#endif
