// Geometric helpers: perpendicular pairs, the aimed view frame, grid
// normals of flat and collapsed meshes, row and column copies, polyline
// length, rounding, chamfers and corner circles.
#include "model/geom/geometry.h"

#include "model/geom/bspline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The tolerance bounds each coordinate on its own, not the distance between the points. Passing
// 0.0 demands exact equality.
void ExpectNear(const V3 &a, const V3 &b, double tolerance = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

double Dot(const V3 &a, const V3 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

TEST(PerpendicularPair, CompletesARightHandedFrameWithALevelAxis)
{
    // Rows hold d and the expected a and b. In each row a has y = 0 and a x b points along d. The
    // last row shows the lengths: a is a unit vector while b = d x a keeps the length of d, so (0,
    // -2, 0) gives b = (0, 0, 2).
    struct Case {
        V3 d, a, b;
    } cases[] = {
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
        {{0, -2, 0}, {1, 0, 0}, {0, 0, 2}},
    };
    for (const Case &c : cases) {
        V3 a, b;
        PerpendicularPair(&c.d, &a, &b);
        ExpectNear(a, c.a);
        ExpectNear(b, c.b);
    }
}

TEST(AimViewFrame, PointsTheViewAtTheTargetKeepingTheFrameUpright)
{
    // The frame starts out looking along z and is rewritten in place. The target lies 10 units
    // along x, so c has to turn a quarter and the distance comes back as the result.
    V3 a{1, 0, 0}, b{0, 1, 0}, c{0, 0, 1};
    const V3 eye{0, 0, 0}, target{10, 0, 0};
    EXPECT_NEAR(AimViewFrame(&a, &b, &c, &eye, &target, nullptr), 10.0, 1e-12);
    ExpectNear(c, {1, 0, 0});
    EXPECT_NEAR(Dot(a, c), 0.0, 1e-12);
    EXPECT_NEAR(a.y, 0.0, 1e-12) << "a stays level";
    EXPECT_NEAR(Dot(b, b), 1.0, 1e-12);
    EXPECT_GT(b.y, 0.99);

    // The target is 5 units away, so c = (3, 4, 0) / 5. The given up vector is not perpendicular
    // to that, so b cannot simply copy it and has to be tilted until it is.
    const V3 up{0, 1, 0}, raised{3, 4, 0};
    AimViewFrame(&a, &b, &c, &eye, &raised, &up);
    ExpectNear(c, {0.6, 0.8, 0});
    EXPECT_NEAR(Dot(a, c), 0.0, 1e-12);
    EXPECT_NEAR(Dot(b, c), 0.0, 1e-12);
    EXPECT_NEAR(Dot(a, a), 1.0, 1e-12);
}

TEST(GridNormal, AFlatMeshHasThePlaneNormalEverywhere)
{
    // Points are stored row by row, point (i, j) at j * nu + i. Here u runs along +x and v along
    // +y, which makes u x v = +z the expected normal.
    const int nu = 5, nv = 4;
    std::vector<V3> flat;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i)
            flat.push_back({i * 1.0, j * 2.0, -3.0});
    for (int j = 0; j < nv; ++j) {
        for (int i = 0; i < nu; ++i) {
            V3 n;
            ASSERT_EQ(GridPointNormal(&n, flat.data(), nu, nv, i, j, 0), 1);
            ExpectNear(n, {0, 0, 1});
            GridNormal(&n, flat.data(), nu, nv, i, j, 0);
            ExpectNear(n, {0, 0, 1});
        }
    }
    // Taken as closed in u, the edge points see the far edge as neighbour:
    // their u differences cancel and the normal comes from an inner point.
    V3 n;
    EXPECT_EQ(GridPointNormal(&n, flat.data(), nu, nv, 0, 1, kGridClosedU), 0);
    GridNormal(&n, flat.data(), nu, nv, 0, 1, kGridClosedU);
    ExpectNear(n, {0, 0, 1});
}

TEST(GridNormal, ACollapsedRowTakesTheNormalOfTheNearestDiagonalPoint)
{
    // A cone-like mesh closed in u whose first row is one point (the pole).
    const int nu = 8, nv = 4;
    std::vector<V3> grid;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i) {
            // Row j is a circle of radius j, so row 0 is eight copies of the origin. The angle
            // stops one step short of a full turn because a mesh closed in u does not repeat its
            // first point.
            const double a = 6.283185307179586 * i / nu;
            grid.push_back({j * std::cos(a), j * std::sin(a), 0.0});
        }
    V3 n;
    // u runs counter-clockwise and v outward, so u x v points down.
    ASSERT_EQ(GridPointNormal(&n, grid.data(), nu, nv, 0, 0, 1), 0);
    GridNormal(&n, grid.data(), nu, nv, 0, 0, 1);
    // At angle 0, u points along (0, 1, 0) and v along (1, 0, 0); their cross product is (0, 0,
    // -1).
    ExpectNear(n, {0, 0, -1}, 1e-12);
    // All nine points coincide, so no other point can supply a normal either and the fixed
    // fallback (1, 0, 0) is delivered exactly.
    const std::vector<V3> point(9, V3{1, 1, 1});
    GridNormal(&n, point.data(), 3, 3, 1, 1, 0);
    ExpectNear(n, {1, 0, 0}, 0.0);
}

