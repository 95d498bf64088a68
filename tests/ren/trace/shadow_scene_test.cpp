// Shadows in small scenes of opaque spheres over a ground plane, with the
// light buffers built by the set-up: a sphere between a point and the
// light blocks it, one behind the light or beside the ray does not; the
// sector-map test and the caster-sphere test (the set-up's choice when the
// budget is small) agree at every point of a grid on the ground; linear
// and area lights give part of their light in the penumbra and all or
// none of it outside.
#include "ren/light_record.h"
#include "ren/render_context.h"
#include "ren/render_memory.h"
#include "ren/render_node.h"
#include "ren/render_record.h"
#include "ren/setup/light_buffers.h"
#include "ren/trace/shadow_tests.h"
#include "trace_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

struct Ball {
    V3 centre;
    double radius;
};

// Whether the open segment from the light to the point meets a ball.
bool SegmentMeetsBall(const V3 &from, const V3 &to, const Ball &b)
{
    const V3 d = Sub(to, from);
    const double len = std::sqrt(Dot(d, d));
    const V3 u{d.x / len, d.y / len, d.z / len};
    const V3 v = Sub(b.centre, from);
    const double a = Dot(v, u);
    const double disc = a * a - (Dot(v, v) - b.radius * b.radius);
    if (disc < 0)
        return false;
    const double s = std::sqrt(disc);
    return (a - s > 0 && a - s < len) || (a + s > 0 && a + s < len);
}

enum class Buffers { SectorMaps, CasterSpheres };

// One render context holding the scene's records and light buffers.
class ShadowScene {
public:
    ShadowScene(const std::vector<Ball> &balls, Buffers test) : balls_(balls), test_(test)
    {
        c_ = std::make_unique<RenderContext>();
        ResetRenderPools(c());
        c()->settings.memoryBudget = 100000000;
        c()->settings.renderMode = RENDER_LIGHTS_SHADOWS;
        c()->scratchHit = &c()->hits[0];
        c()->bestHit = &c()->hits[1];
        tail_ = &c()->boundedRecords;
        for (const Ball &b : balls)
            AddBall(b);
        AddGround();
    }
    ~ShadowScene() { FreeRenderPools(c()); }

    RenderContext *c() { return c_.get(); }

    // A light of n consecutive sample records (1 for a single sample).
    LightRecord *AddLight(const std::vector<V3> &samples, uint8_t shadow, uint32_t level)
    {
        const size_t n = samples.size();
        auto *block = PoolNew<LightRecord>(c(), &c()->mainPool, n);
        for (size_t i = 0; i < n; ++i) {
            block[i].samplePosition = samples[i];
            block[i].colour[0] = block[i].colour[1] = block[i].colour[2] = level;
        }
        block->position = samples[n / 2];
        block->sampleCount = static_cast<int16_t>(n);
        block->shadow = shadow;
        block->next = c()->lights;
        c()->lights = block;
        return block;
    }

    // The set-up's light buffers, then what its later steps do to the
    // records: bounding radii squared. The slot gets the test the
    // buffers were built for.
    void Prepare()
    {
        if (test_ == Buffers::CasterSpheres)
            c()->casterCount = 1000000;  // maps for every pair would exceed the budget
        ASSERT_EQ(BuildLightBuffers(c()), 0);
        if (test_ == Buffers::SectorMaps) {
            ASSERT_GE(c()->sectorCount, 8);
            c()->shadowTest = &ShadowTestBuffered;
        } else {
            ASSERT_LT(c()->sectorCount, 8);
            c()->shadowTest = &ShadowTestUnbuffered;
        }
        for (RenderRecord *r = c()->boundedRecords; r; r = r->next)
            r->boundRadius *= r->boundRadius;
    }

