// Geometric helpers of the scene model above the vector library: the
// perpendicular pair around a direction, the turning of a view frame toward
// an aim point, frames and circles through corner points, the normal of a
// point grid with row and column copies, polyline length, quadratic Bezier
// rounding, chamfers and corner arcs of polygons.
#ifndef VORN_MODEL_GEOM_GEOMETRY_H
#define VORN_MODEL_GEOM_GEOMETRY_H

#include "core/vector.h"

struct EllipseDsc;

// a := (d.z, 0, -d.x) made unit length, or (1, 0, 0) when d.x and d.z are
// both 0; b := d x a. For a unit d, (d, a, b) is right-handed, a horizontal.
void PerpendicularPair(const V3 *d, V3 *a, V3 *b);
// Turns the frame (a, b, c) so that c points from p to q, keeping a as level
// as the turn allows; up (or null) gives the vertical. Returns |q - p|.
double AimViewFrame(V3 *a, V3 *b, V3 *c, const V3 *p, const V3 *q, const V3 *up);

// Unit normal of a point grid at (iu, iv), from the point itself or the
// nearest diagonal neighbour that has one; (1, 0, 0) when none does.
V3 *GridNormal(V3 *out, const V3 *points, int nu, int nv, int iu, int iv, int closed);
// The normal at one grid point; 1 when its length was above 0.000001.
int GridPointNormal(V3 *out, const V3 *points, int nu, int nv, int iu, int iv, int closed);
// Copies row `index` (rowFlag 1: nu points) or column `index` (rowFlag 0:
// nv points) out of, or back into, a grid; 0 (nothing copied) when the index
// lies outside the grid.
int GridGetLine(V3 *out, const V3 *points, int nu, int nv, int index, int rowFlag);
int GridPutLine(V3 *points, const V3 *line, int nu, int nv, int index, int rowFlag);

// Sum of the distances between consecutive points, closing edge included
// when closed.
double PolylineLength(const V3 *points, int n, int closed);

V3 *QuadBezierPoint(V3 *out, const V3 *p0, const V3 *p1, const V3 *p2, double t);
// count points at t = 0, 1/count, ..., (count - 1)/count.
void QuadBezierTessellate(V3 *out, const V3 *p0, const V3 *p1, const V3 *p2, int count);
// A curve of quadratic pieces from the first to the last point, step points
// a piece; returns the number of points written (step * (n - 2) + 1 for
// n of at least 3).
int RoundedPolyline(V3 *out, const V3 *points, int n, int step);
// z := (p1 - p0) x (p2 - p1), x := (1 - t)(p1 - p0) + t (p2 - p1), both unit;
// y := z x x.
void CornerFrame(Axes *out, const V3 *p0, const V3 *p1, const V3 *p2, double t);
// The circle through three points; 0 when they are collinear.
int CircleThrough3(V3 *centre, double *radius, V3 *normal, const V3 *p0, const V3 *p1, const V3 *p2);
// An elliptic arc rounding the corner at p1, tangent to both edges at their
// midpoints; 0 for a degenerate corner.
int CornerEllipseArc(const V3 *p0, const V3 *p1, const V3 *p2, EllipseDsc *out);
// A circular arc of radius r tangent to both edges at p1 (r shrinks when the
// edges are too short); the tangent length goes to *tangent. 0 when
// degenerate.
int CornerFillet(const V3 *p0, const V3 *p1, const V3 *p2, EllipseDsc *out, double radius,
                 double *tangent);
// Cuts every corner of a closed polygon of n points at distance[i] along its
// edges; out must hold 2 n points. Returns the number written.
int ChamferPolygon(int n, const V3 *points, V3 *out, const double *distance);

#endif
