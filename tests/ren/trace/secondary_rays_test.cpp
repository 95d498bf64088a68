// Reflected, refracted and see-through rays on contexts the set-up builds
// from small scenes of balls: a mirror takes the colour of the ball it
// reflects and sees through a fading one or a hole, a glass ball shows
// what lies behind it and bends the view as a lens of its refraction index
// does, the depth limit and the weights end the bouncing inside a mirror
// ball, a surface inside a solid of the same material is passed through to
// what lies beyond, and a ball between a light and a point keeps the light
// from it. Materials are instances of the Material class laid on the render
// nodes as their layers; the light slot lights every surface in full.
#include "../../model/engine_fixture.h"
#include "../../model/scene_builder.h"
#include "core/class_calls.h"
#include "core/lookup_tables.h"
#include "model/description.h"
#include "model/material_instance.h"
#include "model/message_id.h"
#include "ren/light_record.h"
#include "ren/query_context.h"
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/render_record.h"
#include "ren/trace/light_shading.h"
#include "ren/trace/medium_list.h"
#include "ren/trace/point_rays.h"
#include "ren/trace/trace_shade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <ostream>
#include <vector>

namespace {

int g_shadedHits = 0;

// Every surface is lit in full: out = 255 x 257, the diffuse colour less 1.
void FullLight(RenderContext *, RenderRecord *, SurfaceProperties *, const V3 &, const V3 &, LightSum &frontDiffuse,
               LightSum &, LightSum &frontSpecular, LightSum &)
{
    ++g_shadedHits;
    frontDiffuse = LightSum{{257, 257, 257}};
    frontSpecular = LightSum{};
}

struct RGB {
    int r, g, b;
};
std::ostream &operator<<(std::ostream &os, const RGB &c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Each channel within `tolerance` of the expected one.
::testing::AssertionResult Near(const RGB &got, const RGB &want, int tolerance)
{
    if (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
        std::abs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << got << " is not within " << tolerance << " of " << want;
}

constexpr RGB kSky{0, 0, 200};

// A layer that is a hole everywhere: its evaluation answers a negative
// coverage.
constexpr unsigned kHoleClass = 4002;
intptr_t HoleDispatch(ClassRecord *, void *, uint32_t message, intptr_t)
{
    return message == MSG_EVAL_INSTANCE ? -1 : 0;
}

// The leading fields of a mapping record: the layer's instance, and mapping
// kind 0 (the material needs no coordinates).
struct Mapping {
    MaterialInstance *instance;
    int16_t kind;
};

struct Finish {
    double bril, tran, refr;
};
constexpr Finish kMatte{0, 0, 0};
constexpr Finish kMirror{100, 0, 0};
// Refraction value (refr / 100)^2 = 1 / n^2: an index of 1.5.
constexpr Finish kGlass{100, 100, 100.0 / 1.5};
constexpr Finish kClearAir{100, 100, 100};  // transparent, index 1

class SecondaryRays : public EngineFixture {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(InitLookupTables(), 1); }

    void SetUp() override
    {
        EngineFixture::SetUp();
        root_ = AddNode(nullptr, 2, "root");
        g_shadedHits = 0;
    }
    void TearDown() override
    {
        Clear();
        ObjFree(root_);
        EngineFixture::TearDown();
    }

    // Frees the context, the materials and the balls, for a new scene.
    void Clear()
    {
        for (auto &[material, instance] : materials_) {
            VnSendMsg(material, MSG_FREE_INSTANCE, reinterpret_cast<intptr_t>(instance));
            VnSendMsg(material, MSG_DELETE, 0);
        }
        materials_.clear(), mappings_.clear(), cells_.clear(), finishes_.clear();
        FreeRayContext(context_);
        context_ = nullptr;
        ObjFreeList(root_->child);
        root_->child = nullptr;
        g_shadedHits = 0;
    }

    // A ball of the colour with the finish; balls are numbered in the
    // order they are added.
    void Ball(V3 c, double r, RGB colour, Finish finish = kMatte)
    {
        EllipsoidDsc d = BallDsc(c, r);
        ObjectNode *n = AddNode(root_, TypeId(ObjectType::Ellipsoid), "ball");
        PrimRecord *p = GivePrim(n);
        p->r = static_cast<uint8_t>(colour.r), p->g = static_cast<uint8_t>(colour.g);
        p->b = static_cast<uint8_t>(colour.b);
        ASSERT_EQ(CreateDescription(n, &d), 1);
        finishes_.push_back(finish);
    }

    // The set-up's context of the scene, made ready to trace: medium
    // cells, the light slot, the sky, the depth limit of the reflection
    // depth setting, and each ball's finish as the layer of its node.
    void Build(int reflectionDepth = 4)
    {
        context_ = CreateRayContext(nullptr, root_);
        ASSERT_NE(context_, nullptr);
        RenderContext *c = context_;
        ASSERT_EQ(InitMediumCells(c), 1);
        DefaultSurfaceProperties(&c->defaultSurface);
        c->lightShade = FullLight;
        c->settings.skyColour1[0] = static_cast<uint8_t>(kSky.r);
        c->settings.skyColour1[1] = static_cast<uint8_t>(kSky.g);
        c->settings.skyColour1[2] = static_cast<uint8_t>(kSky.b);
        c->reflectLimit = static_cast<int16_t>(8 * reflectionDepth);
        size_t i = 0;
        for (RenderNode *node = c->tree; node; node = node->next, ++i) {
            ASSERT_LT(i, finishes_.size());
            const Finish &f = finishes_[i];
            if (f.bril == 0 && f.tran == 0)
                continue;
            auto *m = static_cast<Material *>(VnObjCreate(CLASS_MATERIAL, nullptr));
            ASSERT_NE(m, nullptr);
            VnSendMsg(m, MSG_DEFAULTS, 0);
            m->bril = f.bril, m->tran = f.tran, m->refr = f.refr;
            auto *instance = reinterpret_cast<MaterialInstance *>(VnSendMsg(m, MSG_ALLOC_INSTANCE, 0));
            ASSERT_NE(instance, nullptr);
            instance->context = c;
            ASSERT_NE(VnSendMsg(m, MSG_SETUP_INSTANCE, reinterpret_cast<intptr_t>(instance)), 0);
            materials_.push_back({m, instance});
            mappings_.push_back(Mapping{instance, 0});
            cells_.push_back(LayerCell{nullptr, &mappings_.back()});
            node->layers = &cells_.back();
        }
        ASSERT_EQ(i, finishes_.size());
    }

    // What a ray of the primary chain from the origin sees: the nearest
    // surface traced and shaded, or the sky.
    RGB See(V3 origin, V3 direction, MediumCell *eyeMedia = nullptr)
    {
        RenderContext *c = context_;
        const double n = std::sqrt(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z);
        const V3 unit{direction.x / n, direction.y / n, direction.z / n};
        c->ray.direction = unit;
        ColourSum sum{};
        if (RenderRecord *hit = FindNearestHit(c, nullptr, &origin)) {
            TraceShade(c, hit, sum, 1, eyeMedia, 255, c->bestHit->distance);
        } else {
            for (int i = 0; i < 3; ++i)
                sum.c[i] = c->settings.skyColour1[i];
        }
        EXPECT_EQ(c->ray.direction.z, unit.z) << "the trace leaves the ray direction as it came";
        return {static_cast<int>(sum.c[0]), static_cast<int>(sum.c[1]), static_cast<int>(sum.c[2])};
    }

    int FreeCells()
    {
        int n = 0;
        for (MediumCell *c = context_->mediumFree; c; c = c->freeNext)
            ++n;
        return n;
    }

    ObjectNode *root_ = nullptr;
    RenderContext *context_ = nullptr;
    std::vector<Finish> finishes_;
    std::vector<std::pair<Material *, MaterialInstance *>> materials_;
    std::deque<Mapping> mappings_;
    std::deque<LayerCell> cells_;
};

// From (r / sqrt 2, 0, 0) along +z a ball of radius r at (0, 0, 5) is met
// where its normal lies at 45 degrees: the mirror sends the ray along +x.
constexpr double kHalfRoot2 = 0.70710678118654752;

TEST_F(SecondaryRays, AMirrorBallTakesTheColourOfTheBallItReflects)
{
    Ball({0, 0, 5}, 1, {255, 255, 255}, kMirror);
    Ball({5, 0, 5 - kHalfRoot2}, 1, {220, 40, 10});   // where the mirror sends the ray
    Ball({-5, 0, 5 - kHalfRoot2}, 1, {10, 220, 40});  // on the other side
    Build();
    // Mirror bright 254 of 256, a white specular colour: the red ball less
    // about 1 percent.
    EXPECT_TRUE(Near(See({kHalfRoot2, 0, 0}, {0, 0, 1}), {216, 38, 8}, 2));
    EXPECT_TRUE(Near(See({-kHalfRoot2, 0, 0}, {0, 0, 1}), {8, 216, 38}, 2));
    // Head-on the mirror looks back past the eye at the sky.
    EXPECT_TRUE(Near(See({0, 0, 0}, {0, 0, 1}), {0, 0, 197}, 2));
    // The red ball seen directly, for comparison.
    EXPECT_TRUE(Near(See({5, 0, 0}, {0, 0, 1}), {219, 39, 9}, 1));
    EXPECT_EQ(FreeCells(), kMediumCellCount);
}

TEST_F(SecondaryRays, AMirrorBallsReflectionIsTintedByItsColourAndMissesShowTheSky)
{
    Ball({0, 0, 5}, 1, {255, 128, 0}, kMirror);
    Ball({5, 0, 5 - kHalfRoot2}, 1, {200, 200, 200});
    Build();
    // The specular colour (the object's) filters what the mirror shows.
    EXPECT_TRUE(Near(See({kHalfRoot2, 0, 0}, {0, 0, 1}), {196, 98, 0}, 2));
    // Toward -x nothing stands: the sky, tinted.
    EXPECT_TRUE(Near(See({-kHalfRoot2, 0, 0}, {0, 0, 1}), {0, 0, 0}, 1));
}

TEST_F(SecondaryRays, AFadingBallSeenInAMirrorShowsWhatLiesBehindIt)
{
    Ball({0, 0, 5}, 1, {255, 255, 255}, kMirror);
    Ball({5, 0, 5 - kHalfRoot2}, 1, {220, 40, 10});
    Ball({9, 0, 5 - kHalfRoot2}, 1, {10, 220, 40});
    Build();
    RenderNode *red = context_->tree->next;
    // Opaque, the red ball hides the green one.
    EXPECT_TRUE(Near(See({kHalfRoot2, 0, 0}, {0, 0, 1}), {216, 38, 8}, 2));
    // Half faded, the reflected ray goes on through both of its sides:
    // each mixes its own colour half and half with what lies behind it.
    red->fade = 128;
    EXPECT_TRUE(Near(See({kHalfRoot2, 0, 0}, {0, 0, 1}), {163, 83, 15}, 3));
    EXPECT_EQ(FreeCells(), kMediumCellCount);
}

TEST_F(SecondaryRays, AReflectedRayGoesOnThroughAHoleToWhatLiesBehindIt)
{
    ASSERT_NE(ClCreateTags(-1, CLTAG_DISPATCHER, &HoleDispatch, CLTAG_NAME, "hole", CLTAG_ID, kHoleClass, CLTAG_SIZE,
                           sizeof(MaterialInstance), 0),
              nullptr);
    Ball({0, 0, 5}, 1, {255, 255, 255}, kMirror);
    Ball({5, 0, 5 - kHalfRoot2}, 1, {220, 40, 10});
    Ball({9, 0, 5 - kHalfRoot2}, 1, {10, 220, 40});
    Build();
    MaterialInstance hole{};
    hole.node.type = kHoleClass;
    hole.context = context_;
    Mapping mapping{&hole, 0};
    LayerCell cell{nullptr, &mapping};
    context_->tree->next->layers = &cell;
    // The red ball is a hole where the reflected ray meets it, at both of
    // its sides: the mirror shows the green ball behind it.
    EXPECT_TRUE(Near(See({kHalfRoot2, 0, 0}, {0, 0, 1}), {8, 216, 38}, 2));
    EXPECT_EQ(FreeCells(), kMediumCellCount);
}

TEST_F(SecondaryRays, AGlassBallShowsWhatLiesBehindIt)
{
    Ball({0, 0, 5}, 1, {255, 255, 255}, kGlass);
    Ball({0, 0, 10}, 2, {30, 200, 60});
    Build();
    // Through the centre the ray is not bent: the green ball, weakened a
    // little at each of the two surfaces of the glass (254 of 256 goes
    // through, in a white transmission colour).
    EXPECT_TRUE(Near(See({0, 0, 0}, {0, 0, 1}), {27, 193, 57}, 2));
    // Beside the glass the green ball is seen directly.
    EXPECT_TRUE(Near(See({0, 1.5, 0}, {0, 0, 1}), {29, 199, 59}, 1));
    EXPECT_EQ(FreeCells(), kMediumCellCount);
}

TEST_F(SecondaryRays, AGlassBallBendsTheViewAsALensOfItsIndex)
{
    // A ray half a radius off the axis leaves a ball of index 1.5 crossing
    // the axis near z = 6.39 at about 21 degrees: a small ball on the axis
    // beyond the focus is met. Without bending it is missed by far.
    for (bool bends : {true, false}) {
        SCOPED_TRACE(bends ? "index 1.5" : "index 1");
        Clear();
        Ball({0, 0, 5}, 1, {255, 255, 255}, bends ? kGlass : kClearAir);
        Ball({0, 0, 6.9}, 0.25, {220, 40, 10});
        Build();
        const RGB seen = See({0.5, 0, 0}, {0, 0, 1});
        if (bends) {
            EXPECT_GT(seen.r, 150) << seen;
            EXPECT_LT(seen.b, 30) << seen;
        } else {
            EXPECT_LT(seen.r, 20) << seen;
            EXPECT_GT(seen.b, 150) << seen;  // the sky
        }
        EXPECT_EQ(FreeCells(), kMediumCellCount);
    }
}

TEST_F(SecondaryRays, TheDepthLimitAndTheWeightsEndTheBouncingInsideAMirrorBall)
{
    // The eye at the centre of a hollow mirror ball: every reflection goes
    // back through the centre to the opposite wall.
    struct Case {
        int reflectionDepth;
        int shadedHits;
    };
    // Setting n limits the depth to 8 n: the hits at depths 1, 9, ..., up
    // to the first at or past the limit, which takes the sky instead of
    // reflecting. Far above that the weights end it: each bounce keeps
    // 254/256 of the weight until it is no more than 32.
    const Case cases[] = {{1, 2}, {2, 3}, {5, 6}, {4000, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.reflectionDepth);
        Clear();
        Ball({0, 0, 0}, 5, {255, 255, 255}, kMirror);
        Build(c.reflectionDepth);
        const RGB seen = See({0, 0, 0}, {0, 0, 1});
        if (c.shadedHits == 0) {
            EXPECT_GT(g_shadedHits, 50);
            EXPECT_LT(g_shadedHits, 200);
            continue;
        }
        EXPECT_EQ(g_shadedHits, c.shadedHits);
        // What is left at the end is the sky, a little weaker for each
        // bounce (254/256 by the mirror, 255/256 by the white).
        EXPECT_EQ(seen.r, 0);
        EXPECT_LT(seen.b, 200);
        EXPECT_GT(seen.b, 150);
    }
}

TEST_F(SecondaryRays, ASurfaceInsideASolidOfTheSameMaterialIsPassedThroughToWhatLiesBeyond)
{
    // Two glass balls of one material and colour, the small one inside the
    // big one; behind them a blue ball. A ray from inside the big ball
    // crosses the small ball's surfaces without a trace of them.
    Ball({0, 0, 5}, 3, {255, 255, 255}, kClearAir);
    Ball({0, 0, 5}, 1, {255, 255, 255}, kClearAir);
    Ball({0, 0, 12}, 1, {40, 60, 220});
    Build();
    // Both glass balls share one instance, so that the medium lists see one
    // material.
    RenderNode *big = context_->tree, *small = big->next;
    small->layers = big->layers;
    // The eye inside the big ball, near its surface.
    MediumCell *eye = TakeMediumCell(context_);
    ASSERT_NE(eye, nullptr);
    eye->node = big;
    const int before = g_shadedHits;
    const RGB seen = See({0, 0, 2.5}, {0, 0, 1}, eye);
    // Shaded: the far side of the big ball and the blue ball (the small
    // ball's two surfaces are passed through unlit).
    EXPECT_EQ(g_shadedHits - before, 2);
    EXPECT_TRUE(Near(seen, {38, 58, 216}, 2));
    FreeMediumList(context_, eye);
    EXPECT_EQ(FreeCells(), kMediumCellCount);
}

TEST_F(SecondaryRays, ABallBetweenALightAndAPointKeepsTheLightFromIt)
{
    Ball({0, 0, 5}, 1, {200, 200, 200});
    Build();
    context_->settings.renderMode = RENDER_LIGHTS;
    LightRecord light{};
    light.falloff = FALLOFF_NONE;
    light.position = light.samplePosition = {0, 0, 0};
    light.colour[0] = light.colour[1] = light.colour[2] = 300;
    light.sampleCount = 1;
    struct Case {
        V3 point;
        int arrives;
    };
    const Case cases[] = {
        {{0, 0, 10}, 0},   // behind the ball
        {{0, 0, 3}, 1},    // in front of it
        {{0, 3, 10}, 1},   // beside it
        {{0, 0, 4}, 1},    // on its near surface: the hit lies at the light distance
        {{0, 0, 0}, 1},    // at the light itself
    };
    for (const Case &c : cases) {
        LightSum out{{-1, -1, -1}};
        EXPECT_EQ(LightContribution(context_, c.point, &light, out), c.arrives)
            << c.point.x << " " << c.point.y << " " << c.point.z;
        EXPECT_EQ(out.c[0], c.arrives ? 300 : 0);
    }
}

}  // namespace