    // What the light shading does before it asks: the light, its
    // direction toward the point and the distance.
    int Visible(LightRecord *light, const V3 &point)
    {
        c()->activeLight = light;
        const V3 d = Sub(point, light->position);
        const double len = std::sqrt(Dot(d, d));
        c()->lightDistance = len;
        c()->ray.direction = V3{d.x / len, d.y / len, d.z / len};
        return LightVisibility(c(), point);
    }
    uint32_t Red() const { return c_->lightColour[0]; }

private:
    RenderNode *Node()
    {
        auto *node = PoolNew<RenderNode>(c(), &c()->mainPool);
        node->kind = KindByte(NodeKind::Sphere);
        node->colour[0] = node->colour[1] = node->colour[2] = 200;
        return node;
    }
    void Link(RenderRecord *r)
    {
        *tail_ = r;
        tail_ = &r->next;
    }
    void AddBall(const Ball &b)
    {
        auto *s = NewRecord<SphereRecord>(c(), Node(), 0);
        s->kind = s->memberNumber = RK_SPHERE;
        s->centre = b.centre;
        s->boundRadius = b.radius;
        s->inverseRadius = 1.0 / b.radius;
        s->boundKind = BOUND_SPHERE;
        Link(s);
    }
    void AddGround()
    {
        auto *p = NewRecord<PlaneRecord>(c(), Node(), 0);
        p->kind = p->memberNumber = RK_PLANE;
        p->centre = V3{0, 0, 0};
        p->normal = V3{0, 1, 0};
        p->distance = 0;
        Link(p);
    }

    std::vector<Ball> balls_;
    Buffers test_;
    std::unique_ptr<RenderContext> c_;
    RenderRecord **tail_ = nullptr;
};

const std::vector<Ball> kBalls = {{{0, 3, 0}, 1}, {{4, 2, 1}, 0.5}, {{-3, 4, -2}, 1.5}, {{1, 6, 3}, 0.75}};

class ShadowScenes : public ::testing::TestWithParam<Buffers> {};

// A point seen by a light with several samples, and the bounds of the red
// that reaches it (each sample's share counted in levels).
struct PenumbraCase {
    const char *what;
    V3 point;
    uint32_t low, high;
};

// The light's red at the point lies within the case's bounds, and the
// light is the active one afterwards.
void ExpectLitWithin(ShadowScene &scene, LightRecord *light, const PenumbraCase &c)
{
    const int lit = scene.Visible(light, c.point);
    EXPECT_GE(scene.Red(), c.low);
    EXPECT_LE(scene.Red(), c.high);
    EXPECT_EQ(lit != 0, scene.Red() != 0);
    EXPECT_EQ(scene.c()->activeLight, light);
}

