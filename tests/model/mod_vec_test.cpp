// Point maps of the modifications: move, size, stretch, rotate, mirror and
// shear about a centre, the falloff profiles and the falloff methods, the
// twist, the projection onto a plane, and the field modifiers with the
// three bends, each as a table of requests, points and expected results.
#include "model/mod_vec.h"

#include "core/error.h"
#include "core/vector_ops.h"
#include "engine_fixture.h"
#include "tests/support/scene_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Sine and cosine of an eighth of a turn, the angle used by the half-weight rotation and by the
// mid-arc bends.
const double kRoot2Half = std::sqrt(0.5);

void ExpectNear(const V3 &actual, const V3 &expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

bool Finite(const V3 &v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// Vectors not given are zero, as is the geo record's last number. The memset first clears fields
// this function does not name, so a map never reads leftover stack contents.
ModRecord Request(int method, V3 centre, V3 v1 = {}, V3 v2 = {}, V3 v3 = {}, V3 v4 = {}, V3 v5 = {},
                  V3 v6 = {}, uint32_t flags = 0)
{
    ModRecord r;
    std::memset(&r, 0, sizeof r);
    r.method = method;
    r.flags = flags;
    r.centre = centre;
    r.geo = {v1, v2, v3, v4, v5, v6, 0.0};
    return r;
}

struct MapCase {
    const char *what;
    ModVecMap map;
    ModRecord request;
    V3 point;
    V3 expected;
};

// Maps change their point in place; working on the by-value copy keeps the tables intact.
V3 Apply(ModVecMap map, const ModRecord &r, V3 p)
{
    map(&p, &r);
    return p;
}

TEST(PointMaps, AffineMapsSendPointsWhereTheirFormulasSay)
{
    const V3 o{0, 0, 0};
    // In the affine maps vec4 to vec6 hold what is added for each unit along vec1 to vec3, so the
    // factor is one more than the stored number, and zeros mean no change. For two directions, (2,
    // 3, 7) lies (1, 2, 7) from the centre; x becomes 1 + 1 * 2 = 3, y becomes 2 - 2 * 0.5 = 1,
    // and adding the centre gives (4, 2, 7). ModVecScale differs: its vec1.x is the whole factor,
    // so 0 collapses the point onto the centre.
    const MapCase cases[] = {
        {"a move adds the offset", &ModVecTranslate, Request(1, {9, 9, 9}, {1, -2, 3}), {1, 1, 1}, {2, -1, 4}},
        {"set gives vec1", &ModVecSet, Request(0, o, {4, 5, 6}), {1, 1, 1}, {4, 5, 6}},
        {"size doubles the distance from the centre", &ModVecScale, Request(3, {1, 1, 1}, {2, 0, 0}),
         {2, 1, 3}, {3, 1, 5}},
        {"size 0 sends the point to the centre", &ModVecScale, Request(3, {1, 2, 3}, {0, 0, 0}),
         {7, 8, 9}, {1, 2, 3}},
        {"extend along x by factor 2", &ModVecAffine1, Request(5, o, {1, 0, 0}, {}, {}, {1, 0, 0}),
         {3, 4, 5}, {6, 4, 5}},
        {"size in two directions", &ModVecAffine2, Request(4, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}, {}, {2, 0, 0},
                                                           {0, -0.5, 0}),
         {2, 3, 7}, {4, 2, 7}},
        {"stretch by 2, 3 and 1 along the axes", &ModVecAffine3,
         Request(6, o, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 2, 0}, {0, 0, 0}), {1, 1, 1}, {2, 3, 1}},
        {"stretch factors of 0 change nothing", &ModVecAffine3,
         Request(6, {5, 5, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}), {1, 2, 3}, {1, 2, 3}},
        {"a quarter turn about z", &ModVecMatrix, Request(8, o, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}), {1, 0, 0},
         {0, 1, 0}},
        {"the turn is about the centre", &ModVecMatrix, Request(8, {1, 1, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}),
         {2, 1, 5}, {1, 2, 5}},
        {"mirror in the plane z = 1", &ModVecMirror, Request(7, {0, 0, 1}, {0, 0, 1}), {1, 2, 3}, {1, 2, -1}},
        {"the mirror normal is made unit length", &ModVecMirror, Request(7, {0, 0, 1}, {0, 0, 5}), {1, 2, 3},
         {1, 2, -1}},
        {"shear along x by twice z", &ModVecShear, Request(9, o, {1, 0, 0}, {0, 0, 1}, {2, 0, 0}), {0, 0, 3},
         {6, 0, 3}},
    };
    for (const MapCase &c : cases) {
        SCOPED_TRACE(c.what);
        ExpectNear(Apply(c.map, c.request, c.point), c.expected);
    }
}

