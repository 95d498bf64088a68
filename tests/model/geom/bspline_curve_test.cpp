// Cubic B-spline curves: the identities of the basis, end points, arc
// length, interpolation, refitting, re-spacing, tessellation, subdivision
// and the Bezier form, with polygons too short for a span.
#include "model/geom/bspline.h"

#include "platform/vorn/vorn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The tests hold the curve functions against values known from geometry: the 1/6, 4/6, 1/6 weights
// at a joint, straight lines, circles and midpoints. Helpers build the control points and compare
// results coordinate by coordinate. In most calls the result goes through the first pointer and a
// last argument tells open (0) from closed (1). An open polygon of n points has n - 3 spans and a
// closed one has n, which explains the parameters used below. Several tests interpolate first, so
// that the curve passes through the points instead of running inside them.
constexpr double kPi = 3.14159265358979323846;

// The comparison is made for each coordinate, not for the distance. A tolerance of 0.0 demands
// equal values, which the tests use where points must be copied and not computed.
void ExpectNear(const V3 &a, const V3 &b, double tolerance = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The weights are used as given and are not normalised. With 1/6, 4/6 and 1/6 the result is the
// point where a cubic B-spline span starts.
V3 Mix(const V3 &a, double wa, const V3 &b, double wb, const V3 &c, double wc)
{
    return {wa * a.x + wb * b.x + wc * c.x, wa * a.y + wb * b.y + wc * c.y, wa * a.z + wb * b.z + wc * c.z};
}

// x grows by 1 per point, so no two points coincide, and the different rates in y and z keep
// longer polygons from being flat or evenly spaced.
std::vector<V3> Wiggle(int n)
{
    std::vector<V3> points;
    for (int i = 0; i < n; ++i)
        points.push_back({i * 1.0, std::sin(i * 1.3) * 2.0, std::cos(i * 0.7)});
    return points;
}

// A nonzero phase slides the points along the circle without leaving it. With 0.4 the angular
// steps vary between about 1.4 and 0.6 times the even step; a phase below 1 keeps the points in
// order. The first point is not repeated at the end.
std::vector<V3> Circle(int n, double radius, double phase = 0.0)
{
    std::vector<V3> points;
    for (int i = 0; i < n; ++i) {
        const double a = 2.0 * kPi * i / n + phase * std::sin(2.0 * kPi * i / n);
        points.push_back({radius * std::cos(a), radius * std::sin(a), 0.0});
    }
    return points;
}

TEST(BSplineBasis, WeightsSumToOneAndDerivativesToZero)
{
    // With every control value 1, the span value is the sum of the four weights. In the same way
    // four equal points leave just the sum of the derivative weights, which is zero, so no tangent
    // can be given.
    const double ones[4] = {1.0, 1.0, 1.0, 1.0};
    const V3 same[4] = {{2, 3, 4}, {2, 3, 4}, {2, 3, 4}, {2, 3, 4}};
    for (double s : {0.0, 0.1, 0.25, 0.5, 0.77, 0.9999, 1.0}) {
        double value = 0.0;
        BSplineSpanValue(&value, ones, s);
        EXPECT_NEAR(value, 1.0, 1e-15) << "s = " << s;
        V3 p, tangent;
        BSplineSpanPoint(&p, same, s);
        ExpectNear(p, same[0], 1e-14);
        EXPECT_EQ(BSplineSpanTangent(&tangent, same, s), 0) << "coincident points have no tangent";
    }
}

TEST(BSplineCurve, OpenCurveEndsAndClosedCurveMeetsItself)
{
    const std::vector<V3> p = Wiggle(7);
    const int n = 7;
    V3 start, end;
    BSplineCurvePoint(&start, p.data(), n, 0.0, 0);
    // With seven points the open curve ends on the joint of p4, p5 and p6. The closed curve has
    // further spans that wrap round, so its parameter 1 falls on its start again.
    BSplineCurvePoint(&end, p.data(), n, 1.0, 0);
    ExpectNear(start, Mix(p[0], 1 / 6.0, p[1], 4 / 6.0, p[2], 1 / 6.0));
    ExpectNear(end, Mix(p[n - 3], 1 / 6.0, p[n - 2], 4 / 6.0, p[n - 1], 1 / 6.0));

    V3 closedStart, closedEnd;
    BSplineCurvePoint(&closedStart, p.data(), n, 0.0, 1);
    BSplineCurvePoint(&closedEnd, p.data(), n, 1.0, 1);
    ExpectNear(closedStart, closedEnd);
    ExpectNear(closedStart, Mix(p[0], 1 / 6.0, p[1], 4 / 6.0, p[2], 1 / 6.0));
}

TEST(BSplineCurve, ThreePointsHaveNoSpanAndGiveTheSpanStartEverywhere)
{
    const std::vector<V3> p = Wiggle(3);
    const V3 expected = Mix(p[0], 1 / 6.0, p[1], 4 / 6.0, p[2], 1 / 6.0);
    // A span needs four points. With three, each parameter gives the one joint they define, and
    // count and length are zero.
    for (double t : {0.0, 0.3, 1.0}) {
        V3 out;
        BSplineCurvePoint(&out, p.data(), 3, t, 0);
        ExpectNear(out, expected);
    }
    EXPECT_EQ(BSplineSpanCount(3, 0), 0);
    EXPECT_EQ(BSplineLength(p.data(), 3, 0), 0.0);
}

TEST(PolylineCurve, OpenEndsOnItsLastPointClosedReturnsToTheFirst)
{
    const std::vector<V3> p = Wiggle(5);
    V3 out;
    // The parameter comes before the point count here, unlike in BSplineCurvePoint. Five open
    // points make four segments, so 0.5 falls on p2; closing adds a fifth segment back to p0.
    PolylinePoint(&out, p.data(), 1.0, 5, 0);
    ExpectNear(out, p[4]);
    PolylinePoint(&out, p.data(), 1.0, 5, 1);
    ExpectNear(out, p[0]);
    PolylinePoint(&out, p.data(), 0.5, 5, 0);
    ExpectNear(out, p[2]);
}

TEST(BSplineCurve, TangentSkipsCoincidentStartToALaterSpan)
{
    // Span 0 uses p0 to p3, which coincide. Span 1 starts with (p3 - p1) / 2, also zero, so the
    // search has to go on to span 2.
    std::vector<V3> p = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {3, 1, 1}, {5, 2, 1}};
    V3 tangent;
    ASSERT_EQ(BSplineCurveTangent(&tangent, p.data(), 6, 0.0, 0), 1);
    // Span 2 at its start: (p4 - p2) / 2.
    ExpectNear(tangent, {1.0, 0.0, 0.0});

    const std::vector<V3> flat(6, V3{2, 2, 2});
    EXPECT_EQ(BSplineCurveTangent(&tangent, flat.data(), 6, 0.4, 0), 0);
}

