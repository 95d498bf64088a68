// Vectors and frames: the argument order and result conventions, the
// degenerate cases, and identities that tie operations to one another.
#include "core/vector_ops.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;

// The tolerance is absolute and applies to each component on its own, so the default suits
// components of about 1; much larger vectors need a wider eps passed in.
void ExpectNear(const V3 &got, const V3 &want, double eps = 1e-12)
{
    EXPECT_NEAR(got.x, want.x, eps);
    EXPECT_NEAR(got.y, want.y, eps);
    EXPECT_NEAR(got.z, want.z, eps);
}

// Compares doubles with ==, so a zero of either sign matches 0 while a NaN fails. Negating {0, 0,
// 1} gives {-0, -0, -1}, which still passes as {0, 0, -1}.
void ExpectExact(const V3 &got, const V3 &want)
{
    EXPECT_EQ(got.x, want.x);
    EXPECT_EQ(got.y, want.y);
    EXPECT_EQ(got.z, want.z);
}

TEST(Vectors, TheSharedConstants)
{
    ExpectExact(ZeroV3, {0, 0, 0});
    ExpectExact(IdentityAxes.x, {1, 0, 0});
    ExpectExact(IdentityAxes.y, {0, 1, 0});
    ExpectExact(IdentityAxes.z, {0, 0, 1});
}

TEST(Vectors, ResultsGoToTheFirstArgumentAndCallsNest)
{
    const V3 a{1, 1, 1}, b{4, 5, 6};
    V3 out{};
    // Subtraction takes the second argument from the third, so x is 4 - 1 = 3. The returned
    // address is that of out, which is what lets calls nest.
    EXPECT_EQ(VecSub(&out, &a, &b), &out);
    ExpectExact(out, {3, 4, 5});  // from a to b
    V3 t{};
    // The inner call puts 2 * a = {2, 2, 2} into t and hands &t on as an operand of the sum, so x
    // is 2 + 4 = 6.
    ExpectExact(*VecAdd(&out, VecScale(&t, 2, &a), &b), {6, 7, 8});
    // The scalar divisor comes before the vector: 5 / 2 = 2.5.
    ExpectExact(*VecDiv(&out, 2, &b), {2, 2.5, 3});
    ExpectExact(*VecNegateTo(&out, &b), {-4, -5, -6});
    ExpectExact(*VecMulElem(&out, &a, &b), {4, 5, 6});
    ExpectExact(*VecMidpoint(&out, &a, &b), {2.5, 3, 3.5});
    ExpectExact(*VecCross(&out, &IdentityAxes.x, &IdentityAxes.y), {0, 0, 1});
    ExpectExact(*VecSet(&out, 7, 8, 9), {7, 8, 9});

    // The result may be one of the inputs.
    V3 v{1, 2, 3};
    const V3 w{4, 5, 6};
    // The old x must stay readable until y and z are worked out. Stored too early, x = -3 would
    // enter y as 3 * 4 - (-3) * 6 = 30 instead of 6.
    VecCross(&v, &v, &w);
    ExpectExact(v, {2 * 6 - 3 * 5, 3 * 4 - 1 * 6, 1 * 5 - 2 * 4});
    v = {1, 1, 1};
    VecSub(&v, &v, &w);
    ExpectExact(v, {3, 4, 5});
}

