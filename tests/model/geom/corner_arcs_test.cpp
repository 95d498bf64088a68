// Arcs rounding a polygon corner: the fillet of a given radius, shrunk on
// short edges, and the elliptic arc through the edge midpoints.
#include "model/geom/geometry.h"

#include "model/description.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.141592654;

void ExpectNear(const V3 &a, const V3 &b, double tolerance = 1e-9)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// The arc's point at angle a.
V3 On(const EllipseDsc &e, double a)
{
    return {e.centre.x + std::cos(a) * e.axis1.x + std::sin(a) * e.axis2.x,
            e.centre.y + std::cos(a) * e.axis1.y + std::sin(a) * e.axis2.y,
            e.centre.z + std::cos(a) * e.axis1.z + std::sin(a) * e.axis2.z};
}

TEST(CornerFillet, ArcTouchesBothEdgesAtTheTangentLength)
{
    const V3 p0{2, 0, 0}, p1{0, 0, 0}, p2{0, 2, 0};
    EllipseDsc arc{};
    double tangent = 0.0;
    ASSERT_EQ(CornerFillet(&p0, &p1, &p2, &arc, 0.5, &tangent), 1);
    EXPECT_NEAR(tangent, 0.5, 1e-12);
    ExpectNear(arc.centre, {0.5, 0.5, 0});
    EXPECT_NEAR(arc.angle0, 3 * kPi / 2, 1e-6);
    EXPECT_EQ(arc.angle1, 0.0);
    ExpectNear(On(arc, arc.angle1), {0.5, 0, 0});
    ExpectNear(On(arc, arc.angle0), {0, 0.5, 0}, 1e-6);

    // A short first edge shrinks the radius to fit half of it.
    const V3 near{0.4, 0, 0};
    ASSERT_EQ(CornerFillet(&near, &p1, &p2, &arc, 0.5, &tangent), 1);
    EXPECT_NEAR(tangent, 0.2, 1e-12);
    EXPECT_NEAR(std::hypot(arc.axis1.x, arc.axis1.y), 0.2, 1e-12);

    const V3 straight{-2, 0, 0};
    EXPECT_EQ(CornerFillet(&p0, &p1, &straight, &arc, 0.5, &tangent), 0);
    EXPECT_EQ(CornerFillet(&p1, &p1, &p2, &arc, 0.5, &tangent), 0);
}

TEST(CornerEllipseArc, QuarterArcFromMidpointToMidpoint)
{
    const V3 p0{2, 0, 0}, p1{0, 0, 0}, p2{0, 4, 0};
    EllipseDsc arc{};
    ASSERT_EQ(CornerEllipseArc(&p0, &p1, &p2, &arc), 1);
    ExpectNear(On(arc, arc.angle0), {0, 2, 0});
    ExpectNear(On(arc, arc.angle1), {1, 0, 0});
    const V3 line{4, 0, 0};
    EXPECT_EQ(CornerEllipseArc(&p0, &p1, &line, &arc), 0);
}

}  // namespace