TEST(PointMaps, ADirectionMappedAboutTheZeroCentreKeepsOnlyTheLinearPart)
{
    ModRecord r = Request(8, {4, 5, 6}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
    // A zero centre is what turns a point map into a direction map. With (4, 5, 6) left in place,
    // the direction (1, 0, 0) would come out as (9, 2, 0).
    r.centre = ZeroV3;
    ExpectNear(Apply(&ModVecMatrix, r, {1, 0, 0}), {0, 1, 0});
    ExpectNear(Apply(&ModVecScale, Request(3, ZeroV3, {2, 0, 0}), {1, 2, 3}), {2, 4, 6});
    ExpectNear(Apply(&ModVecMirror, Request(7, ZeroV3, {0, 0, 1}), {1, 2, 3}), {1, 2, -3});
}

struct FalloffCase {
    double radius, distance;
    uint32_t flags;
    double expected;
};

TEST(Falloff, ProfilesWeighTheDistanceInUnitsOfTheRadius)
{
    // With q = distance / radius, 0x100 gives 1 / (1 + q * q), so 0.8 at q = 0.5 and 1 / 401 at q
    // = 20. 0x200 gives 1 - q and 0x400 the square root of 1 - q * q, both 0 from the radius on.
    // The wave of 0x1000 also stops at the radius: at q = 2.25 it would stand at a crest if it
    // went on. When several bits are set, the lower one decides in the pairs tried here.
    const FalloffCase cases[] = {
        {2, 1, 0x100, 0.8},
        {2, 1, 0x200, 0.5},
        {2, 1, 0x400, 0.8660254037844386},
        {2, 1, 0x100 | 0x200, 0.8},  // the first profile bit wins
        {2, 1, 0x200 | 0x1000, 0.5},
        {2, 1, 0, 1.0},
        {2, 1, 0x800, 1.0},  // no falloff curve: full weight
        {2, 7, 0x800, 1.0},
        {2, 2, 0x100, 0.5},  // 0.5 at the radius, never 0
        {2, 40, 0x100, 1.0 / 401.0},
        {2, 0, 0x200, 1.0},
        {2, 2, 0x200, 0.0},
        {2, 3, 0x200, 0.0},
        {2, 3, 0x400, 0.0},
        {4, 0, 0x1000, 0.0},  // the wave is 0 at the centre and the radius, 1 at a quarter
        {4, 1, 0x1000, 1.0},
        {4, 4, 0x1000, 0.0},
        {4, 9, 0x1000, 0.0},
    };
    for (const FalloffCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "r " << c.radius << " dist " << c.distance << " flags " << c.flags);
        EXPECT_NEAR(ModVecFalloff(c.radius, c.distance, c.flags), c.expected, 1e-8);
    }
}

// Dividing by a zero radius would give NaN at the centre and infinity elsewhere, and either would
// spread into the point. Exact comparison is used where the weight has to be a plain 1 or 0.
TEST(Falloff, AZeroOrNegativeRadiusGivesDefinedWeights)
{
    // A radius of 0 reaches only its centre.
    EXPECT_EQ(ModVecFalloff(0, 0, 0x100), 1.0);
    EXPECT_EQ(ModVecFalloff(0, 0, 0x200), 1.0);
    EXPECT_EQ(ModVecFalloff(0, 0, 0x400), 1.0);
    EXPECT_NEAR(ModVecFalloff(0, 0, 0x1000), 0.0, 1e-12);
    EXPECT_EQ(ModVecFalloff(0, 1, 0x100), 0.0);
    EXPECT_EQ(ModVecFalloff(0, 1, 0x200), 0.0);
    EXPECT_EQ(ModVecFalloff(0, 1, 0x400), 0.0);
    EXPECT_NEAR(ModVecFalloff(0, 1, 0x1000), 0.0, 1e-8);
    // A negative radius has no agreed weight, so the check asks just for a finite number from each
    // profile.
    for (uint32_t flags : {0x100u, 0x200u, 0x400u, 0x800u, 0x1000u})
        EXPECT_TRUE(std::isfinite(ModVecFalloff(-1, 3, flags))) << flags;

    // A move with falloff of radius 0 moves the centre point only.
    ModRecord r = Request(45, {1, 1, 1}, {0, 0, 2}, {0, 0, 0}, {}, {}, {}, {}, 0x200);
    ExpectNear(Apply(&ModVecTranslateFalloff, r, {1, 1, 1}), {1, 1, 3});
    ExpectNear(Apply(&ModVecTranslateFalloff, r, {2, 1, 1}), {2, 1, 1});
}

