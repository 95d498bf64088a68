// Polygon inclusion: crossing parity over vertex tables with points on
// vertices, on the lines of horizontal edges and in concave notches; the
// three table layouts; tables of one or two vertices read within their
// bounds; flat polygons and polygonal cones; curved outlines of cubic
// segments at their control polygons and nearer the curve.
#include "ren/setup/inside_test.h"
#include "ren/trace/polygon_inside.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

struct UV {
    double u, v;
};

// A vertex table of three doubles per vertex with u, v and du/dv of the
// edge to the next vertex at the given slots; a horizontal edge's slope
// slot holds NaN, which no crossing may depend on.
std::vector<double> Table(const std::vector<UV> &points, int su = 0, int sv = 1, int ss = 2)
{
    const size_t n = points.size();
    std::vector<double> t(3 * n);
    for (size_t i = 0; i < n; ++i) {
        const UV &a = points[i], &b = points[(i + 1) % n];
        t[3 * i + su] = a.u;
        t[3 * i + sv] = a.v;
        t[3 * i + ss] = b.v != a.v ? (b.u - a.u) / (b.v - a.v) : std::numeric_limits<double>::quiet_NaN();
    }
    return t;
}

int Count(const std::vector<double> &table) { return static_cast<int>(table.size() / 3) - 1; }

struct ParityCase {
    const char *what;
    std::vector<UV> polygon;
    UV point;
    int inside;
};