TEST(Vectors, InPlaceForms)
{
    V3 v{1, 2, 3};
    const V3 w{4, 5, 6};
    // v carries over from one call to the next, so the order matters: {1, 2, 3} becomes {5, 7, 9}
    // and goes back before the reversed form is tried.
    ExpectExact(*VecAddTo(&v, &w), {5, 7, 9});
    ExpectExact(*VecSubFrom(&v, &w), {1, 2, 3});
    // The reversed form leaves w - v in v, 4 - 1 = 3, where VecSubFrom leaves v - w.
    ExpectExact(*VecSubRev(&v, &w), {3, 3, 3});
    ExpectExact(*VecScaleBy(&v, 2), {6, 6, 6});
    ExpectExact(*VecDivBy(&v, 3), {2, 2, 2});
    ExpectExact(*VecMulElemBy(&v, &w), {8, 10, 12});
    ExpectExact(*VecNegate(&v), {-8, -10, -12});
    V3 a{1, 0, 0}, b{0, 1, 0};
    VecSwap(&a, &b);
    ExpectExact(a, {0, 1, 0});
    ExpectExact(b, {1, 0, 0});

    V3 n{0, 0, 1};
    ExpectExact(*VecFaceForward(&n, &IdentityAxes.x), {0, 0, 1});  // n . v = 0 keeps n
    const V3 down{0, 0, -1};
    // n . down = -1 is negative, so n flips to the side of down. It has to be reset before the
    // opposite rule is tried.
    ExpectExact(*VecFaceForward(&n, &down), {0, 0, -1});
    n = {0, 0, 1};
    ExpectExact(*VecFaceAgainst(&n, &IdentityAxes.x), {0, 0, 1});
    // n . z = 1 is positive, and for this function that is the sign that flips n.
    ExpectExact(*VecFaceAgainst(&n, &IdentityAxes.z), {0, 0, -1});
}

TEST(Vectors, ElementDivisionTurnsZeroDivisorsIntoOne)
{
    V3 a{0, 2, 4};
    const V3 b{3, 4, 8};
    V3 out{};
    // The divisors come first, as in VecDiv: 3 / 1, 4 / 2, 8 / 4. The 0 is replaced in a itself,
    // so the caller's divisor vector changes and cannot be const.
    ExpectExact(*VecDivElem(&out, &a, &b), {3, 2, 2});
    ExpectExact(a, {1, 2, 4});
}

struct NormalizeCase {
    V3 in;
    V3 unit;        // after VecNormalize
    V3 keptZero;    // after VecNormalizeKeepZero
    double length;
};

TEST(Vectors, NormalizeReturnsTheFormerLength)
{
    const NormalizeCase cases[] = {
        {{0, 5, 0}, {0, 1, 0}, {0, 1, 0}, 5},
        {{3, 0, -4}, {0.6, 0, -0.8}, {0.6, 0, -0.8}, 5},
        {{0, 0, 0}, {1, 0, 0}, {0, 0, 0}, 0},
        {{0, 1e-200, 0}, {1, 1e-200, 0}, {0, 1e-200, 0}, 0},  // the square underflows: too short
    };
    for (const NormalizeCase &c : cases) {
        // Both functions work in place, so each gets its own copy. Their results differ in the
        // cases whose length comes out as 0: one sets x to 1, the other leaves the vector alone.
        V3 v = c.in, k = c.in;
        EXPECT_DOUBLE_EQ(VecNormalize(&v), c.length);
        ExpectNear(v, c.unit);
        EXPECT_DOUBLE_EQ(VecNormalizeKeepZero(&k), c.length);
        ExpectNear(k, c.keptZero);
    }
}

TEST(Vectors, Scalars)
{
    const V3 a{1, 2, 2}, b{4, 6, 2};
    EXPECT_EQ(VecDot(&a, &b), 20);
    EXPECT_EQ(VecLength(&a), 3);
    EXPECT_EQ(VecLengthSq(&a), 9);
    EXPECT_EQ(PointDistance(&a, &b), 5);
    const V3 pts[] = {{1, 2, 2}, {4, 6, 2}, {1, 2, 0}};
    // The distances from a to the three points are 0, 5 and 2.
    EXPECT_EQ(PointMaxDistance(&a, pts, 3), 5);
    const V3 c{-2, 0, 0}, d{3, 0, 0};
    EXPECT_EQ(VecAbsCos(&c, &d), 1);
    // A zero vector has no direction; the answer is 0 and not the NaN that 0 / 0 would give.
    EXPECT_EQ(VecAbsCos(&ZeroV3, &d), 0);
    EXPECT_EQ(VecEqual(&a, &pts[0]), 1);
    // The next double above 2 already counts as different: VecEqual allows no tolerance.
    const V3 near{1, 2, std::nextafter(2.0, 3.0)};
    EXPECT_EQ(VecEqual(&a, &near), 0);
    V3 out{};
    ExpectExact(*VecCentroid(&out, 3, pts), {2, 10.0 / 3, 4.0 / 3});
    V3 z{5, 5, 5};
    ExpectExact(*VecCrossUnit(&z, &c, &d), {0, 0, 0});  // a zero cross product is left as it is
    // The expected value is a x b = {-8, 6, -2} divided by its length, which ties VecCrossUnit to
    // VecCross, VecLength and VecDivBy.
    ExpectNear(*VecCrossUnit(&z, &a, &b), [&] {
        V3 r;
        VecCross(&r, &a, &b);
        return *VecDivBy(&r, VecLength(&r));
    }());
}