TEST(Falloff, FalloffMethodsScaleTheirChangeByTheWeight)
{
    const V3 o{0, 0, 0};
    // Each method keeps its radius elsewhere: 45 in vec2.x, 46 in vec1.y beside the factor in
    // vec1.x, 47 in vec4.x, and 48 in geo.radius, since its six vectors have other uses. The
    // weight scales the change, not the factor: size 3 at weight 0.5 is 1 + 0.5 * (3 - 1) = 2.
    // Rotation blends each axis with its column and makes the result unit length, so x half way to
    // y is (0.5, 0.5, 0) before and (0.707, 0.707, 0) after.
    const MapCase cases[] = {
        {"move half way at half the radius", &ModVecTranslateFalloff,
         Request(45, o, {0, 0, 1}, {2, 0, 0}, {}, {}, {}, {}, 0x200), {1, 0, 0}, {1, 0, 0.5}},
        {"move nothing beyond the radius", &ModVecTranslateFalloff,
         Request(45, o, {0, 0, 1}, {2, 0, 0}, {}, {}, {}, {}, 0x200), {3, 0, 0}, {3, 0, 0}},
        {"size 3 acts as 2 at half the radius", &ModVecScaleFalloff,
         Request(46, o, {3, 2, 0}, {}, {}, {}, {}, {}, 0x200), {1, 0, 0}, {2, 0, 0}},
        {"size nothing beyond the radius", &ModVecScaleFalloff,
         Request(46, o, {3, 2, 0}, {}, {}, {}, {}, {}, 0x200), {0, 3, 0}, {0, 3, 0}},
        {"size without a profile acts fully", &ModVecScaleFalloff, Request(46, {1, 0, 0}, {3, 2, 0}), {2, 0, 0},
         {4, 0, 0}},
        {"stretch without a profile acts as method 6", &ModVecMatrixFalloff,
         Request(48, o, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 2, 0}), {1, 1, 1}, {2, 3, 1}},
        {"rotate without a profile turns by the unit columns", &ModVecRotateFalloff,
         Request(47, o, {0, 2, 0}, {-3, 0, 0}, {0, 0, 1}), {1, 1, 0}, {-1, 1, 0}},
        {"rotate at weight 0.5 blends the axes", &ModVecRotateFalloff,
         Request(47, o, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {2, 0, 0}, {}, {}, 0x200), {1, 0, 0},
         {kRoot2Half, kRoot2Half, 0}},
    };
    for (const MapCase &c : cases) {
        SCOPED_TRACE(c.what);
        ExpectNear(Apply(c.map, c.request, c.point), c.expected);
    }
    ModRecord stretch = Request(48, o, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}, {0, 2, 0}, {}, 0x200);
    // Request has no parameter for this field, so it is set afterwards. At distance 2 of 4 the
    // weight is 0.5, the added part of x is halved, and 2 becomes 2 + 2 * 0.5 = 3.
    stretch.geo.radius = 4;
    ExpectNear(Apply(&ModVecMatrixFalloff, stretch, {2, 0, 0}), {3, 0, 0});
}

TEST(Falloff, ABlendThatCancelsOutKeepsTheAxis)
{
    // Columns opposite their axes at half weight, and a zero column at full
    // weight, would have a zero vector made unit length.
    ModRecord r = Request(47, ZeroV3, {-1, 0, 0}, {0, -1, 0}, {0, 0, 0});
    V3 m0, m1, m2;
    // Half of (1, 0, 0) plus half of (-1, 0, 0) is zero, which has no direction to normalise. The
    // blend falls back to the unturned axis instead of producing NaN.
    ModVecBlendMatrix(&m0, &m1, &m2, 0.5, &r);
    ExpectNear(m0, {1, 0, 0});
    ExpectNear(m1, {0, 1, 0});
    // At full weight the axis itself contributes nothing, so the zero third column is left alone
    // and takes the same fallback.
    ModVecBlendMatrix(&m0, &m1, &m2, 1.0, &r);
    ExpectNear(m2, {0, 0, 1});
    r.geo.vec4.x = 2;
    r.flags = 0x200;
    const V3 p = Apply(&ModVecRotateFalloff, r, {1, 2, 3});
    EXPECT_TRUE(Finite(p));
    ModRecord blended = r;
    const ModRecord size = Request(46, ZeroV3, {5, 0, 0});
    // Blends from 1, not from 0: 1 + 0.25 * (5 - 1) = 2. The factor comes from `size`, and the
    // result is written to the first argument.
    BlendScaleFactor(&blended, 0.25, &size);
    EXPECT_DOUBLE_EQ(blended.geo.vec1.x, 2.0);
}

