// Screen outlines: the hull of projected bound points, the growth by the
// margin, the clip to the grid and the screen classes of the projection.
#include "ren/render_context.h"
#include "ren/setup/screen_outline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using Points = std::vector<std::pair<int, int>>;

// Each test gets a new context with a grid of 40 by 30 cells and a margin of 2. The hull tests
// pass whole cells straight to ConvexHull2D through Hull(), while the tests of screen classes go
// through ProjectBoundPoints and depend on the camera set up here.
class Outlines : public ::testing::Test {
protected:
    void SetUp() override
    {
        context_ = std::make_unique<RenderContext>();
        RenderContext *c = ctx();
        ResetRenderPools(c);
        c->settings.memoryBudget = 50000000;
        c->settings.renderMode = RENDER_SHADED;
        c->gridW = 40;
        c->gridH = 30;
        c->outlineMargin = 2;
        // Hull() copies its input into workX and workY without a bounds check, and the random test
        // passes up to 64 points, so a test with more points needs a larger capacity here.
        c->workCapacity = 64 + 12;
        // Perspective: eye at the origin looking along +z, ten cells per
        // unit of x / z and y / z, the optical centre in the middle.
        c->viewDir = V3{0, 0, 1};
        c->gridAxisX = V3{10, 0, 0};
        c->gridAxisY = V3{0, 10, 0};
        c->gridOffsetX = 20;
        c->gridOffsetY = 15;
        // A point is on the inner side of a plane when its dot product with this normal is
        // positive. On the left, x + 2z > 0 means x / z > -2, which is cell 10 * -2 + 20 = 0. The
        // right plane ends at 40, top and bottom at 0 and 30, so the planes must change together
        // with the axes and offsets.
        c->frustum[0] = V3{1, 0, 2};    // left
        c->frustum[1] = V3{0, 1, 1.5};  // top
        c->frustum[2] = V3{-1, 0, 2};   // right
        c->frustum[3] = V3{0, -1, 1.5}; // bottom
        // A fatal failure in SetUp keeps the test body from running, so Hull() never writes to
        // work arrays that were not allocated.
        ASSERT_EQ(AllocOutlineWork(c), 1);
    }
    void TearDown() override { FreeRenderPools(ctx()); }
    RenderContext *ctx() { return context_.get(); }

    // Returns a copy of the vertices, so a later call may overwrite hullX and hullY. A count of
    // zero gives an empty list.
    Points Hull(const Points &in)
    {
        for (size_t i = 0; i < in.size(); ++i) {
            ctx()->workX[i] = in[i].first;
            ctx()->workY[i] = in[i].second;
        }
        const int n = ConvexHull2D(ctx(), static_cast<int>(in.size()));
        Points out;
        for (int i = 0; i < n; ++i)
            out.emplace_back(ctx()->hullX[i], ctx()->hullY[i]);
        return out;
    }

    std::unique_ptr<RenderContext> context_;
};

std::string Text(const Points &points)
{
    std::string t;
    for (const auto &p : points)
        t += "(" + std::to_string(p.first) + "," + std::to_string(p.second) + ")";
    return t;
}

// The same vertices in the same cyclic order.
bool SameCycle(const Points &a, const Points &b)
{
    // Equal sizes keep b[i] in range below, since only the index into a wraps around.
    if (a.size() != b.size())
        return false;
    // Tries every rotation of a, so the hull may start at any vertex, but a reversed winding does
    // not match.
    for (size_t shift = 0; shift < a.size(); ++shift) {
        bool same = true;
        for (size_t i = 0; i < a.size() && same; ++i)
            same = a[(i + shift) % a.size()] == b[i];
        if (same)
            return true;
    }
    return a.empty();
}

