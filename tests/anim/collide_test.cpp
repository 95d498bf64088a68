// The collision response's parts: the probe directions, the impulse
// exchange and its split into spin, the spin velocity of a point and back,
// and objects too far apart to be looked at.
#include "anim/gp_collide.h"

#include "anim/gp_helpers.h"
#include "core/tag_list.h"
#include "core/vector_ops.h"
#include "tests/anim/anim_fixture.h"

#include <cmath>
#include <set>
#include <tuple>

namespace {

void ExpectNear(const V3 &got, const V3 &want, const char *what)
{
    EXPECT_NEAR(got.x, want.x, 1e-12) << what;
    EXPECT_NEAR(got.y, want.y, 1e-12) << what;
    EXPECT_NEAR(got.z, want.z, 1e-12) << what;
}

TEST(CollideDirections, TheSamplingLevelGivesTheCountAndEveryDirectionDiffers)
{
    struct Case {
        int level, count;
    } cases[] = {{-1, 14}, {0, 14}, {1, 22}, {2, 26}, {3, 26}};
    for (const Case &c : cases) {
        V3 v{0, 0, 2};
        V3 out[26];
        ASSERT_EQ(CollideDirections(out, &v, c.level), c.count) << c.level;
        std::set<std::tuple<double, double, double>> seen;
        for (int i = 0; i < c.count; ++i) {
            EXPECT_GT(VecLength(&out[i]), 0.0) << i;
            seen.insert({out[i].x, out[i].y, out[i].z});
        }
        EXPECT_EQ(static_cast<int>(seen.size()), c.count);
        ExpectNear(out[0], V3{0, 0, 2}, "first: v");
        ExpectNear(out[5], V3{0, 0, -2}, "sixth: -v");
    }
    // Objects at rest: the fan starts along x, written back.
    V3 rest = ZeroV3, out[26];
    CollideDirections(out, &rest, 0);
    ExpectNear(rest, V3{1, 0, 0}, "zero v");
    ExpectNear(out[0], V3{1, 0, 0}, "first");
}

CollidePartner Partner(double mass, const V3 *centre, double size)
{
    CollidePartner p{};
    p.mass = mass;
    p.centre = centre;
    p.size = size;
    return p;
}

TEST(CollideExchange, HeadOnExchangesFollowMassAndRebound)
{
    const V3 ca{0, 0, 0}, cb{1, 0, 0};
    struct Case {
        const char *what;
        double mA, mB, e, vA, vB, wantA, wantB;
    } cases[] = {
        {"equal masses, e 1: speeds swap", 1, 1, 1, 1, 0, 0, 1},
        {"e 0: both at the mean", 1, 1, 0, 1, 0, 0.5, 0.5},
        {"heavy obstacle at rest", 1e6, 1, 1, 0, -1, -2.0 / (1e6 + 1), 1 - 2 / (1e6 + 1)},
        {"unequal masses, e 0.5", 3, 1, 0.5, 2, -2, 2 - 1.5 * 4 / 4, -2 + 1.5 * 3 * 4 / 4},
    };
    for (const Case &c : cases) {
        CollidePartner a = Partner(c.mA, &ca, 0.5), b = Partner(c.mB, &cb, 0.5);
        b.contact = V3{0.5, 0, 0};
        V3 vA{c.vA, 0, 0}, vB{c.vB, 0, 0}, sA = ZeroV3, sB = ZeroV3;
        CollideExchange(&vA, &vB, &sA, &sB, &a, &b, c.e);
        EXPECT_NEAR(vA.x, c.wantA, 1e-12) << c.what;
        EXPECT_NEAR(vB.x, c.wantB, 1e-12) << c.what;
        // On the line of centres no lever arm can hold spin.
        ExpectNear(sA, ZeroV3, c.what);
        ExpectNear(sB, ZeroV3, c.what);
    }
}

TEST(CollideSplitChange, TheSpinShareFollowsLeverArmMassAndSpinFraction)
{
    const V3 centre{0, 0, 0};
    struct Case {
        const char *what;
        V3 v, s, point;
        double m, mo, size, share;
    } cases[] = {
        // At rest (the mended case): all goes into the velocity.
        {"at rest, head-on", {0, 0, 0}, {0, 0, 0}, {1, 0, 0}, 1, 1, 1, 0.0},
        // Lever arm 1 of size 1 weighs 0.5 by (1 - h); spin fraction 0.5 by h.
        {"lever and spin", {0, 1, 0}, {0, 1, 0}, {0, 1, 0}, 1, 1, 1, 0.5 * 0.5 + 0.5 * 0.5},
        {"moving, no spin, no lever", {1, 0, 0}, {0, 0, 0}, {1, 0, 0}, 1, 3, 1, 0.0},
        {"size 0 and no lever", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 1, 1, 0, 0.0},
    };
    for (const Case &c : cases) {
        V3 s = c.s, change{1, 0, 0};
        CollideSplitChange(&c.v, &s, &change, &centre, &c.point, c.m, c.mo, c.size);
        EXPECT_NEAR(s.x - c.s.x, c.share, 1e-12) << c.what;
        EXPECT_NEAR(change.x, 1 - c.share, 1e-12) << c.what;
        EXPECT_TRUE(std::isfinite(s.x) && std::isfinite(change.x)) << c.what;
    }
}

TEST(CollideSpin, ASpinAndThePointVelocityItGivesTurnIntoEachOther)
{
    const V3 centre{1, 1, 1};
    const V3 spins[] = {{0, 0, 2}, {1, 0, 0}, {0, -3, 0}};
    for (const V3 &spin : spins) {
        const V3 point{2, 1, 1};  // one unit along x from the centre
        V3 u, back;
        CollideSpinVelocity(&u, &point, &centre, &IdentityAxes, &spin);
        CollideSpinFromVelocity(&back, &centre, &point, &u, &IdentityAxes);
        // Spin about x moves no point on the x axis; the others come back.
        ExpectNear(back, V3{0, spin.y, spin.z}, "round trip");
    }
    V3 u;
    const V3 spin{0, 0, 2}, point{2, 1, 1};
    CollideSpinVelocity(&u, &point, &centre, &IdentityAxes, &spin);
    ExpectNear(u, V3{0, 2, 0}, "z spin at +x");
    // The centre itself: no lever, no spin.
    V3 none;
    CollideSpinFromVelocity(&none, &centre, &centre, &u, &IdentityAxes);
    ExpectNear(none, ZeroV3, "no lever");
}

class CollideObjectsTest : public AnimFixture {};

TEST_F(CollideObjectsTest, ObjectsTooFarApartAreNotLookedAt)
{
    ObjectNode *level = AddNode(root, 0, "level");
    ObjectNode *method = AddMethod(level, 21, "m");
    ObjectNode *a = AddShape(level, ObjectType::Offset, "a", PointDsc{{0, 0, 0}});
    ObjectNode *b = AddShape(level, ObjectType::Offset, "b", PointDsc{{2.7, 0, 0}});
    double one = 1.0;
    ASSERT_EQ(TagSet(&a->tags, TagId("FSIZ"), &one), 1);
    ASSERT_EQ(TagSet(&b->tags, TagId("FSIZ"), &one), 1);
    V3 *velocity, *spin;
    ASSERT_EQ(GpMotionTags(&velocity, &spin, a), 1);
    const V3 centre{0, 0, 0}, time{0.5, 0, 0};
    EXPECT_EQ(CollideObjects(a, b, &centre, velocity, 1.0, 100.0, 1.0, 0.25, method, &time), 1);
    // (1 + 1) x 1.3 = 2.6 < 2.7: not even the tags of b were made.
    EXPECT_EQ(TagFind(b->tags, kTagVvel), nullptr);
}

}  // namespace