TEST(PointMaps, TwistTurnsAboutTheAxisByItsHeight)
{
    // The angle in vec4.x belongs to height 1 along vec3; at height 0 nothing turns. A positive
    // angle takes x towards -y, so the sign is the reverse of the usual counterclockwise turn seen
    // from above.
    const ModRecord quarter = Request(49, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {kPi / 2, 0, 0});
    ExpectNear(Apply(&ModVecTwist, quarter, {1, 0, 1}), {0, -1, 1});
    ExpectNear(Apply(&ModVecTwist, quarter, {1, 0, 0}), {1, 0, 0});
    // With no angle the centre must cancel out exactly, even though it is not the origin.
    const ModRecord none = Request(49, {3, 2, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0});
    ExpectNear(Apply(&ModVecTwist, none, {4, -5, 6}), {4, -5, 6});
}

TEST(PointMaps, ProjectionMovesAlongTheDirectionIntoThePlane)
{
    // The centre is a point of the plane, vec1 the direction of travel and vec2 the plane's
    // normal.
    const ModRecord down = Request(0, {0, 0, 2}, {0, 0, 1}, {0, 0, 1});
    ExpectNear(Apply(&ModVecProject, down, {1, 2, 5}), {1, 2, 2});
    // The point is 3 above the plane, so it travels -3 times (1, 0, 1) and lands at x = -3. A
    // projection along the normal would have kept x at 0.
    const ModRecord slanted = Request(0, {0, 0, 2}, {1, 0, 1}, {0, 0, 1});
    ExpectNear(Apply(&ModVecProject, slanted, {0, 0, 5}), {-3, 0, 2});
    // A direction lying in the plane never reaches it, and its dot product with the normal, the
    // divisor, is 0. The point is returned as it came.
    const ModRecord parallel = Request(0, {0, 0, 2}, {1, 0, 0}, {0, 0, 1});
    ExpectNear(Apply(&ModVecProject, parallel, {1, 2, 5}), {1, 2, 5});
}

// Field requests: n = vec1, m = vec2, (a, b, s) = vec3.
ModRecord Field(int kind, V3 n, V3 m, double a, double b, double s, uint32_t flags = 0)
{
    // The centre is zero, so the offset d from the centre is the point itself and expected values
    // can be worked out by hand. Flag 0x10 turns on the scaling by b.
    return Request(kind, ZeroV3, n, m, {a, b, s}, {}, {}, {}, flags);
}