const std::vector<UV> kSquare{{0, 0}, {2, 0}, {2, 2}, {0, 2}};
// An L whose step (4, 1) to (2, 1) lies on the line v = 1.
const std::vector<UV> kEll{{0, 0}, {4, 0}, {4, 1}, {2, 1}, {2, 2}, {0, 2}};
// A block with a V-shaped notch from the top down to (2, 1).
const std::vector<UV> kNotch{{0, 0}, {4, 0}, {4, 3}, {3, 3}, {2, 1}, {1, 3}, {0, 3}};
const std::vector<UV> kDiamond{{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
const std::vector<UV> kPeak{{0, 2}, {-1, 0}, {1, 0}};

TEST(PolygonParity, PointsOnVerticesEdgesAndNotches)
{
    const ParityCase cases[] = {
        {"square centre", kSquare, {1, 1}, 1},
        {"right of the square", kSquare, {3, 1}, 0},
        {"left of the square", kSquare, {-1, 1}, 0},
        {"above the square", kSquare, {1, 3}, 0},
        // A boundary point belongs to the square when the square lies
        // to its right and above it: the half-open rule tiles the plane.
        {"on the bottom edge", kSquare, {1, 0}, 1},
        {"on the top edge", kSquare, {1, 2}, 0},
        {"on the left edge", kSquare, {0, 1}, 1},
        {"on the right edge", kSquare, {2, 1}, 0},
        {"on the lower left vertex", kSquare, {0, 0}, 1},
        {"on the lower right vertex", kSquare, {2, 0}, 0},
        {"on the upper vertices", kSquare, {0, 2}, 0},
        {"left of the bottom edge, on its line", kSquare, {-1, 0}, 0},
        {"left of the top edge, on its line", kSquare, {-1, 2}, 0},

        {"left of the step, on its line", kEll, {-1, 1}, 0},
        {"inside, on the step's line", kEll, {1, 1}, 1},
        {"on the step", kEll, {3, 1}, 0},
        {"under the step", kEll, {3, 0.5}, 1},
        {"right of the step, on its line", kEll, {5, 1}, 0},

        {"in the notch", kNotch, {2, 2}, 0},
        {"under the notch", kNotch, {2, 0.5}, 1},
        {"left of the notch", kNotch, {0.5, 2}, 1},
        {"right of the notch", kNotch, {3.5, 2}, 1},
        {"left of the block, level with the notch bottom", kNotch, {-1, 1}, 0},
        {"inside, level with the notch bottom", kNotch, {1.5, 1}, 1},
        {"left of the block, level with the notch tops", kNotch, {-1, 3}, 0},

        {"level with the vertices the diamond passes through", kDiamond, {-2, 0}, 0},
        {"diamond centre", kDiamond, {0, 0}, 1},
        {"level with the peak where the outline turns back", kPeak, {-5, 2}, 0},
        {"on the line of the base", kPeak, {-5, 0}, 0},
        {"below the peak", kPeak, {0, 1.9}, 1},
    };
    for (const ParityCase &c : cases) {
        const std::vector<double> t = Table(c.polygon);
        EXPECT_EQ(PointInPolygon2D(t.data(), Count(t), c.point.u, c.point.v), c.inside) << c.what;
    }
}

TEST(PolygonParity, PrismTablesReadTheirOwnSlots)
{
    // (slope, y, z) for kind 149 and (x, slope, z) for kind 150.
    const std::vector<double> yz = Table(kEll, 1, 2, 0), xz = Table(kEll, 0, 2, 1);
    const struct {
        UV p;
        int inside;
    } cases[] = {{{1, 1}, 1}, {{-1, 1}, 0}, {{3, 0.5}, 1}, {{3, 1.5}, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(PointInPolygonYZ(yz.data(), Count(yz), V3{99, c.p.u, c.p.v}), c.inside) << c.p.u << " " << c.p.v;
        EXPECT_EQ(PointInPolygonXZ(xz.data(), Count(xz), V3{c.p.u, -99, c.p.v}), c.inside) << c.p.u << " " << c.p.v;
    }
}

TEST(PolygonParity, TinyTablesAreReadWithinTheirBounds)
{
    // Tables of exactly one and two vertices on the heap: a read past them
    // is caught by the address checker.
    const std::vector<double> one = Table({{0, 0}}), two = Table({{0, -1}, {0, 1}});
    EXPECT_EQ(PointInPolygon2D(one.data(), 0, -1, 0), 0);
    EXPECT_EQ(PointInPolygon2D(two.data(), 1, -1, 0), 0) << "the edge there and back crosses twice";
    EXPECT_EQ(PointInPolygon2D(nullptr, 3, 0, 0), 0);
    EXPECT_EQ(PointInPolygon2D(two.data(), -1, 0, 0), 0);
}

TEST(PolygonTests, FlatPolygonsUseTheirPlaneAxes)
{
    // The square of side 2 in the plane y = 5, its axes x and z.
    std::vector<double> table = Table(kSquare);
    InsidePolygonPrism flat{{1, 5, 1}, {1, 0, 0}, {0, 0, 1}, table.data()};
    InsideTest test{};
    test.kind = static_cast<uint8_t>(InsideTestKind::PolygonPrism);
    test.count = 3;
    test.payload = &flat;
    EXPECT_EQ(InsideFlatPolygon(&test, V3{2, -40, 2}), 1);
    EXPECT_EQ(InsideFlatPolygon(&test, V3{2, 5, 3.5}), 0);
    EXPECT_EQ(InsideFlatPolygon(&test, V3{0.5, 5, 2}), 0);
}

TEST(PolygonTests, PlanarOutlinesProjectFromTheApexOntoTheBase)
{
    // Apex at the origin, base square (-1..1)^2 in the plane z = 2 (kind 151).
    std::vector<double> table = Table({{-1, -1}, {1, -1}, {1, 1}, {-1, 1}});
    InsideTest base{};
    base.kind = static_cast<uint8_t>(InsideTestKind::PolygonXY);
    base.count = 3;
    base.payload = table.data();
    InsideCentralPolygon cone{{0, 0, 0}, &base, {0, 0, 1}, 2};
    InsideTest test{};
    test.kind = static_cast<uint8_t>(InsideTestKind::CentralPolygon);
    test.payload = &cone;
    const struct {
        const char *what;
        V3 p;
        int inside;
    } cases[] = {
        {"half way to the base", {0.25, 0.25, 1}, 1},
        {"beyond the base, within its cone", {1.5, 1.5, 4}, 1},
        {"outside the cone", {0.75, 0, 1}, 0},
        {"behind the apex, meeting the base inside", {-0.25, -0.25, -1}, 1},
        {"in the plane of the apex", {0.1, 0.1, 0}, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(InsidePlanarOutline(&test, c.p), c.inside) << c.what;
    base.kind = static_cast<uint8_t>(InsideTestKind::Sphere);
    EXPECT_EQ(InsidePlanarOutline(&test, V3{0.25, 0.25, 1}), 0) << "a base that is no polygon holds nothing";
}

// A closed outline of cubic segments in the plane z = 0 (axes x and y).
struct Outline {
    std::vector<double> points;  // 3 s + 1 of (u, v, spare)
    InsideCurvePrism payload{};
    InsideTest test{};
    Outline(const std::vector<UV> &chain, int depth)
    {
        for (const UV &p : chain)
            points.insert(points.end(), {p.u, p.v, 0.0});
        payload = InsideCurvePrism{{0, 0, 0}, points.data(), {1, 0, 0}, {0, 1, 0}, static_cast<int32_t>(chain.size() - 1)};
        test.kind = static_cast<uint8_t>(InsideTestKind::CurvePrism);
        test.count = static_cast<uint16_t>(depth);
        test.payload = &payload;
    }
    int At(double u, double v) { return InsideCurvedOutline(&test, V3{u, v, 7}); }
};

constexpr double K = 0.5522847498;  // quarter circles as cubic segments
const std::vector<UV> kCircle{{1, 0}, {1, K}, {K, 1}, {0, 1}, {-K, 1}, {-1, K}, {-1, 0},
                              {-1, -K}, {-K, -1}, {0, -1}, {K, -1}, {1, -K}, {1, 0}};
// A half disc: a straight cubic along v = 0 and an arch back over it.
const std::vector<UV> kArch{{0, 0}, {2.0 / 3, 0}, {4.0 / 3, 0}, {2, 0}, {2, 1.5}, {0, 1.5}, {0, 0}};

TEST(CurvedOutlines, ControlPolygonsAtDepthZeroAndTheCurveDeeper)
{
    const struct {
        const char *what;
        const std::vector<UV> *chain;
        UV p;
        int atDepth0, atDepth10;
    } cases[] = {
        {"circle centre", &kCircle, {0, 0}, 1, 1},
        {"inside the control polygon, outside the circle", &kCircle, {0.74, 0.74}, 1, 0},
        {"inside both", &kCircle, {0.68, 0.68}, 1, 1},
        {"level with the joints on either side", &kCircle, {-5, 0}, 0, 0},
        {"beyond the circle", &kCircle, {1.2, 0}, 0, 0},
        {"left of the flat side, on its line", &kArch, {-1, 0}, 0, 0},
        {"right of the flat side, on its line", &kArch, {3, 0}, 0, 0},
        {"under the arch", &kArch, {1, 0.5}, 1, 1},
        {"above the arch", &kArch, {1, 1.5}, 0, 0},
    };
    for (const auto &c : cases) {
        Outline shallow(*c.chain, 0), deep(*c.chain, 10);
        EXPECT_EQ(shallow.At(c.p.u, c.p.v), c.atDepth0) << c.what << " at depth 0";
        EXPECT_EQ(deep.At(c.p.u, c.p.v), c.atDepth10) << c.what << " at depth 10";
    }
}

TEST(CurvedOutlines, OneSegmentCountsEachCrossingOnce)
{
    // v runs -1, up, through 0 exactly at the split point, down, up to 1:
    // three crossings, the middle one on a subdivision joint.
    const V3 s[4] = {{0, -1, 0}, {3, 2, 0}, {-1, -2, 0}, {2, 1, 0}};
    for (int depth : {4, 8})
        EXPECT_EQ(CountCubicCrossings(s, -10, 0, depth), 3) << "depth " << depth;
    EXPECT_EQ(CountCubicCrossings(s, 10, 0, 8), 0) << "all crossings lie before the point";
}

TEST(CurvedOutlines, SplittingHalvesAtTheParameterMidpoint)
{
    const V3 c[4] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}};
    V3 first[4]{}, second[4]{};
    SplitBezierHalves(first, second, c);
    const double want1[4][2] = {{0, 0}, {0, 0.5}, {0.25, 0.75}, {0.5, 0.75}};
    const double want2[4][2] = {{0.5, 0.75}, {0.75, 0.75}, {1, 0.5}, {1, 0}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(first[i].x, want1[i][0]);
        EXPECT_DOUBLE_EQ(first[i].y, want1[i][1]);
        EXPECT_DOUBLE_EQ(second[i].x, want2[i][0]);
        EXPECT_DOUBLE_EQ(second[i].y, want2[i][1]);
    }
}

}  // namespace
