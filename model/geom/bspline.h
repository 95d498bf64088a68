// Uniform cubic B-spline and Bezier curves and patches over caller-owned
// point arrays: span evaluation, cyclic gathering, whole-curve and surface
// points, tangents and normals, arc length, interpolation through data
// points, refitting and re-spacing, tessellation, subdivision and the
// conversion of spans to Bezier form for the renderer.
//
// A control polygon of n points has n spans when closed and n - 3 when open
// (never fewer than 0); the parameter t runs from 0 to 1 over all spans. A
// control grid holds nu points a row and nv rows, point (iu, iv) at
// iv * nu + iu; closed flags: 1 closed in u, 2 closed in v. Every index is
// taken cyclically into the array, so even a polygon with fewer points than
// a span needs is read only inside its bounds.
#ifndef VORN_MODEL_GEOM_BSPLINE_H
#define VORN_MODEL_GEOM_BSPLINE_H

#include "core/vector.h"

// Closed flags of control grids.
enum : int { kGridClosedU = 1, kGridClosedV = 2 };

// ---- one span or block --------------------------------------------------

// Sum of the basis weights at local parameter s times the four span points.
V3 *BSplineSpanPoint(V3 *out, const V3 *span, double s);
double *BSplineSpanValue(double *out, const double *span, double s);
// Derivative of the span at s; 1 when |x| + |y| + |z| exceeds 0.0001.
int BSplineSpanTangent(V3 *out, const V3 *span, double s);
// The tangent at s, or one nudged a little toward the middle of the span
// when that is too short; 1 when a usable tangent was found.
int BSplineSpanTangentNudged(V3 *out, const V3 *span, double s);
// Bicubic point of a 16-point block at local (u, v).
V3 *BSplinePatchSpanPoint(V3 *out, const V3 *block, double u, double v);
V3 *BezierCurvePoint(V3 *out, const V3 *bezier, double s);
// The point at t along a polyline of n points (the origin when n < 1).
V3 *PolylinePoint(V3 *out, const V3 *points, double t, int n, int closed);
V3 *VecZero(V3 *out);

// ---- gathering ------------------------------------------------------------

void GatherCurvePoints(V3 *out, const V3 *points, int n, int span);
void GatherCurveValues(double *out, const double *values, int n, int span);
void GatherPatchPoints(V3 *out, const V3 *grid, int nu, int nv, int iu, int iv);
void GatherPointsCyclic(V3 *out, const V3 *points, int n, int start, int count);
void GatherFourCyclic(V3 *out, const V3 *points, int n, int start);

// ---- whole curves ---------------------------------------------------------

// Number of spans of a polygon of n points (0 when it has none).
int BSplineSpanCount(int n, int closed);
V3 *BSplineCurvePoint(V3 *out, const V3 *points, int n, double t, int closed);
double *BSplineCurveValue(double *out, const double *values, int n, double t, int closed);
// Unnormalised tangent at t; 0 when no span gives a usable one.
int BSplineCurveTangent(V3 *out, const V3 *points, int n, double t, int closed);
double BSplineLength(const V3 *points, int n, int closed);
// Point at an arc length; the arc length where its chord starts, or -1.0
// when the curve is shorter.
double BSplinePointAtLength(V3 *out, const V3 *points, int n, int closed, double length);
double PolylinePointAtLength(V3 *out, const V3 *points, int n, int closed, double length);
// Nearest of ten samples per span; the query becomes that sample.
int BSplineNearestSample(V3 *query, double *parameter, const V3 *points, int n, int closed);
// Nearest point on the segments; the query becomes it, the index of the
// segment's start (or end, when the end was taken) is returned.
int PolylineNearestPoint(V3 *query, double *parameter, const V3 *points, int n, int closed);

// Replaces data points by control points of a curve through them; 1, or 0
// when memory fails (points unchanged then).
int BSplineInterpolate(V3 *points, int n, int closed);
int BSplineInterpolateValues(double *values, int n, int closed);
// m new control points of the curve of n old ones; 0 when memory fails or
// m is below 1.
int BSplineRefit(V3 *out, const V3 *in, int m, int n, int closed);
// Control points re-spaced evenly by arc length; out and in do not overlap.
int BSplineEqualize(V3 *out, const V3 *in, int n, int closed);
// count points per span, count * spans in all; returns that number.
int BSplineTessellate(V3 *out, const V3 *points, int n, int count, int closed);
// One subdivision step of an open polygon: 2 n - 3 points; returns that
// number (0 when n < 2, nothing written).
int CurveSubdivide(V3 *out, const V3 *points, int n);
void BSplineToBezier(V3 *b0, V3 *b1, V3 *b2, V3 *b3, const V3 *p0, const V3 *p1, const V3 *p2,
                     const V3 *p3);
// Bezier points of the segment from p[1] to p[2] with tangents scaled by the
// parameter spacing t[0..3] and the tension.
void CurveSegmentHandles(V3 *out, const V3 *p, const double *t, double tension);

// ---- surfaces -------------------------------------------------------------

V3 *BSplinePatchPoint(V3 *out, const V3 *grid, int nu, int nv, double u, double v, int closed);
V3 *BSplinePatchNormal(V3 *out, const V3 *grid, int nu, int nv, double u, double v, int closed);
int BSplineInterpolateGrid(V3 *grid, int nu, int nv, int closed);
int BSplineRefitGrid(V3 *out, const V3 *in, int newNu, int newNv, int oldNu, int oldNv, int closed);
int BSplineFitGrid(V3 *out, const V3 *in, int nu, int nv, int closed);
// count x count points per patch span into a grid of width x height points;
// 0 (nothing written) when the grid cannot hold them or a direction has no
// span.
int BSplinePatchTessellate(V3 *out, const V3 *grid, int nu, int nv, int width, int height, int count,
                           int closed);
void BSplinePatchToBezier(V3 *out, const V3 *block);
// Normal of a bicubic Bezier patch with its two partial derivatives / 3.
V3 *BezierPatchNormal(V3 *out, const V3 *bezier, double u, double v, V3 *du, V3 *dv);
// Interpolation update of element 5 of a 16-point block toward data point q.
void BSplinePatchInterpolateStep(const V3 *q, V3 *block);

#endif