TEST(Fields, KindsThirtyToFortyOneDisplaceByTheirProfile)
{
    const V3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    // Four profiles repeat in three groups: s * (1 + cos t) / 2 within half a turn, s * (1 - t *
    // t), s * t * t for positive t, and s * t. Kinds 30 to 33 take t along n and push along m; 34
    // to 37 take t as the distance from the axis along m, divided by a; 38 to 41 take t along n
    // and push away from the axis n. Scaled kind 33 at (2, 3, 0) adds 1 * 2 * 3 / 3 = 2 to y;
    // scaled kind 41 at (3, 4, 2) adds (3, 4) * 2 / 2.
    const MapCase cases[] = {
        {"30 at t = 0 moves s along m", &ModVecField, Field(30, x, y, 0, 0, 2), {0, 0, 0}, {0, 2, 0}},
        {"30 at a quarter turn moves s / 2", &ModVecField, Field(30, x, y, 0, 0, 2), {kPi / 2, 0, 0},
         {kPi / 2, 1, 0}},
        {"30 at t = 4 leaves the point", &ModVecField, Field(30, x, y, 0, 0, 2), {4, 0, 0}, {4, 0, 0}},
        {"30 at t = -4 leaves the point", &ModVecField, Field(30, x, y, 0, 0, 2), {-4, 0, 0}, {-4, 0, 0}},
        {"31 is a parabola", &ModVecField, Field(31, x, y, 0, 0, 2), {0.5, 0, 0}, {0.5, 1.5, 0}},
        {"32 squares the positive side", &ModVecField, Field(32, x, y, 0, 0, 0.5), {2, 0, 0}, {2, 2, 0}},
        {"32 leaves t <= 0", &ModVecField, Field(32, x, y, 0, 0, 0.5), {-1, 7, 0}, {-1, 7, 0}},
        {"33 is a ramp", &ModVecField, Field(33, x, y, 0, 0, 3), {-1, 0, 0}, {-1, -3, 0}},
        {"33 scaled along m by (d . m) / b", &ModVecField, Field(33, x, y, 0, 3, 1, 0x10), {2, 3, 0},
         {2, 5, 0}},
        {"34 measures from the axis in units of a", &ModVecField, Field(34, x, z, 2, 0, 2), {2, 0, 0},
         {2, 0, 1 + std::cos(1.0)}},
        {"34 beyond a half turn leaves the point", &ModVecField, Field(34, x, z, 1, 0, 2), {0, 4, 0},
         {0, 4, 0}},
        {"35 parabola of the axial distance", &ModVecField, Field(35, x, z, 2, 0, 1), {0, 1, 0},
         {0, 1, 0.75}},
        {"36 squares the axial distance", &ModVecField, Field(36, x, z, 1, 0, 1), {0, 2, 0}, {0, 2, 4}},
        {"37 ramp of the axial distance", &ModVecField, Field(37, x, z, 1, 0, 2), {0, 3, 5}, {0, 3, 11}},
        {"38 pushes across n", &ModVecField, Field(38, z, x, 0, 0, 1), {3, 4, 0}, {3.6, 4.8, 0}},
        {"39 parabola across n", &ModVecField, Field(39, z, x, 0, 0, 2), {0, 2, 0.5}, {0, 3.5, 0.5}},
        {"40 leaves t <= 0", &ModVecField, Field(40, z, x, 0, 0, 1), {0, 2, -1}, {0, 2, -1}},
        {"41 scaled by 1 / b, r not made unit", &ModVecField, Field(41, z, x, 0, 2, 1, 0x10), {3, 4, 2},
         {6, 8, 2}},
    };
    for (const MapCase &c : cases) {
        SCOPED_TRACE(c.what);
        ExpectNear(Apply(c.map, c.request, c.point), c.expected);
    }
}

TEST(Fields, BendsFollowTheArcUpToTheLengthAndTheTangentBeyond)
{
    const V3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    // Radius 2, curvature 1/2, arc length pi: a quarter circle.
    const MapCase cases[] = {
        {"42 before the arc starts", &ModVecField, Field(42, x, y, kPi, 2, 0.5), {-1, 0.3, 0}, {-1, 0.3, 0}},
        {"42 an eighth of the circle", &ModVecField, Field(42, x, y, kPi, 2, 0.5), {kPi / 2, 0, 0},
         {2 * kRoot2Half, 2 - 2 * kRoot2Half, 0}},
        {"42 keeps the distance from the inner side", &ModVecField, Field(42, x, y, kPi, 2, 0.5),
         {kPi / 2, 0.5, 1}, {1.5 * kRoot2Half, 2 - 1.5 * kRoot2Half, 1}},
        {"42 at the end of the arc", &ModVecField, Field(42, x, y, kPi, 2, 0.5), {kPi, 0, 0}, {2, 2, 0}},
        {"42 beyond the arc along the tangent", &ModVecField, Field(42, x, y, kPi, 2, 0.5), {kPi + 1, 0, 0},
         {2, 3, 0}},
        {"42 with a curvature below 0.0001", &ModVecField, Field(42, x, y, kPi, 2, 0.00009), {1, 0, 0},
         {1, 0, 0}},
        {"43 about the axis along m", &ModVecField, Field(43, x, z, kPi, 2, 0.5), {kPi / 2, 0, 0},
         {2 * kRoot2Half, 0, 2 - 2 * kRoot2Half}},
        {"43 beyond the arc", &ModVecField, Field(43, x, z, kPi, 2, 0.5), {0, kPi + 1, 0}, {0, 2, 3}},
        {"43 on the axis", &ModVecField, Field(43, x, z, kPi, 2, 0.5), {0, 0, 1}, {0, 0, 1}},
        {"44 outward from the axis along n", &ModVecField, Field(44, z, x, kPi, 2, 0.5), {1, 0, kPi / 2},
         {2 - kRoot2Half, 0, kRoot2Half}},
        {"44 leaves t <= 0", &ModVecField, Field(44, z, x, kPi, 2, 0.5), {1, 0, -1}, {1, 0, -1}},
    };
    for (const MapCase &c : cases) {
        SCOPED_TRACE(c.what);
        ExpectNear(Apply(c.map, c.request, c.point), c.expected);
    }
}