// The convex hull of the points (monotone chain), for containment checks
// that do not depend on collinear spurs the clip may leave along an edge.
Points TrueHull(Points p)
{
    std::sort(p.begin(), p.end());
    p.erase(std::unique(p.begin(), p.end()), p.end());
    if (p.size() < 3)
        return p;
    auto cross = [](std::pair<int, int> o, std::pair<int, int> a, std::pair<int, int> b) {
        // Positive for a left turn at a, negative for a right turn, zero when the three points lie
        // on one line.
        return long(a.first - o.first) * (b.second - o.second) - long(a.second - o.second) * (b.first - o.first);
    };
    Points h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        // Popping at zero as well drops collinear points: for (0,0), (1,1), (2,2) the product is 1
        // * 2 - 1 * 2 = 0 and the middle one goes.
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    // The way back starts at the last point but one, because the last is already in h. The bound t
    // keeps this pass from popping the finished lower chain.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0)
            --k;
        h[k++] = p[i - 1];
    }
    // The way back ends on the first point again, so that repeated entry is cut off. Collinear
    // input leaves just its two end points.
    h.resize(k - 1);
    return h;
}

// A convex polygon holds p when p is on the inner side of (or on) every edge.
bool Contains(const Points &poly, std::pair<int, int> p)
{
    // Holds the side of the first edge whose line does not pass through p, so either winding
    // works. With no edges the answer is true, which is why several tests check the vertex count
    // first.
    int sign = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const auto a = poly[i], b = poly[(i + 1) % poly.size()];
        const long cross = long(b.first - a.first) * (p.second - a.second) -
                           long(b.second - a.second) * (p.first - a.first);
        const int s = (cross > 0) - (cross < 0);
        if (s != 0 && sign != 0 && s != sign)
            return false;
        if (s != 0)
            sign = s;
    }
    return true;
}

TEST_F(Outlines, TwoPointsGiveAHexagon)
{
    const Points got = Hull({{10, 10}, {20, 15}});
    // Each end gives three vertices at offsets of 2: (10,10) moves by (0,-2), (-2,0) and (-2,2),
    // and (20,15) by (2,-2), (2,0) and (0,2).
    const Points want = {{10, 8}, {22, 13}, {22, 15}, {20, 17}, {8, 12}, {8, 10}};
    EXPECT_TRUE(SameCycle(got, want)) << Text(got);
}

TEST_F(Outlines, ASquareGrowsIntoAnOctagonByTheMargin)
{
    const Points got = Hull({{10, 10}, {20, 10}, {20, 20}, {10, 20}});
    // Each corner becomes two vertices, moved by 2 along one axis each: (20,20) gives (22,20) and
    // (20,22), but not (22,22).
    EXPECT_TRUE(SameCycle(got, {{22, 20}, {22, 10}, {20, 8}, {10, 8}, {8, 10}, {8, 20}, {10, 22}, {20, 22}}))
        << Text(got);
}

TEST_F(Outlines, ARunAlongOneAxisGivesABoxOneCellWider)
{
    // Points in one column or row grow by a single cell, not by the margin of 2: x = 10 with y
    // from 10 to 15 becomes 9 to 11 by 9 to 16. A lone point becomes a box around its cell.
    EXPECT_TRUE(SameCycle(Hull({{10, 10}, {10, 12}, {10, 15}}), {{9, 9}, {9, 16}, {11, 16}, {11, 9}}));
    EXPECT_TRUE(SameCycle(Hull({{5, 7}, {12, 7}}), {{4, 6}, {4, 8}, {13, 8}, {13, 6}}));
    EXPECT_TRUE(SameCycle(Hull({{5, 7}}), {{4, 6}, {4, 8}, {6, 8}, {6, 6}}));
}

TEST_F(Outlines, EveryCornerOfATriangleStaysInsideWhateverItsOrder)
{
    const Points corners = {{20, 10}, {25, 20}, {10, 15}};
    for (int rotate = 0; rotate < 3; ++rotate) {
        Points in;
        for (int i = 0; i < 3; ++i)
            in.push_back(corners[(i + rotate) % 3]);
        const Points got = Hull(in);
        ASSERT_GE(got.size(), 3u);
        for (const auto &p : corners)
            EXPECT_TRUE(Contains(got, p)) << rotate << ": " << p.first << "," << p.second;
    }
}