TEST(BSplineCurve, ArcLengthOfAStraightCurveAndOfACircle)
{
    const std::vector<V3> line = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    // The curve runs from (p0 + 4 p1 + p2) / 6 = 1 to 2.
    EXPECT_NEAR(BSplineLength(line.data(), 4, 0), 1.0, 1e-12);

    // Control points of a closed curve through 32 points of a circle.
    for (double radius : {1.0, 2.5}) {
        // Used directly as control points, these would give a curve inside the circle: at a joint
        // the radius shrinks to (4 + 2 cos 11.25°) / 6 = 0.9936. Interpolation moves them outward
        // so that the curve meets the circle, without which the length would miss the tolerance.
        std::vector<V3> circle = Circle(32, radius);
        ASSERT_EQ(BSplineInterpolate(circle.data(), 32, 1), 1);
        EXPECT_NEAR(BSplineLength(circle.data(), 32, 1), 2.0 * kPi * radius, 1e-4 * radius);
    }
}

TEST(BSplineCurve, InterpolationPassesThroughTheDataPoints)
{
    const std::vector<V3> data = Circle(12, 3.0, 0.2);
    std::vector<V3> control = data;
    ASSERT_EQ(BSplineInterpolate(control.data(), 12, 1), 1);
    for (int i = 0; i < 12; ++i) {
        // Data point i is the start of span i - 1.
        V3 out;
        // Adding 11 instead of subtracting 1 keeps the remainder from going negative: point 1 lies
        // at parameter 0 and point 0 at 11/12, the start of the last span.
        BSplineCurvePoint(&out, control.data(), 12, ((i + 11) % 12) / 12.0, 1);
        ExpectNear(out, data[i], 1e-9);
    }

    const std::vector<V3> open = Wiggle(8);
    control = open;
    ASSERT_EQ(BSplineInterpolate(control.data(), 8, 0), 1);
    // For an open curve the end control points stay equal to the data and the inner ones solve the
    // joint equation. The curve itself therefore runs from data point 1 to data point 6, not from
    // end to end.
    ExpectNear(control[0], open[0], 0.0);
    ExpectNear(control[7], open[7], 0.0);
    for (int i = 1; i <= 6; ++i)
        ExpectNear(Mix(control[i - 1], 1 / 6.0, control[i], 4 / 6.0, control[i + 1], 1 / 6.0), open[i], 1e-9);
}