TEST(GridLines, RowsAndColumnsGoOutAndBack)
{
    // Each x holds the point's own index, so the copied values tell which points were taken.
    std::vector<V3> grid;
    for (int k = 0; k < 12; ++k)
        grid.push_back({k * 1.0, 0, 0});
    V3 line[4];
    // The last argument 1 selects a row: row 2 of a mesh 4 wide starts at 2 * 4 = 8. With 0 it
    // selects a column: column 1 holds points 1, 5 and 9.
    ASSERT_EQ(GridGetLine(line, grid.data(), 4, 3, 2, 1), 1);
    EXPECT_EQ(line[0].x, 8.0);
    EXPECT_EQ(line[3].x, 11.0);
    ASSERT_EQ(GridGetLine(line, grid.data(), 4, 3, 1, 0), 1);
    EXPECT_EQ(line[2].x, 9.0);
    line[2].x = -1.0;
    ASSERT_EQ(GridPutLine(grid.data(), line, 4, 3, 1, 0), 1);
    EXPECT_EQ(grid[9].x, -1.0);
    // Rows run from 0 to 2, so row 3 is refused, as is a negative column.
    EXPECT_EQ(GridGetLine(line, grid.data(), 4, 3, 3, 1), 0);
    EXPECT_EQ(GridGetLine(line, grid.data(), 4, 3, -1, 0), 0);
}

TEST(Polylines, LengthRoundingAndChamfers)
{
    const V3 square[4] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}};
    // The open path has three sides of length 2; closing it adds the side from the last point back
    // to the first. A single point has length 0 even when closed.
    EXPECT_DOUBLE_EQ(PolylineLength(square, 4, 0), 6.0);
    EXPECT_DOUBLE_EQ(PolylineLength(square, 4, 1), 8.0);
    EXPECT_DOUBLE_EQ(PolylineLength(square, 1, 1), 0.0);

    // Four points give two rounded pieces of 10 steps each; they share one point, hence 2 * 10 + 1
    // = 21 and the joint at index 10.
    std::vector<V3> rounded(21);
    ASSERT_EQ(RoundedPolyline(rounded.data(), square, 4, 10), 21);
    ExpectNear(rounded.front(), square[0]);
    ExpectNear(rounded.back(), square[3]);
    ExpectNear(rounded[10], {2, 1, 0});  // the pieces meet at edge midpoints

    // A chamfered corner yields two points, so the output needs room for twice the input count.
    // The output begins with the corner at square[1] and ends with the one at square[0].
    V3 out[8];
    const double none[4] = {0, 0, 0, 0};
    ASSERT_EQ(ChamferPolygon(4, square, out, none), 4);
    ExpectNear(out[0], square[1]);
    ExpectNear(out[3], square[0]);
    // Cutting 1 off both ends of a side of length 2 uses it up: the cuts of neighbouring corners
    // meet at (2, 1, 0), and the point is delivered twice rather than merged.
    const double half[4] = {1, 1, 1, 1};
    ASSERT_EQ(ChamferPolygon(4, square, out, half), 8);
    ExpectNear(out[0], {1, 0, 0});
    ExpectNear(out[1], {2, 1, 0});
    ExpectNear(out[2], {2, 1, 0});
}

TEST(CircleThrough3, FindsTheCircleOrRefusesCollinearPoints)
{
    const V3 p0{3, 1, 2}, p1{1, 3, 2}, p2{-1, 1, 2};
    V3 centre, normal;
    double radius = 0.0;
    ASSERT_EQ(CircleThrough3(&centre, &radius, &normal, &p0, &p1, &p2), 1);
    ExpectNear(centre, {1, 1, 2}, 1e-12);
    EXPECT_NEAR(radius, 2.0, 1e-12);
    // The sign of the normal is left open; only its direction along z is checked.
    EXPECT_NEAR(std::fabs(normal.z), 1.0, 1e-12);
    const V3 q0{0, 0, 0}, q1{1, 1, 1}, q2{3, 3, 3};
    EXPECT_EQ(CircleThrough3(&centre, &radius, &normal, &q0, &q1, &q2), 0);
}

TEST(CornerFrame, FollowsTheEdgesAroundTheCornerNormal)
{
    // The path turns from +x to +y. The frame's x lies halfway between the two edge directions, z
    // is the corner normal, and y = z x x.
    const V3 p0{0, 0, 0}, p1{1, 0, 0}, p2{1, 1, 0};
    Axes frame;
    CornerFrame(&frame, &p0, &p1, &p2, 0.5);
    ExpectNear(frame.z, {0, 0, 1});
    ExpectNear(frame.x, {std::sqrt(0.5), std::sqrt(0.5), 0});
    ExpectNear(frame.y, {-std::sqrt(0.5), std::sqrt(0.5), 0});
}

}  // namespace