TEST(Vectors, LocalCoordinatesRoundTripInAnOrthonormalFrame)
{
    // Rotating the identity keeps the axes at unit length and at right angles. The round trip
    // depends on that: adding up dot products along the axes restores p only in such a frame.
    Axes axes = IdentityAxes;
    const V3 turn{0.3, -1.1, 2.0};
    AxesRotate(&axes, &turn);
    const V3 p{1.5, -2, 7};
    V3 local{}, back{};
    VecToLocal(&local, &p, &axes);
    EXPECT_NEAR(local.x, VecDot(&p, &axes.x), 1e-15);
    VecFromLocal(&back, &local, &axes);
    ExpectNear(back, p, 1e-12);
}

TEST(Vectors, ProjectionsAndPlanes)
{
    const V3 n{0, 0, 1}, v{1, 2, 3}, q{0, 0, 1};
    V3 out{};
    ExpectExact(*VecProject(&out, &n, &v), {0, 0, 3});
    ExpectExact(*VecReject(&out, &v, &n), {1, 2, 0});
    const V3 longN{0, 0, 10};
    // The direction has length 10, which must not affect the result. Used as if it were a unit
    // vector, it would make z 3 - 30 * 10 = -297.
    ExpectExact(*VecRejectDir(&out, &v, &longN), {1, 2, 0});
    ExpectExact(*PointToPlane(&out, &v, &q, &n), {1, 2, 1});
    // v lies 2 above the plane z = 1, so its image lies 2 below it, at 3 - 2 * 2 = -1.
    ExpectExact(*VecMirrorInPlane(&out, &v, &q, &n), {1, 2, -1});
    V3 twice{};
    VecMirrorInPlane(&twice, &out, &q, &n);
    ExpectExact(twice, v);

    const V3 a{1, 1, 5}, down{0, 0, -2};
    // The height along the line is 5 - 2t, which reaches 1 at t = 2; the direction need not have
    // unit length.
    EXPECT_EQ(LinePlaneIntersect(&out, &a, &down, &q, &n), 1);
    ExpectExact(out, {1, 1, 1});
    V3 untouched{9, 9, 9};
    const V3 along{1, 0, 0};
    // along . n = 0, so there is no single crossing. The answer is 0 and the output keeps its 9s,
    // so a caller has to test the result before using the point.
    EXPECT_EQ(LinePlaneIntersect(&untouched, &a, &along, &q, &n), 0);
    ExpectExact(untouched, {9, 9, 9});

    const V3 t0{0, 0, 0}, t1{2, 0, 0}, t2{0, 3, 0};
    ExpectExact(*TriangleNormal(&out, &t0, &t1, &t2), {0, 0, 1});
    ExpectExact(*TriangleNormal(&out, &t0, &t1, &t1), {1, 0, 0});  // a degenerate triangle normalises as zero
}