TEST(BSplineCurve, InterpolationLeavesEvenStraightPointsAndShortCurvesAlone)
{
    std::vector<V3> line = {{0, 0, 0}, {1, 2, 0}, {2, 4, 0}, {3, 6, 0}, {4, 8, 0}};
    const std::vector<V3> before = line;
    // Evenly spaced points on a line already solve the equations: for y of point 1, (0 + 4 * 2 +
    // 4) / 6 = 2. Two points have no inner equation and count as success.
    ASSERT_EQ(BSplineInterpolate(line.data(), 5, 0), 1);
    for (int i = 0; i < 5; ++i)
        ExpectNear(line[i], before[i], 1e-12);
    std::vector<V3> two = {{0, 0, 0}, {1, 1, 1}};
    ASSERT_EQ(BSplineInterpolate(two.data(), 2, 0), 1);
    ExpectNear(two[1], {1, 1, 1}, 0.0);
}

TEST(BSplineCurve, InterpolationWithoutMemoryFailsAndChangesNothing)
{
    std::vector<V3> p = Wiggle(6);
    const std::vector<V3> before = p;
    // The array is both input and output, so memory has to be obtained before the first point is
    // overwritten.
    VnFailAllocation(1);
    EXPECT_EQ(BSplineInterpolate(p.data(), 6, 0), 0);
    // There is no fixture here to switch the failure off, and it would otherwise carry over into
    // later allocations.
    VnFailAllocation(0);
    for (int i = 0; i < 6; ++i)
        ExpectNear(p[i], before[i], 0.0);
}

TEST(BSplineCurve, RefitKeepsEndsAndSamplesShortPolygonsAsPolylines)
{
    const std::vector<V3> three = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}};
    std::vector<V3> out(5);
    // The new count stands before the old one. Five samples over two segments lie half a segment
    // apart, so sample 1 is the middle of the first segment and sample 2 is the corner.
    ASSERT_EQ(BSplineRefit(out.data(), three.data(), 5, 3, 0), 1);
    ExpectNear(out[0], three[0]);
    ExpectNear(out[1], {1, 0, 0});
    ExpectNear(out[2], three[1]);
    ExpectNear(out[4], three[2]);

    const std::vector<V3> p = Wiggle(9);
    std::vector<V3> two(2);
    ASSERT_EQ(BSplineRefit(two.data(), p.data(), 2, 9, 0), 1);
    ExpectNear(two[0], p[0], 0.0);
    ExpectNear(two[1], p[8], 0.0);

    // Three new points: the ends stay and the middle is a finite point.
    std::vector<V3> mid(3);
    ASSERT_EQ(BSplineRefit(mid.data(), p.data(), 3, 9, 0), 1);
    ExpectNear(mid[0], p[0], 0.0);
    ExpectNear(mid[2], p[8], 0.0);
    EXPECT_TRUE(std::isfinite(mid[1].x) && std::isfinite(mid[1].y));

    // One new point, open and closed, from short and long polygons.
    for (int n : {2, 3, 9}) {
        for (int closed : {0, 1}) {
            V3 one{};
            // A single point has no spacing: a step of 1 / (count - 1) would divide by zero, hence
            // the check for finite coordinates.
            ASSERT_EQ(BSplineRefit(&one, p.data(), 1, n, closed), 1) << n << " " << closed;
            EXPECT_TRUE(std::isfinite(one.x) && std::isfinite(one.y) && std::isfinite(one.z));
        }
    }
    EXPECT_EQ(BSplineRefit(&mid[0], p.data(), 0, 9, 0), 0);
}

TEST(BSplineCurve, RefitToMorePointsKeepsTheShape)
{
    const std::vector<V3> p = Circle(10, 2.0);
    std::vector<V3> control = p;
    // After this the curve runs close to the circle of radius 2, so the refitted one can be judged
    // by its distance from the origin. The tolerance is wide because the refit approximates the
    // curve.
    BSplineInterpolate(control.data(), 10, 1);
    std::vector<V3> refit(25);
    ASSERT_EQ(BSplineRefit(refit.data(), control.data(), 25, 10, 1), 1);
    for (double t : {0.0, 0.13, 0.5, 0.91}) {
        V3 a;
        BSplineCurvePoint(&a, refit.data(), 25, t, 1);
        EXPECT_NEAR(std::hypot(a.x, a.y), 2.0, 1e-2) << t;
    }
}