TEST_P(ShadowScenes, SphereBetweenPointAndLightBlocksOthersDoNot)
{
    ShadowScene scene(kBalls, GetParam());
    const V3 lightAt{0.5, 10, 0.25};
    LightRecord *light = scene.AddLight({lightAt}, SHADOW_TESTED, 255);
    scene.Prepare();
    const Ball &ball = kBalls[0];
    const V3 toBall = Sub(ball.centre, lightAt);
    const struct {
        const char *what;
        V3 point;
        bool lit;
    } cases[] = {
        {"on the ground in the sphere's shadow", {ball.centre.x + toBall.x * 0.3 / 0.7, 0, ball.centre.z + toBall.z * 3 / 7.0}, false},
        {"just past the sphere on the line from the light",
         {ball.centre.x + toBall.x * 0.2, ball.centre.y + toBall.y * 0.2, ball.centre.z + toBall.z * 0.2}, false},
        {"between the light and the sphere", {lightAt.x, 5, lightAt.z}, true},
        {"beside the shadow ray on the ground", {ball.centre.x + 2.5, 0, ball.centre.z - 2.5}, true},
        {"above the light, the sphere behind the light", {lightAt.x - toBall.x * 0.5, 13.5, lightAt.z - toBall.z * 0.5}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The case table's geometry agrees with a plain segment test.
        bool meets = false;
        for (const Ball &b : kBalls)
            meets = meets || SegmentMeetsBall(lightAt, c.point, b);
        ASSERT_EQ(!meets, c.lit);
        EXPECT_EQ(scene.Visible(light, c.point) != 0, c.lit);
        if (c.lit) {
            EXPECT_EQ(scene.Red(), 255u);
        }
    }
}

TEST_P(ShadowScenes, LinearLightGivesPartOfItsLightInThePenumbra)
{
    ShadowScene scene(kBalls, GetParam());
    // 16 samples along x over 4 units, 8 levels each: 4 groups of 32.
    std::vector<V3> samples;
    for (int i = 0; i < 16; ++i)
        samples.push_back(V3{-2 + 4.0 * i / 15, 10, 0});
    LightRecord *light = scene.AddLight(samples, SHADOW_LINEAR, 32);
    scene.Prepare();
    const PenumbraCase cases[] = {
        {"far from every shadow", {9, 0, 9}, 128, 128},
        {"the umbra under the first sphere", {0, 0, 0}, 0, 0},
        {"the edge of the first sphere's shadow", {1.55, 0, 0}, 1, 127},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        int meeting = 0;
        for (const V3 &s : samples)
            for (const Ball &b : kBalls)
                if (SegmentMeetsBall(s, c.point, b)) {
                    ++meeting;
                    break;
                }
        if (c.high == 0) {
            ASSERT_EQ(meeting, 16);
        } else if (c.low == 128) {
            ASSERT_EQ(meeting, 0);
        } else {
            ASSERT_TRUE(meeting > 0 && meeting < 16) << meeting;
        }
        ExpectLitWithin(scene, light, c);
    }
}

TEST_P(ShadowScenes, AreaLightGivesPartOfItsLightInThePenumbra)
{
    ShadowScene scene(kBalls, GetParam());
    // 3 x 3 cells over a 3 x 3 square at height 10, cells of four sub-cell
    // centres; 4 levels a sample, so every cell is worth 4.
    std::vector<V3> samples;
    for (int row = 0; row < 3; ++row)
        for (int k = 0; k < 3; ++k)
            for (int s = 0; s < 4; ++s)
                samples.push_back(V3{-1.5 + k + 0.25 + 0.5 * (s & 1), 10, -1.5 + row + 0.25 + 0.5 * (s >> 1)});
    LightRecord *light = scene.AddLight(samples, SHADOW_AREA, 4);
    light->rows = 3;
    light->columns = 3;
    light->rowStride = 12;
    scene.Prepare();
    const PenumbraCase cases[] = {
        {"far from every shadow", {9, 0, -9}, 36, 36},
        {"the umbra under the first sphere", {0, 0, 0}, 0, 0},
        {"the edge of the first sphere's shadow", {1.45, 0, 0}, 1, 35},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        ExpectLitWithin(scene, light, c);
    }
}

INSTANTIATE_TEST_SUITE_P(BothTests, ShadowScenes, ::testing::Values(Buffers::SectorMaps, Buffers::CasterSpheres),
                         [](const auto &info) { return info.param == Buffers::SectorMaps ? "SectorMaps" : "CasterSpheres"; });

TEST(ShadowBudget, SectorMapsAndCasterSpheresAgreeOnEveryPointOfTheGround)
{
    ShadowScene buffered(kBalls, Buffers::SectorMaps), unbuffered(kBalls, Buffers::CasterSpheres);
    const V3 lightAt{-1.25, 9, 2.5};
    LightRecord *a = buffered.AddLight({lightAt}, SHADOW_TESTED, 200);
    LightRecord *b = unbuffered.AddLight({lightAt}, SHADOW_TESTED, 200);
    buffered.Prepare();
    unbuffered.Prepare();
    int shadowed = 0, total = 0;
    for (int i = -40; i <= 40; ++i)
        for (int j = -40; j <= 40; ++j, ++total) {
            const V3 p{i * 0.2, 0, j * 0.2};
            bool meets = false;
            for (const Ball &ball : kBalls)
                meets = meets || SegmentMeetsBall(lightAt, p, ball);
            const int one = buffered.Visible(a, p), two = unbuffered.Visible(b, p);
            ASSERT_EQ(one != 0, two != 0) << p.x << " " << p.z;
            ASSERT_EQ(buffered.Red(), unbuffered.Red()) << p.x << " " << p.z;
            EXPECT_EQ(one == 0, meets) << p.x << " " << p.z;
            shadowed += one == 0;
        }
    EXPECT_GT(shadowed, 20);
    EXPECT_LT(shadowed, total - 20);
}

TEST(ShadowBudget, EmptySlotTakesTheTestOfWhatWasBuilt)
{
    // A render whose set-up did not fill the slot still finds its shadows,
    // with the test that matches the buffers it has.
    for (Buffers buffers : {Buffers::SectorMaps, Buffers::CasterSpheres}) {
        ShadowScene scene(kBalls, buffers);
        const V3 lightAt{0.5, 10, 0.25};
        LightRecord *light = scene.AddLight({lightAt}, SHADOW_TESTED, 255);
        scene.Prepare();
        scene.c()->shadowTest = nullptr;
        EXPECT_EQ(scene.Visible(light, {-0.1, 1.6, -0.05}), 0);  // just past the first sphere
        EXPECT_EQ(scene.Visible(light, {5, 0, -5}), 1);
    }
}

}  // namespace
