// The force methods called on their own: the laws of RADIAL FORCE, fields
// that are missing, and directions of length zero that must not turn into
// NaN velocities.
#include "anim/gp_appliers.h"
#include "anim/gp_context.h"
#include "anim/gp_error.h"
#include "anim/gp_helpers.h"
#include "core/lookup_tables.h"
#include "core/tag_list.h"
#include "tests/anim/anim_fixture.h"

#include <cmath>

namespace {

TEST(RadialForceLaws, EachLawGivesItsPull)
{
    // s, m, d, S, F0, M
    struct Case {
        int law;
        double s, m, d, S, F0, M, want;
    } cases[] = {
        {0, 2, 1, 0, 0, 1, 1, 0.25},  // m / (s^2 + d + S)
        {1, 2, 1, 0, 0, 1, 1, -0.25},
        {0, 1, 2, 1, 2, 3, 0.5, 2.0 / 4 * 1.5},
        {2, 2, 1, 1, 1, 1, 1, 0.25},  // m / (s + d + S)
        {3, 2, 1, 1, 1, 2, 1, -0.5},
        {4, 2, 1, 0, 0.4, 1, 1, std::sin(2 * 0.5) / 2.4},
        {9, 5, 2, 1, 1, 3, 4, 24},  // any other law: m F0 M
        // A zero denominator gives no force rather than an infinity or NaN.
        {0, 0, 1, 0, 0, 1, 1, 0},
        {2, 0, 1, 0, 0, 1, 1, 0},
        {4, 0, 1, 0, 0, 1, 1, 0},
    };
    for (const Case &c : cases) {
        EXPECT_DOUBLE_EQ(GpRadialForce(c.law, c.s, c.m, c.d, c.S, c.F0, c.M), c.want) << "law " << c.law;
    }
}

class Forces : public AnimFixture {
protected:
    void SetUp() override
    {
        AnimFixture::SetUp();
        level = AddNode(root, 0, "level");
        ball = AddShape(level, ObjectType::Offset, "ball", PointDsc{{0, 0, 0}});
    }

    V3 Velocity()
    {
        V3 *v, *s;
        EXPECT_EQ(GpMotionTags(&v, &s, ball), 1);
        return *v;
    }

    ObjectNode *level = nullptr;
    ObjectNode *ball = nullptr;
};

TEST_F(Forces, AMissingFieldStopsTheMethod)
{
    struct Case {
        GpApplier apply;
        int error;  // 0: no message of its own
    } cases[] = {{GpApplyDirectedForce, 2158}, {GpApplyTangentForce, 2158}, {GpApplyRadialForce, 0}};
    for (const Case &c : cases) {
        ObjectNode *bare = AddMethod(level, 16, "bare");  // without children
        gp->flags &= ~GP_STOP;
        V3 prev{0, 0, 0}, now{0.5, 0, 0};
        EXPECT_EQ(c.apply(level, bare, &prev, &now), 0);
        EXPECT_EQ((gp->flags & GP_STOP) != 0, c.error != 0);
        if (c.error) {
            EXPECT_EQ(GpErrorNumber(), c.error);
        }
    }
}

TEST_F(Forces, AnObjectOnTheFieldPointGainsNoNaN)
{
    // The radial direction and the tangent push are zero vectors at the
    // field point itself; both stay zero.
    for (int id : {17, 19}) {
        level = AddNode(root, 0, "field level");
        ball = AddShape(level, ObjectType::Offset, "ball", PointDsc{{0, 0, 0}});
        ObjectNode *method = AddMethod(level, id, "m");
        AddShape(method, ObjectType::Offset, "f", PointDsc{{0, 0, 0}});
        V3 prev{0, 0, 0}, now{0.5, 0, 0};
        GpApplier apply = id == 17 ? GpApplyRadialForce : GpApplyTangentForce;
        EXPECT_EQ(apply(level, method, &prev, &now), 1);
        V3 v = Velocity();
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z)) << id;
        EXPECT_EQ(v.x, 0.0);
    }
}

TEST_F(Forces, NoiseAboutAFieldOfSizeZeroStaysFinite)
{
    // A field of size 0 counts as size 1 rather than dividing the frame by 0.
    ASSERT_EQ(InitLookupTables(), 1);  // the noise reads them, as in the engine
    ObjectNode *method = AddMethod(level, 25, "noise");
    AddShape(method, ObjectType::Offset, "f", PointDsc{{0.3, 0.2, 0.1}});
    V3 prev{0, 0, 0}, now{0.25, 0, 0};
    ASSERT_EQ(GpApplyNoise(level, method, &prev, &now), 1);
    V3 *v, *s;
    ASSERT_EQ(GpMotionTags(&v, &s, ball), 1);
    for (double k : {v->x, v->y, v->z, s->x, s->y, s->z})
        EXPECT_TRUE(std::isfinite(k));
    EXPECT_NE(v->x, 0.0);  // the noise did act
    FreeLookupTables();
}

}  // namespace