TEST(BSplineCurve, EqualizeSpacesTheJointsEvenly)
{
    std::vector<V3> uneven = Circle(16, 1.0, 0.4);
    BSplineInterpolate(uneven.data(), 16, 1);
    std::vector<V3> even(16);
    // Input and output are separate arrays, and the point count stays the same.
    ASSERT_EQ(BSplineEqualize(even.data(), uneven.data(), 16, 1), 1);
    // Before, the joints of the curve are up to 40 % closer or farther
    // apart than on average; after, within the sampling step of the walk.
    std::vector<double> chords;
    double mean = 0.0;
    for (int i = 0; i < 16; ++i) {
        V3 a, b;
        BSplineCurvePoint(&a, even.data(), 16, i / 16.0, 1);
        // For the last chord the parameter is 1, where the closed curve is back at its start, so
        // the 16 chords go once round.
        BSplineCurvePoint(&b, even.data(), 16, (i + 1) / 16.0, 1);
        chords.push_back(std::hypot(b.x - a.x, b.y - a.y));
        mean += chords.back() / 16.0;
    }
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(chords[i], mean, 0.03 * mean) << i;

    const std::vector<V3> open = Wiggle(8);
    std::vector<V3> out(8);
    ASSERT_EQ(BSplineEqualize(out.data(), open.data(), 8, 0), 1);
    // The end points of an open curve are kept exactly, while the inner ones may move.
    ExpectNear(out[0], open[0], 0.0);
    ExpectNear(out[7], open[7], 0.0);
}

TEST(BSplineCurve, ShortPolygonsStayInsideTheirPoints)
{
    // Under the address sanitizer: open polygons of 1 to 3 points and
    // closed ones of 1 and 2 read nothing outside their arrays.
    const std::vector<V3> p = Wiggle(3);
    for (int n = 1; n <= 3; ++n) {
        // The copy holds exactly n points, so a read past them leaves the array instead of hitting
        // the rest of p.
        const std::vector<V3> q(p.begin(), p.begin() + n);
        for (int closed : {0, 1}) {
            for (double t : {0.0, 0.5, 1.0}) {
                V3 point, tangent;
                BSplineCurvePoint(&point, q.data(), n, t, closed);
                BSplineCurveTangent(&tangent, q.data(), n, t, closed);
                EXPECT_TRUE(std::isfinite(point.x) && std::isfinite(tangent.x));
            }
            EXPECT_TRUE(std::isfinite(BSplineLength(q.data(), n, closed)));
            std::vector<V3> out(n);
            EXPECT_EQ(BSplineEqualize(out.data(), q.data(), n, closed), 1);
            // Short open polygons come back unchanged. For closed ones only the return value is
            // checked.
            if (!closed) {
                for (int i = 0; i < n; ++i)
                    ExpectNear(out[i], q[i], 0.0);
            }
            // The largest case, three closed points with four steps each, needs 12 places.
            std::vector<V3> tess(16);
            BSplineTessellate(tess.data(), q.data(), n, 4, closed);
            std::vector<V3> refit(4);
            EXPECT_EQ(BSplineRefit(refit.data(), q.data(), 4, n, closed), 1);
        }
    }
    // The starting value of 7 shows that the zero point for an empty polygon is really written.
    V3 out{7, 7, 7};
    BSplineCurvePoint(&out, p.data(), 0, 0.5, 0);
    ExpectNear(out, {0, 0, 0}, 0.0);
}

TEST(BSplineCurve, TessellationCountsAndEnd)
{
    const std::vector<V3> p = Wiggle(5);
    std::vector<V3> out(8);
    // Two open spans with four steps give 8 samples. Sample 1 lies at 1/8, but the last one is put
    // on the end of the curve, parameter 1, and not at 7/8. Closing the polygon gives 5 * 4 = 20
    // samples, and three open points give none.
    ASSERT_EQ(BSplineTessellate(out.data(), p.data(), 5, 4, 0), 8);
    V3 end, second;
    BSplineCurvePoint(&end, p.data(), 5, 1.0, 0);
    ExpectNear(out[7], end);
    BSplineCurvePoint(&second, p.data(), 5, 0.125, 0);
    ExpectNear(out[1], second);
    std::vector<V3> closed(20);
    EXPECT_EQ(BSplineTessellate(closed.data(), p.data(), 5, 4, 1), 20);
    EXPECT_EQ(BSplineTessellate(closed.data(), p.data(), 3, 4, 0), 0);
}

