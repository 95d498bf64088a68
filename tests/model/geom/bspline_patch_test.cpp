// Bicubic B-spline patches: the snap of tiny local parameters, the Bezier
// net, normals, interpolation, refitting and tessellation of grids, and
// grids with directions too short for a span.
#include "model/geom/bspline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The patch tests build small grids, evaluate them and compare the results with the Bezier form,
// with a plane, with the data points or with weights written out by hand. Grids are stored row by
// row with u running fastest, so point (i, j) of a grid nu wide is at j * nu + i. In the closed
// argument 1 closes u, 2 closes v and 3 closes both. Where a direction is too short for a span,
// the tests ask for finite results or a refusal instead of exact values.
void ExpectNear(const V3 &a, const V3 &b, double tolerance = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

bool Finite(const V3 &a)
{
    return std::isfinite(a.x) && std::isfinite(a.y) && std::isfinite(a.z);
}

// A curved grid of nu x nv points, u along x, v along y.
std::vector<V3> Hill(int nu, int nv)
{
    // The sine and cosine product bends the surface, and the i * j term twists it, so a mix-up of
    // u and v changes the result.
    std::vector<V3> grid;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i)
            grid.push_back({i * 1.0, j * 1.5, std::sin(i * 0.9) * std::cos(j * 0.6) + 0.1 * i * j});
    return grid;
}

TEST(BSplinePatch, TinyLocalParametersSnapToTheSpanStart)
{
    const std::vector<V3> grid = Hill(4, 4);
    V3 atZero, snapped, general;
    BSplinePatchSpanPoint(&atZero, grid.data(), 0.0, 0.3);
    // A local parameter of 0.00005 is treated as 0, so the coordinates must be identical and not
    // just close. At 0.0001 the snap no longer applies.
    BSplinePatchSpanPoint(&snapped, grid.data(), 0.00005, 0.3);
    BSplinePatchSpanPoint(&general, grid.data(), 0.0001, 0.3);
    EXPECT_EQ(atZero.x, snapped.x);
    EXPECT_EQ(atZero.y, snapped.y);
    EXPECT_EQ(atZero.z, snapped.z);
    EXPECT_NE(general.x, atZero.x);

    V3 corner;
    // Both parameters snap here. The patch corner is the product of two joint weightings 1, 4, 1,
    // so the nine weights add up to 36, and the points are the first three of each of the first
    // three rows. Without the snap the offset would far exceed the tolerance of 1e-14.
    BSplinePatchSpanPoint(&corner, grid.data(), 0.00001, 0.00009);
    const V3 *e = grid.data();
    V3 expected{};
    const int index[9] = {0, 1, 2, 4, 5, 6, 8, 9, 10};
    const double weight[9] = {1, 4, 1, 4, 16, 4, 1, 4, 1};
    for (int k = 0; k < 9; ++k) {
        expected.x += weight[k] * e[index[k]].x / 36.0;
        expected.y += weight[k] * e[index[k]].y / 36.0;
        expected.z += weight[k] * e[index[k]].z / 36.0;
    }
    ExpectNear(corner, expected, 1e-14);
}

TEST(BSplinePatch, BezierNetReproducesThePatch)
{
    const std::vector<V3> block = Hill(4, 4);
    V3 net[16];
    BSplinePatchToBezier(net, block.data());
    // The values start at 0.0001 because smaller ones would be snapped in the spline but not in
    // the Bezier net.
    for (double u : {0.0001, 0.25, 0.5, 0.8, 1.0}) {
        for (double v : {0.0001, 0.4, 1.0}) {
            V3 rows[4], bezier, spline;
            for (int j = 0; j < 4; ++j)
                BezierCurvePoint(&rows[j], net + 4 * j, u);
            // The net is evaluated in two steps: each row of four at u, then the four results as
            // one curve at v.
            BezierCurvePoint(&bezier, rows, v);
            BSplinePatchSpanPoint(&spline, block.data(), u, v);
            ExpectNear(bezier, spline, 1e-12);
        }
    }
    V3 du, dv, normal;
    BezierPatchNormal(&normal, net, 0.5, 0.5, &du, &dv);
    EXPECT_NEAR(std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z), 1.0, 1e-12);
    // u runs along x and v along y, so the normal of a surface that is a height over the plane
    // points up.
    EXPECT_GT(normal.z, 0.0);
}

TEST(BSplinePatch, NormalOfAFlatGridIsThePlaneNormal)
{
    std::vector<V3> flat;
    for (int j = 0; j < 6; ++j)
        for (int i = 0; i < 7; ++i)
            flat.push_back({i * 2.0, j * 1.0, 5.0});
    for (double u : {0.0, 0.3, 1.0}) {
        for (double v : {0.0, 0.6, 1.0}) {
            V3 normal;
            // The grid steps, 2 in x and 1 in y, differ, yet the normal must come out with length
            // 1.
            BSplinePatchNormal(&normal, flat.data(), 7, 6, u, v, 0);
            ExpectNear(normal, {0, 0, 1}, 1e-12);
        }
    }
    // A grid whose every point is the same has no normal: the default stays.
    const std::vector<V3> point(16, V3{1, 2, 3});
    V3 normal;
    BSplinePatchNormal(&normal, point.data(), 4, 4, 0.5, 0.5, 0);
    EXPECT_TRUE(Finite(normal));
}

