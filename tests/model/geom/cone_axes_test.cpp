// Shared preparation geometry: principal axes from conjugate half-diameters,
// the equal-length tolerance, the true axis of right and oblique cones and
// the corners of a cone's base.
#include "model/geom/cone_axes.h"

#include "model/description.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The tests compare computed axes with values found another way: by sweeping round an ellipse or a
// cone's rim in small steps, or from cones simple enough to work out by hand. PrincipalAxes is
// checked on its own, then ConeAxes for a right and an oblique cone. The axes ConeAxes returns are
// in turn the input for ConeBaseCorners.
constexpr double kPi = 3.14159265358979323846;

double Length(const V3 &v)
{
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

double Dot(const V3 &a, const V3 &b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

void ExpectNear(const V3 &a, const V3 &b, double tolerance = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(PrincipalAxes, ConjugateDiametersGiveTheLongestAndShortestRadius)
{
    struct Case {
        V3 u, v;
    } cases[] = {{{2, 0, 0}, {1, 1, 0}}, {{1, 0, 0}, {-0.5, 2, 0}}, {{0, 3, 1}, {0, -1, 2}}, {{1, 1, 1}, {1, 0, -2}}};
    for (const Case &c : cases) {
        V3 major, minor;
        PrincipalAxes(&major, &minor, &c.u, &c.v);
        double longest = 0.0, shortest = 1e300;
        // Half a turn is enough, because the point at t + pi is the negative of the one at t and
        // has the same length.
        for (int k = 0; k < 20000; ++k) {
            const double t = kPi * k / 20000.0;
            const V3 p{std::cos(t) * c.u.x + std::sin(t) * c.v.x, std::cos(t) * c.u.y + std::sin(t) * c.v.y,
                       std::cos(t) * c.u.z + std::sin(t) * c.v.z};
            longest = std::fmax(longest, Length(p));
            shortest = std::fmin(shortest, Length(p));
        }
        EXPECT_NEAR(Length(major), longest, 1e-4 * longest);
        EXPECT_NEAR(Length(minor), shortest, 1e-4 * longest);
        EXPECT_NEAR(Dot(major, minor), 0.0, 1e-9);
    }
    // Perpendicular inputs are already principal: the longer is the major.
    const V3 u{0, 1, 0}, v{0, 0, 3};
    V3 major, minor;
    // The shorter vector is passed first, so the function has to exchange the two.
    PrincipalAxes(&major, &minor, &u, &v);
    ExpectNear(major, v);
    ExpectNear(minor, u);
}

// The cases place the limit between a relative difference of 1e-4, which still counts as equal
// (1000 and 1000.1), and 1e-3, which does not. There is no absolute allowance: a length of 1e-10
// differs from zero, while two zero vectors are equal.
TEST(VecSameLength, RelativeToleranceAndZeroVectors)
{
    struct Case {
        V3 a, b;
        bool same;
    } cases[] = {{{0, 0, 0}, {0, 0, 0}, true},
                 {{1, 0, 0}, {0, 1.00001, 0}, true},
                 {{1, 0, 0}, {0, 1.001, 0}, false},
                 {{0, 0, 0}, {1e-10, 0, 0}, false},
                 {{1000, 0, 0}, {0, 0, 1000.1}, true}};
    for (const Case &c : cases)
        EXPECT_EQ(VecSameLength(&c.a, &c.b), c.same);
}

TEST(ConeAxes, ARightConeKeepsItsAxesAndPointsTowardTheBase)
{
    ConeDsc cone{};
    cone.apex = {0, 0, 0};
    cone.axis1 = {1, 0, 0};
    cone.axis2 = {0, 2, 0};
    // The stored axis points away from the base, which lies at z = 3, so the result has to be
    // turned round. It keeps its length of 3 here.
    cone.axis = {0, 0, -3};
    cone.base = {0, 0, 3};
    cone.baseU = {1, 0, 0};
    cone.baseV = {0, 1, 0};
    V3 major, minor, axis;
    ConeAxes(&cone, &major, &minor, &axis);
    ExpectNear(major, {0, 2, 0});
    ExpectNear(minor, {1, 0, 0});
    ExpectNear(axis, {0, 0, 3});  // turned from the apex toward the base

    V3 corners[5];
    const V3 normal{0, 0, -1};
    // Corner 0 is the apex. The others are apex + axis plus or minus major and minor, going round
    // the base: the first is (0, 0, 3) + (0, 2, 0) + (1, 0, 0) = (1, 2, 3).
    ConeBaseCorners(corners, &cone, &major, &minor, &axis, &normal);
    ExpectNear(corners[0], cone.apex);
    ExpectNear(corners[1], {1, 2, 3});
    ExpectNear(corners[2], {-1, 2, 3});
    ExpectNear(corners[3], {-1, -2, 3});
    ExpectNear(corners[4], {1, -2, 3});
}

TEST(ConeAxes, AnObliqueConeGetsItsTrueAxis)
{
    // Circular cross-sections in planes z = const, sheared along x.
    ConeDsc cone{};
    cone.apex = {0, 0, 0};
    cone.axis1 = {1, 0, 0};
    cone.axis2 = {0, 1, 0};
    cone.axis = {1, 0, 2};
    cone.base = {1, 0, 2};
    cone.baseU = {1, 0, 0};
    cone.baseV = {0, 1, 0};
    V3 major, minor, axis;
    ConeAxes(&cone, &major, &minor, &axis);
    // An oblique cone gets an axis of length 1, so the half-axes are radii at distance 1 from the
    // apex, which makes them tangents of the opening angles.
    EXPECT_NEAR(Length(axis), 1.0, 1e-12);
    EXPECT_NEAR(Dot(major, axis), 0.0, 1e-9);
    EXPECT_NEAR(Dot(minor, axis), 0.0, 1e-9);
    EXPECT_NEAR(Dot(major, minor), 0.0, 1e-9);
    // The widest and narrowest rim directions make the angles whose
    // tangents are the two half-axis lengths.
    double widest = 1.0, narrowest = -1.0;
    for (int k = 0; k < 3600; ++k) {
        const double t = 2.0 * kPi * k / 3600.0;
        // The direction from the apex to a point on the base rim. At t = 0 it is (2, 0, 2) and at
        // t = pi it is (0, 0, 2), 45 degrees apart; the true axis halves that angle, so the minor
        // half-axis is tan 22.5° = 0.414.
        V3 d{std::cos(t) + 1.0, std::sin(t), 2.0};
        const double c = Dot(d, axis) / Length(d);
        // These variables hold cosines, so the widest angle is the smallest value and the
        // narrowest the largest.
        widest = std::fmin(widest, c);
        narrowest = std::fmax(narrowest, c);
    }
    EXPECT_NEAR(std::atan(Length(major)), std::acos(widest), 2e-3);
    EXPECT_NEAR(std::atan(Length(minor)), std::acos(narrowest), 2e-3);
    EXPECT_GT(Dot(axis, cone.base), 0.0);
}

}  // namespace