TEST_F(Outlines, CornersInARowStillGetAnOutlineAroundThem)
{
    // A small triangle whose corners fall into cells on one sloping line
    // encloses no area between its cells; its outline must still cover
    // them, or the triangle is never tested by camera rays.
    const Points rows[] = {
        {{15, 5}, {14, 6}, {13, 7}},
        {{13, 7}, {15, 5}, {14, 6}},
        {{10, 10}, {12, 11}, {14, 12}},
        {{10, 10}, {11, 11}, {12, 12}, {13, 13}},
        {{20, 20}, {20, 20}, {22, 19}, {21, 19}, {24, 18}},
    };
    for (const Points &in : rows) {
        SCOPED_TRACE(Text(in));
        const Points got = Hull(in);
        ASSERT_GE(got.size(), 3u) << Text(got);
        for (const auto &p : in)
            EXPECT_TRUE(Contains(TrueHull(got), p)) << p.first << "," << p.second << " -> " << Text(got);
    }
}

TEST_F(Outlines, CopiesOfTheStartPointAreDropped)
{
    const Points got = Hull({{10, 10}, {20, 10}, {10, 10}, {15, 20}, {10, 10}});
    for (const auto &p : Points{{10, 10}, {20, 10}, {15, 20}})
        EXPECT_TRUE(Contains(got, p));
}

TEST_F(Outlines, RandomHullsHoldTheirPointsAndStayInTheGrid)
{
    // The fixed seed makes runs repeatable with one standard library; the distributions may map
    // the same generator output differently in another.
    std::mt19937 random(7);
    // The range passes the 40 by 30 grid on all four sides, so the rounds mix points that are
    // clipped with points that are not.
    std::uniform_int_distribution<int> coordinate(-20, 60);
    std::uniform_int_distribution<int> size(1, 64);
    for (int round = 0; round < 300; ++round) {
        Points in(size(random));
        for (auto &p : in)
            p = {coordinate(random), coordinate(random)};
        const Points got = Hull(in);
        for (const auto &v : got) {
            EXPECT_GE(v.first, 0);
            EXPECT_LT(v.first, 40);
            EXPECT_GE(v.second, 0);
            EXPECT_LT(v.second, 30);
        }
        // An outline without area cannot be asked to hold points, for instance when the whole
        // input lies off the grid.
        if (got.size() < 3)
            continue;
        for (const auto &p : in) {
            if (p.first >= 0 && p.first < 40 && p.second >= 0 && p.second < 30) {
                EXPECT_TRUE(Contains(TrueHull(got), p)) << round << " " << Text(in) << " -> " << Text(got);
            }
        }
    }
}

TEST_F(Outlines, AHullOverTheWholeGridIsClippedToItsCorners)
{
    const Points got = Hull({{-100, -100}, {200, -100}, {200, 200}, {-100, 200}});
    for (const auto &corner : Points{{0, 0}, {39, 0}, {39, 29}, {0, 29}})
        EXPECT_TRUE(Contains(got, corner));
    for (const auto &v : got) {
        // The input encloses the grid, so a vertex away from the border would mean that the clip
        // cut into the visible area.
        EXPECT_TRUE(v.first == 0 || v.first == 39 || v.second == 0 || v.second == 29);
    }
}