TEST(Fields, AZeroLengthOrScaleLeavesThePointInsteadOfSendingItToInfinity)
{
    const V3 x{1, 0, 0}, z{0, 0, 1};
    // These kinds divide the axial distance by a, which is 0 here. One point lies off the axis,
    // where the quotient would be infinite, and one on it, where it would be 0 / 0.
    for (int kind = 34; kind <= 37; ++kind) {
        SCOPED_TRACE(kind);
        ExpectNear(Apply(&ModVecField, Field(kind, x, z, 0, 0, 1), {1, 0, 0}), {1, 0, 0});
        ExpectNear(Apply(&ModVecField, Field(kind, x, z, 0, 0, 1), {0, 0, 1}), {0, 0, 1});
    }
    // With flag 0x10 the divisor is b, so a zero there needs its own guard in the kinds that
    // scale.
    ExpectNear(Apply(&ModVecField, Field(33, x, z, 0, 0, 1, 0x10), {1, 0, 1}), {1, 0, 1});
    ExpectNear(Apply(&ModVecField, Field(41, z, x, 0, 0, 1, 0x10), {1, 1, 1}), {1, 1, 1});
}

class FieldErrors : public EngineFixture {};

TEST_F(FieldErrors, AnotherMethodCodeIsReportedAndLeavesThePoint)
{
    // The codes next to the handled range 30 to 44 on both sides, and 0.
    for (int code : {29, 45, 0}) {
        // Emptied for each code, otherwise the message from the previous one would satisfy the
        // check.
        CapturedRequests().clear();
        const V3 p = Apply(&ModVecField, Field(code, {1, 0, 0}, {0, 1, 0}, 1, 1, 1), {1, 2, 3});
        ExpectNear(p, {1, 2, 3});
        EXPECT_TRUE(RequestSaid(CatalogueText(2084))) << code;
    }
}

}  // namespace

// The drawn profile: a falloff curve object whose child 0 is the reference
// line and child 1 the profile curve; the weight at q is the profile's point
// at q measured along the reference.
class DrawnProfile : public SceneScript {};

TEST_F(DrawnProfile, TheWeightIsTheProfilesCoordinateAlongTheReference)
{
    // The script runner's output is added to failed checks, since a script error is otherwise
    // visible just as a null or a wrong count.
    ObjectNode *holder = Obj("2 \"falloff\" 0 \"C\" C_LEVEL");
    ASSERT_NE(holder, nullptr) << out;
    // The order of creation matters: the reference has to become child 0 and the profile child 1.
    // The profile climbs to y = 2, but that height plays no part in the weight.
    ASSERT_EQ(Run("0.0 0.0 0.0  2.0 0.0 0.0 2 0 0 255 255 255 255 \"ref\" 0 \"C\" C_LINE DROP "
                  "0.0 0.0 0.0  1.0 2.0 0.0 2 0 0 255 255 255 255 \"profile\" 0 \"C\" C_LINE DROP"),
              1)
        << out;
    // Flag 0x800 reads this shared pointer; while it is null the weight is 1, as the profile table
    // above expects.
    g_vorn->falloffCurve = holder;
    const struct {
        double distance, weight;
    } cases[] = {{0.0, 0.0}, {1.0, 0.25}, {2.0, 0.5}, {6.0, 0.5}};  // q = distance / radius 2, clamped
    // At distance 1, q is 0.5 and the profile's point is (0.5, 1, 0); its 0.5 along a reference of
    // length 2 gives 0.25. Distance 6 would be q = 3, is held at 1, and so gives the end value
    // 0.5.
    for (const auto &c : cases)
        EXPECT_NEAR(ModVecFalloff(2.0, c.distance, 0x800), c.weight, 1e-6) << c.distance;
    // Reset because the pointer is global and a later test with flag 0x800 would otherwise pick up
    // this curve.
    g_vorn->falloffCurve = nullptr;
}