TEST(BSplinePatch, TwoPointDirectionsStayInsideTheGrid)
{
    const std::vector<V3> grid = Hill(5, 2);
    for (int closed : {0, 1, 2, 3}) {
        V3 p, n;
        BSplinePatchPoint(&p, grid.data(), 5, 2, 0.7, 1.0, closed);
        EXPECT_TRUE(Finite(p));
        BSplinePatchNormal(&n, grid.data(), 5, 2, 0.7, 1.0, closed);
        EXPECT_TRUE(Finite(n));
        // The same ten points are read as a grid 2 wide and 5 high, so the short direction is now
        // u.
        BSplinePatchPoint(&p, grid.data(), 2, 5, 1.0, 0.2, closed);
        EXPECT_TRUE(Finite(p));
    }
    std::vector<V3> out(100);
    // Two open points have no span, so there is nothing to tessellate and the call returns 0.
    EXPECT_EQ(BSplinePatchTessellate(out.data(), grid.data(), 5, 2, 10, 10, 3, 0), 0);
    V3 n;
    BSplinePatchNormal(&n, grid.data(), 1, 10, 0.5, 0.5, 0);
    // With a single point in u there is no direction to derive a normal from, and the fixed
    // default (1, 0, 0) comes back.
    ExpectNear(n, {1, 0, 0}, 0.0);
}

TEST(BSplinePatch, TessellationFillsTheWholeSampleGrid)
{
    const std::vector<V3> grid = Hill(5, 6);
    struct Case {
        int closed, width, height;
    } cases[] = {{0, 7, 10}, {1, 15, 10}, {2, 7, 18}, {3, 15, 18}};
    // With 3 steps per span an open direction needs spans * 3 + 1 samples: 5 points give 2 * 3 + 1
    // = 7 and 6 points give 10. A closed direction has as many spans as points and no extra end
    // sample, so 15 and 18.
    for (const Case &c : cases) {
        // The NAN fill makes a sample that was not written show up in the check for finite points.
        std::vector<V3> out(static_cast<size_t>(c.width) * c.height, V3{NAN, NAN, NAN});
        ASSERT_EQ(BSplinePatchTessellate(out.data(), grid.data(), 5, 6, c.width, c.height, 3, c.closed), 1);
        for (const V3 &p : out)
            EXPECT_TRUE(Finite(p)) << "closed " << c.closed;
        V3 first;
        BSplinePatchPoint(&first, grid.data(), 5, 6, 0.0, 0.0, c.closed);
        ExpectNear(out[0], first);
        if (c.closed == 0) {
            V3 end;
            BSplinePatchPoint(&end, grid.data(), 5, 6, 1.0, 1.0, 0);
            ExpectNear(out.back(), end);
        }
        // A sample grid whose width does not match the spans and steps is refused.
        EXPECT_EQ(BSplinePatchTessellate(out.data(), grid.data(), 5, 6, c.width - 1, c.height, 3, c.closed), 0);
    }
}

TEST(BSplinePatch, InterpolatedGridPassesThroughItsData)
{
    const std::vector<V3> data = Hill(7, 6);
    std::vector<V3> control = data;
    ASSERT_EQ(BSplineInterpolateGrid(control.data(), 7, 6, 0), 1);
    for (int j = 1; j <= 4; ++j) {
        for (int i = 1; i <= 5; ++i) {
            V3 p;
            // Inner data point i is the start of span i - 1, and 7 by 6 points have 4 by 3 spans.
            // So i = 1 lies at 0 and i = 5 at 1. Border points are left out because an open patch
            // starts one point further in.
            BSplinePatchPoint(&p, control.data(), 7, 6, (i - 1) / 4.0, (j - 1) / 3.0, 0);
            ExpectNear(p, data[j * 7 + i], 1e-9);
        }
    }
}

TEST(BSplinePatch, RefitAndFitKeepTheCornerControlPoints)
{
    const std::vector<V3> grid = Hill(6, 6);
    std::vector<V3> refit(9 * 7);
    // The new size, 9 by 7, comes before the old one, 6 by 6. The corners of the new grid are at
    // 0, 8, 54 and 62, those of the old one at 0, 5, 30 and 35.
    ASSERT_EQ(BSplineRefitGrid(refit.data(), grid.data(), 9, 7, 6, 6, 0), 1);
    ExpectNear(refit[0], grid[0], 1e-12);
    ExpectNear(refit[8], grid[5], 1e-12);
    ExpectNear(refit[6 * 9], grid[30], 1e-12);
    ExpectNear(refit[62], grid[35], 1e-12);
    // A new width of zero is refused.
    EXPECT_EQ(BSplineRefitGrid(refit.data(), grid.data(), 0, 7, 6, 6, 0), 0);

    std::vector<V3> fit(36);
    ASSERT_EQ(BSplineFitGrid(fit.data(), grid.data(), 6, 6, 0), 1);
    ExpectNear(fit[0], grid[0], 1e-12);
    ExpectNear(fit[35], grid[35], 1e-12);
    for (const V3 &p : fit)
        EXPECT_TRUE(Finite(p));
}

}  // namespace