TEST_F(Outlines, ScreenClassesOfTheProjection)
{
    ScreenOutline *outline = nullptr;
    // In front and on the screen: an outline.
    const V3 front[] = {{-0.5, -0.5, 2}, {0.5, -0.5, 2}, {0.5, 0.5, 2}, {-0.5, 0.5, 3}};
    ASSERT_EQ(ProjectBoundPoints(ctx(), front, &outline, 4), SCREEN_OUTLINED);
    ASSERT_NE(outline, nullptr);
    EXPECT_GE(outline->count, 3u);
    EXPECT_EQ(ctx()->maskCount, 1);
    // Every point behind the eye.
    const V3 behind[] = {{0, 0, -1}, {1, 0, -2}};
    EXPECT_EQ(ProjectBoundPoints(ctx(), behind, &outline, 2), SCREEN_OFF);
    // Partly behind: undecided.
    const V3 across[] = {{0, 0, -1}, {0.1, 0, 2}};
    // The first point fails all four side planes, but the second, at cell x = 20.5, passes them
    // all. No single plane rules out both, so the answer stays open.
    EXPECT_EQ(ProjectBoundPoints(ctx(), across, &outline, 2), SCREEN_ANYWHERE);
    // Partly behind but wholly beyond the right side plane.
    const V3 right[] = {{50, 0, -1}, {60, 0, 2}};
    // The right plane gives -50 - 2 = -52 and -60 + 4 = -56, so both points lie beyond it.
    EXPECT_EQ(ProjectBoundPoints(ctx(), right, &outline, 2), SCREEN_OFF);
    // In front but beside the grid.
    const V3 beside[] = {{10, 0, 2}, {11, 1, 2}};
    // The points land at x = 10 * 10 / 2 + 20 = 70 and at 75, well past the last column, 39.
    EXPECT_EQ(ProjectBoundPoints(ctx(), beside, &outline, 2), SCREEN_OFF);
    // A query context never projects.
    ctx()->settings.renderMode = RENDER_QUERY;
    // These are the points that gave an outline above, so only the mode makes the difference. The
    // check comes last because the mode stays set.
    EXPECT_EQ(ProjectBoundPoints(ctx(), front, &outline, 4), SCREEN_ANYWHERE);
}

TEST_F(Outlines, APointAtMinusSevenTenthsOfACellCountsAsInside)
{
    ScreenOutline *outline = nullptr;
    // x = 10 * (-2.07) / 1 + 20 = -0.7: truncated to 0.
    const V3 points[] = {{-2.07, 0, 1}, {-2.07, 0.5, 1}};
    // Both points share this x, so neither can pull the other onto the grid. They also fail the
    // left plane, as -2.07 + 2 = -0.07, so the side planes do not decide when every point is in
    // front.
    EXPECT_EQ(ProjectBoundPoints(ctx(), points, &outline, 2), SCREEN_OUTLINED);
}

TEST_F(Outlines, PointsJustInFrontOfTheEyeAreClampedBeforeConversion)
{
    ScreenOutline *outline = nullptr;
    // 10 / 1e-300 is 1e301, far beyond int, and converting such a double to int is undefined in
    // C++.
    const V3 points[] = {{1, 1, 1e-300}, {-1, 0.5, 1e-300}, {0, 0, 2}};
    EXPECT_EQ(ProjectBoundPoints(ctx(), points, &outline, 3), SCREEN_OUTLINED);
    for (uint32_t i = 0; i < outline->count; ++i) {
        EXPECT_LT(outline->vertices[2 * i], 40);
        EXPECT_LT(outline->vertices[2 * i + 1], 30);
    }
}

TEST_F(Outlines, ParallelViewsPutPointsAtOrBehindTheCameraPlaneOffScreen)
{
    ctx()->settings.flags |= RS_PARALLEL;
    ScreenOutline *outline = nullptr;
    const V3 behind[] = {{0, 0, 0}, {1, 1, -3}};
    EXPECT_EQ(ProjectBoundPoints(ctx(), behind, &outline, 2), SCREEN_OFF);
    // At z = 1 the points land at (20,15) and (30,25), both on the grid.
    const V3 front[] = {{0, 0, 1}, {1, 1, 1}};
    EXPECT_EQ(ProjectBoundPoints(ctx(), front, &outline, 2), SCREEN_OUTLINED);
}

}  // namespace