TEST(BSplineCurve, SubdivisionDescribesTheSameCurve)
{
    const std::vector<V3> two = {{0, 0, 0}, {2, 4, 6}};
    V3 one;
    ASSERT_EQ(CurveSubdivide(&one, two.data(), 2), 1);
    ExpectNear(one, {1, 2, 3});

    const std::vector<V3> p = Wiggle(7);
    std::vector<V3> fine(11);
    // Each span is cut in two: 7 points have 4 spans, and 8 spans need 11 points, in general 2n -
    // 3. Since the halves are equal in parameter, both curves can be compared at the same t. Two
    // points give just their midpoint, and one gives nothing.
    ASSERT_EQ(CurveSubdivide(fine.data(), p.data(), 7), 11);
    for (double t : {0.0, 0.2, 0.5, 0.8, 1.0}) {
        V3 a, b;
        BSplineCurvePoint(&a, p.data(), 7, t, 0);
        BSplineCurvePoint(&b, fine.data(), 11, t, 0);
        ExpectNear(a, b, 1e-12);
    }
    EXPECT_EQ(CurveSubdivide(&one, two.data(), 1), 0);
}

TEST(BSplineCurve, BezierFormReproducesTheSpan)
{
    const std::vector<V3> p = Wiggle(4);
    V3 b[4];
    // The four outputs come first, then the four control points. Both forms share the local
    // parameter, so they must agree at equal s and not merely trace the same path.
    BSplineToBezier(&b[0], &b[1], &b[2], &b[3], &p[0], &p[1], &p[2], &p[3]);
    for (double s : {0.0, 0.1, 0.33, 0.5, 0.9, 1.0}) {
        V3 a, c;
        BSplineSpanPoint(&a, p.data(), s);
        BezierCurvePoint(&c, b, s);
        ExpectNear(a, c, 1e-12);
    }
}

TEST(BSplineCurve, SegmentHandlesFallBackToHalfTheChordsWithoutSpacing)
{
    const V3 p[4] = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 3, 0}};
    const double flat[4] = {0.0, 0.0, 0.0, 1.0};
    V3 out[4];
    // The first three spacing values are equal, so there is no interval to divide by. The handles
    // are then p1 + (p2 - p0) / 2 = (2, 0.5) and p2 - (p3 - p1) / 2 = (1, -0.5), and the factor
    // 0.3 plays no part.
    CurveSegmentHandles(out, p, flat, 0.3);
    ExpectNear(out[0], p[1]);
    ExpectNear(out[1], {2.0, 0.5, 0});
    ExpectNear(out[2], {1.0, -0.5, 0});
    ExpectNear(out[3], p[2]);

    const double spaced[4] = {0.0, 1.0, 2.0, 3.0};
    // With even spacing the factor counts: the first handle is p1 + 0.3 / 2 * (p2 - p0) = (1.3,
    // 0.15).
    CurveSegmentHandles(out, p, spaced, 0.3);
    ExpectNear(out[1], {1.0 + 0.15 * 2.0, 0.15, 0});
}

TEST(BSplineCurve, PointAtLengthAndNearestPoints)
{
    const std::vector<V3> line = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    V3 out;
    // The curve covers x from 1 to 2, so length 0.25 is at 1.25 and length 5 lies beyond its end,
    // which is answered with -1.
    EXPECT_GE(BSplinePointAtLength(&out, line.data(), 4, 0, 0.25), 0.0);
    ExpectNear(out, {1.25, 0, 0}, 1e-12);
    EXPECT_EQ(BSplinePointAtLength(&out, line.data(), 4, 0, 5.0), -1.0);
    // The polyline starts at p0, so here length and x agree. The return value belongs to the start
    // of the segment reached, 2, and not to the point itself.
    EXPECT_NEAR(PolylinePointAtLength(&out, line.data(), 4, 0, 2.5), 2.0, 1e-12);
    ExpectNear(out, {2.5, 0, 0}, 1e-12);

    V3 query{2.4, 1.0, 0.0};
    double parameter = -1.0;
    // The query is replaced by the nearest point on the line. It falls on segment 2, and the
    // parameter counts over all three segments: 2.4 / 3 = 0.8.
    EXPECT_EQ(PolylineNearestPoint(&query, &parameter, line.data(), 4, 0), 2);
    ExpectNear(query, {2.4, 0, 0}, 1e-12);
    EXPECT_NEAR(parameter, 2.4 / 3.0, 1e-12);

    query = {9, 9, 9};
    // Three open points have no span to sample, so the search returns 0 and leaves the query at
    // the origin, which is also the first point.
    EXPECT_EQ(BSplineNearestSample(&query, &parameter, line.data(), 3, 0), 0);
    ExpectNear(query, {0, 0, 0}, 0.0);
}

}  // namespace