TEST(Vectors, PolygonNormalTakesTheFirstFanTriangleThatIsLargeEnough)
{
    // The 7s show whether the output was written: points on one line and fewer than three points
    // both leave it as it was.
    V3 out{7, 7, 7};
    const V3 square[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    ExpectExact(*PolygonNormal(&out, square, 4), {0, 0, 1});
    out = {7, 7, 7};
    const V3 line[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    ExpectExact(*PolygonNormal(&out, line, 3), {7, 7, 7});
    ExpectExact(*PolygonNormal(&out, square, 2), {7, 7, 7});

    // Fan triangles of twice the areas 0.005, 0.0089, 0.128, then one that
    // would point the other way.
    const V3 fan[] = {{0, 0, 0}, {0.1, 0, 0}, {0.1, 0.05, 0}, {0.1, 0.05, 0.08}, {0, 1, 0}, {1, 0, 0}};
    // Four points make two triangles, and neither cross product reaches 0.01. The longer one wins:
    // {0.1, 0.05, 0} x {0.1, 0.05, 0.08} = {0.004, -0.008, 0}.
    PolygonNormal(&out, fan, 4);
    ExpectNear(out, {0.004 / std::sqrt(0.00008), -0.008 / std::sqrt(0.00008), 0}, 1e-9);  // the longest so far
    PolygonNormal(&out, fan, 6);
    // The third cross product is {-0.08, 0, 0.1}. The fourth, {0, 0, -1}, is longer still, so a
    // search for the longest of all would give a different normal.
    const double l = std::sqrt(0.08 * 0.08 + 0.1 * 0.1);
    ExpectNear(out, {-0.08 / l, 0, 0.1 / l}, 1e-9);  // stops after the first above 0.01
}

TEST(Vectors, AnglesInAPlaneRunOverTheEnginesFullTurn)
{
    const V3 &x = IdentityAxes.x, &y = IdentityAxes.y;
    const V3 down{0, -1, 0};
    // acos gives only 0 to half a turn. Because down points away from y, the angle is taken from
    // the full turn: 6.283185308 - 1.570796327, about 4.712388981.
    EXPECT_DOUBLE_EQ(VecAngleInPlane(&down, &x, &y), 6.283185308 - std::acos(0.0));
    EXPECT_EQ(VecAngleInPlane(&x, &x, &y), 0);
    const V3 longU{1.0000000001, 0, 0};
    EXPECT_EQ(VecAngleInPlane(&x, &longU, &y), 0) << "a dot product above 1 is taken as 1";
    const V3 back{-3, 0, 0};
    EXPECT_DOUBLE_EQ(VecAngleInPlane(&back, &x, &y), std::acos(-1.0));
    // diag . x is 1, whose acos would be 0; pi / 4 comes out only after the length of diag, the
    // root of 2, is divided out.
    const V3 diag{1, 1, 0};
    EXPECT_DOUBLE_EQ(VecAngleInPlane(&diag, &x, &y), kPi / 4);
    V3 out{};
    VecRotateInPlane(&out, &x, &y, kPi / 2);
    ExpectNear(out, {0, 1, 0});
}

TEST(Vectors, JointAnglesGiveTheirDirectionBack)
{
    Axes turned = IdentityAxes;
    const V3 turn{0.4, 0.9, -0.2};
    AxesRotate(&turned, &turn);
    const Axes frames[] = {IdentityAxes, turned};
    const V3 directions[] = {{1, 0, 0}, {0.3, 0.4, 0.866}, {-0.6, -0.64, -0.48}, {0, -1, 0}, {0.1, 0.2, -0.97}};
    for (const Axes &axes : frames) {
        // The origin {5, 5, 5} must not shift the angles: the direction is measured from the point
        // passed separately, here ZeroV3.
        const CoordFrame frame{axes, {5, 5, 5}};
        for (V3 d : directions) {
            // JointFromAngles gives back a unit direction, so the input must have unit length for
            // the two to compare equal.
            VecNormalize(&d);
            double a = 0, b = 0;
            JointAngles(&a, &b, &d, &ZeroV3, &frame);
            EXPECT_GE(a, 0);
            EXPECT_LE(a, kFullTurn);
            V3 back{};
            JointFromAngles(&back, a, b, &ZeroV3, &axes);
            ExpectNear(back, d, 1e-9);
        }
    }
    const CoordFrame identity{IdentityAxes, ZeroV3};
    double a = 0, b = 0;
    const V3 up{0, 0, 1};
    JointAngles(&a, &b, &up, &ZeroV3, &identity);
    // Only b is checked: straight up, any a describes the same direction.
    EXPECT_NEAR(b, kPi / 2, 1e-12);
    V3 moved{};
    JointFromAngles(&moved, kPi / 2, 0, &up, &IdentityAxes);
    ExpectNear(moved, {0, 1, 1});  // the point is added
}

TEST(Axes, RotationTurnsAboutXThenYThenZ)
{
    Axes axes = IdentityAxes;
    const V3 aboutZ{0, 0, kPi / 2};
    AxesRotate(&axes, &aboutZ);
    ExpectNear(axes.x, {0, 1, 0});
    ExpectNear(axes.y, {-1, 0, 0});
    ExpectNear(axes.z, {0, 0, 1});
    axes = IdentityAxes;
    const V3 aboutX{kPi / 2, 0, 0};
    AxesRotate(&axes, &aboutX);
    ExpectNear(axes.y, {0, 0, 1});
    ExpectNear(axes.z, {0, -1, 0});
}

TEST(Axes, TheAnglesBetweenTwoFramesAreTheRotationFromOneToTheOther)
{
    const V3 turns[] = {{0.3, 0, 0}, {0, 0.5, 0}, {0, 0, 1.2}, {0.3, -0.4, 0.7}, {1.0, 0.2, -0.3}};
    for (const V3 &turn : turns) {
        Axes b = IdentityAxes;
        AxesRotate(&b, &turn);
        V3 angles{};
        // The frames are compared and not the angles, since different angles can give the same
        // rotation, such as -0.4 and a full turn less 0.4.
        AxesAnglesBetween(&angles, &IdentityAxes, &b);
        Axes again = IdentityAxes;
        AxesRotate(&again, &angles);
        // Angles past a half turn come from the engine's full turn, which is
        // 2 pi to within 5e-10.
        ExpectNear(again.x, b.x, 1e-8);
        ExpectNear(again.y, b.y, 1e-8);
        ExpectNear(again.z, b.z, 1e-8);
    }
}

TEST(Axes, ScaleAndShearKeepWhatTheyShould)
{
    Axes axes = {{2, 0, 0}, {0, 3, 0}, {0, 0, 4}};
    const V3 none{0, 0, 0};
    AxesShear(&axes, &none);
    ExpectNear(axes.x, {2, 0, 0});
    ExpectNear(axes.y, {0, 3, 0});
    ExpectNear(axes.z, {0, 0, 4});

    axes = IdentityAxes;
    const V3 quarter{kPi / 4, 0, 0};
    // y leans towards x by pi / 4 and keeps its length: sin and cos of that angle are both the
    // root of 0.5.
    AxesShear(&axes, &quarter);
    ExpectNear(axes.x, {1, 0, 0});
    ExpectNear(axes.y, {std::sqrt(0.5), std::sqrt(0.5), 0});
    ExpectNear(axes.z, {0, 0, 1});

    axes = {{2, 0, 0}, {0, 3, 0}, {0, 0, 4}};
    const V3 shear{0.2, 0.3, -0.1};
    AxesShear(&axes, &shear);
    EXPECT_NEAR(VecLength(&axes.y), 3, 1e-12);
    EXPECT_NEAR(VecLength(&axes.z), 4, 1e-12);
    V3 angles{};
    // The axes have lengths 2, 3 and 4, yet the angle comes back as 0.2, so the lengths do not
    // enter into it.
    AxesShearAngles(&angles, &IdentityAxes, &axes);
    EXPECT_NEAR(angles.x, 0.2, 1e-12) << "y leans towards x by the first angle";

    const V3 factors{2, -1, 0.5};
    axes = IdentityAxes;
    AxesScale(&axes, &factors);
    ExpectExact(axes.y, {0, -1, 0});
    ExpectExact(axes.z, {0, 0, 0.5});
}

TEST(Axes, ShearAnglesOfParallelAxesAreNotNan)
{
    const Axes same = {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    V3 angles{};
    AxesShearAngles(&angles, &IdentityAxes, &same);
    // The tolerance is wide because inverse sine and cosine are steep near 1: a rounding error of
    // 1e-16 there moves the angle by about 1e-8.
    EXPECT_NEAR(angles.x, kPi / 2, 1e-6);
    EXPECT_FALSE(std::isnan(angles.y));
}

TEST(Axes, SignedLengthsShowAMirroredSet)
{
    Axes axes = IdentityAxes;
    axes.z = {0, 0, -2};
    V3 out{};
    ExpectExact(*AxesSignedLengths(&out, &IdentityAxes, &axes), {1, 1, -2});
    // This is a quarter turn about z with stretched axes. x cross y still points along z, so the
    // -2 in y is no mirroring and the lengths are all positive.
    axes = {{0, 3, 0}, {-2, 0, 0}, {0, 0, 5}};
    ExpectExact(*AxesSignedLengths(&out, &IdentityAxes, &axes), {3, 2, 5});
}

}  // namespace
