// Polygon inclusion by edge crossings: vertex tables in a coordinate plane,
// flat polygons, planar outlines of straight and cubic segments.
#ifndef VORN_REN_TRACE_POLYGON_INSIDE_H
#define VORN_REN_TRACE_POLYGON_INSIDE_H

#include "core/vector.h"

struct InsideTest;

int PointInPolygonYZ(const double *vertices, int count, const V3 &point);
int PointInPolygonXZ(const double *vertices, int count, const V3 &point);
int PointInPolygon2D(const double *vertices, int count, double u, double v);
int InsideFlatPolygon(InsideTest *test, const V3 &point);
int InsidePlanarOutline(InsideTest *test, const V3 &point);
int InsideCurvedOutline(InsideTest *test, const V3 &point);
// Crossings of the ray from (u, v) toward +u with one cubic segment.
int CountCubicCrossings(const V3 control[4], double u, double v, int depth);
// Splits a cubic segment at its parameter midpoint (u and v only).
void SplitBezierHalves(V3 first[4], V3 second[4], const V3 control[4]);

#endif
