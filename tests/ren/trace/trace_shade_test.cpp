// Trace and shade on hand-made contexts: a sphere hit seen head-on, a fake
// light slot, and surface properties as the layer blending delivers them.
// Covers the light mix and its sums, fade levels and see-through, mirrors,
// refraction weights and total internal reflection, the depth limit, holes,
// objects showing the background, the pixel record of the first sample,
// media along the path (dense ones included), surfaces passed through
// inside a dominant medium, the miss colours and the object value.
#include "../setup/pool_context_fixture.h"

#include "core/lookup_tables.h"
#include "model/description.h"
#include "model/material_instance.h"
#include "platform/vorn/vorn.h"
#include "ren/render_context.h"
#include "ren/render_memory.h"
#include "ren/render_node.h"
#include "ren/render_record.h"
#include "ren/setup/inside_test.h"
#include "ren/trace/medium_list.h"
#include "ren/trace/pixel_sampler.h"
#include "ren/trace/trace_shade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <vector>

namespace {

// What the fake light slot hands out and what it was given.
struct FakeLight {
    LightSum front{}, specular{};
    V3 leaveDirection{};  // the ray direction the slot leaves behind
    int calls = 0;
    // Directions from the latest call only; an earlier call's values are overwritten.
    V3 mirror{}, transmitted{};
} g_light;

// The fake medium light: where each sample was taken, and a fixed light.
struct FakeMediumLight {
    std::vector<V3> points;
    LightSum add{};
} g_mediumLight;

void FakeMediumLightSlot(RenderContext *context, SurfaceProperties *, const V3 &, LightSum &sum)
{
    // The hit point is read at the moment of the call, so the list shows where the trace had moved
    // it for each sample.
    g_mediumLight.points.push_back(context->bestHit->point);
    // Adds to the sum instead of setting it, so several samples pile up and a test can tell
    // whether the trace divides by their number.
    for (int i = 0; i < 3; ++i)
        sum.c[i] += g_mediumLight.add.c[i];
    // Shadow tests leave their own shading state; the trace must not care.
    context->shadingNode = nullptr;
    context->ray.direction = {1, 0, 0};
}

// Stands in for the light computation: it notes the two directions, hands out the fixed front sums
// and leaves the two unnamed sums as they came in.
void FakeLightSlot(RenderContext *context, RenderRecord *, SurfaceProperties *, const V3 &mirror,
                   const V3 &transmitted, LightSum &frontDiffuse, LightSum &, LightSum &frontSpecular, LightSum &)
{
    ++g_light.calls;
    g_light.mirror = mirror;
    g_light.transmitted = transmitted;
    frontDiffuse = g_light.front;
    frontSpecular = g_light.specular;
    // Overwrites the ray direction on purpose, so a trace that reads it after the lights instead
    // of its own copy gives a wrong colour.
    context->ray.direction = g_light.leaveDirection;
}

struct RGB {
    uint32_t r, g, b;
    bool operator==(const RGB &) const = default;
};
// Lets a failed comparison print the three channels as numbers.
std::ostream &operator<<(std::ostream &os, const RGB &c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
// Drops the fourth channel; tests that care about alpha check sum.c[3] on their own.
RGB Rgb(const ColourSum &s) { return {s.c[0], s.c[1], s.c[2]}; }

void SetBytes(uint8_t *to, int r, int g, int b, int a = 0)
{
    to[0] = static_cast<uint8_t>(r), to[1] = static_cast<uint8_t>(g), to[2] = static_cast<uint8_t>(b);
    to[3] = static_cast<uint8_t>(a);
}

// Holds one ray along +z that has already hit a unit sphere head-on, so no intersection code is
// needed. SetUp hangs the fake light slot on the context and fills the record, properties and
// colours; a test changes a few of them and calls Shade, which enters at ShadeBlendedHit with the
// blended properties in hand. The tests that call TraceShade start one stage earlier. A medium
// list taken with ListOf has to go back through FreeMediumList, or TearDown fails the test.
class TraceShadeTest : public PoolContext {
public:
    static void SetUpTestSuite() { ASSERT_EQ(InitLookupTables(), 1); }
    void SetUp() override
    {
        PoolContext::SetUp();
        RenderContext *c = ctx();
        ASSERT_EQ(InitMediumCells(c), 1);
        c->bestHit = &c->hits[1];
        c->scratchHit = &c->hits[0];
        // Depth 24 in the tables below is therefore the depth limit itself.
        c->reflectLimit = 24;
        c->lightShade = FakeLightSlot;
        c->ray.direction = {0, 0, 1};
        c->bestHit->point = {0, 0, 4};
        c->bestHit->cosine = -1.0;
        c->bestHit->side = -1;
        // Points back at the eye, which agrees with the cosine of -1 and the side of -1 just set.
        Facing({0, 0, -1});
        SetBytes(c->settings.skyColour1, 100, 50, 25);
        SetBytes(c->settings.skyColour2, 200, 100, 0);

        owner_.kind = KindByte(NodeKind::Sphere);
        owner_.test = &never_;
        SetBytes(owner_.colour, 10, 20, 30, 77);
        never_.kind = static_cast<uint8_t>(InsideTestKind::Never);
        record_.kind = record_.memberNumber = RK_SPHERE;
        // With radius 1 the near side lies at z = 4, which is the hit point above and the default
        // path of Shade.
        record_.centre = {0, 0, 5};
        record_.inverseRadius = 1.0;
        record_.owner = &owner_;
        c->shadingNode = &owner_;
        // Copies all four bytes, so the 77 in the last one is there for the alpha checks.
        std::memcpy(&c->objectColour, owner_.colour, 4);

        // The bright shares stay 0, so everything goes to the lit, unpolished part. Tests that
        // raise bright mostly lower notBright to keep the two at 255 together.
        props_.notBright = props_.notClear = props_.litSolid = 255;
        // Entry 0 is the diffuse colour, 1 the specular and 2 the transmission colour; the
        // expected values below multiply by them.
        SetBytes(colours_.colour[0], 200, 100, 50);
        SetBytes(colours_.colour[1], 255, 255, 255);
        SetBytes(colours_.colour[2], 128, 128, 128);
        g_light = {};
        g_mediumLight = {};
        g_light.front = {{255, 128, 0}};
        g_light.leaveDirection = {0, 1, 0};
    }
    void TearDown() override
    {
        // Counted before the base class tears down, while the context and its free list can still
        // be read.
        EXPECT_EQ(FreeCells(), kMediumCellCount) << "every medium cell goes back";
        PoolContext::TearDown();
    }

    // The hit normal, its cosine with the ray (0, 0, 1) and its side, as
    // SetHitNormal leaves them, and the shading normal SetShadingNormal
    // makes of them for an unbumped surface.
    void Facing(const V3 &n)
    {
        // With the ray at (0, 0, 1) the cosine is simply n.z: normal (0, -0.6, -0.8) gives -0.8
        // and side -1. A normal square to the ray gives side 0.
        const int side = n.z < 0 ? -1 : (n.z > 0 ? 1 : 0);
        context_->normal = n;
        context_->bestHit->cosine = n.z;
        context_->bestHit->side = side;
        context_->shadingNormal = n;
        context_->shadingCosine = n.z;
        context_->shadingSide = static_cast<int8_t>(side);
    }
    int Shade(ColourSum &sum, int depth = 1, MediumCell *media = nullptr, int weight = 255, double path = 4.0,
              const SurfaceProperties *props = nullptr)
    {
        // A null props means "use props_" here, so a hole, which is a null props to
        // ShadeBlendedHit, cannot be tested through this helper.
        return ShadeBlendedHit(ctx(), &record_, props ? props : &props_, colours_, sum, depth, media, weight, path);
    }
    int FreeCells()
    {
        // Walks the free chain, so the difference from kMediumCellCount is the number of cells
        // still out.
        int n = 0;
        for (MediumCell *c = context_->mediumFree; c; c = c->freeNext)
            ++n;
        return n;
    }
    // A solid whose first layer is `instance` (a mapping record starts with
    // its instance).
    RenderNode *Medium(MaterialInstance *instance, int r, int g, int b)
    {
        // The cell points at the instance and the node at the cell, all inside one element. A
        // deque leaves its elements in place when it grows at the end, so these links and the
        // returned node stay good. The instance itself belongs to the caller and must live as long
        // as the node is used.
        Layered &l = layered_.emplace_back();
        l.instance = instance;
        l.cell.mapping = &l.instance;
        l.node.kind = KindByte(NodeKind::Sphere);
        l.node.test = &never_;
        l.node.layers = &l.cell;
        SetBytes(l.node.colour, r, g, b, 255);
        return &l.node;
    }
    MediumCell *ListOf(RenderNode *node)
    {
        // Takes a cell from the context's pool; the caller hands it back with FreeMediumList.
        MediumCell *cell = TakeMediumCell(ctx());
        cell->node = node;
        return cell;
    }
    PixelColour Background()
    {
        PixelColour b{};
        // Samples with the settings of the moment, so it has to be called after a test has set its
        // sky colours.
        BackgroundSample(ctx(), b);
        return b;
    }

    struct Layered {
        MaterialInstance *instance = nullptr;
        LayerCell cell{};
        RenderNode node{};
    };
    RenderNode owner_{};
    InsideTest never_{};
    SphereRecord record_{};
    SurfaceProperties props_{};
    SurfaceColours colours_{};
    std::deque<Layered> layered_;
};

// Default surface, light (255, 128, 0): out = 255 x light, times the
// diffuse colour (200, 100, 50) / 65536.
TEST_F(TraceShadeTest, ADefaultSurfaceTakesTheLightInItsDiffuseColourAndFadesOnlyBehindThePrimaryChain)
{
    struct Case {
        int depth, fade;
        RGB colour;
        uint32_t alpha;
    };
    // Depth 9 is past the primary chain, so the fade is mixed in here: red is (198 x 155 + 100 x
    // 100) / 255 = 159.6, cut to 159, and blue is 25 x 100 / 255 = 9.8, cut to 9.
    const Case cases[] = {
        {1, 0, {198, 49, 0}, 77},
        {1, 100, {198, 49, 0}, 77},     // the pixel sampler looks behind it
        {9, 100, {159, 49, 9}, 0},      // (out 155 + sky 100) / 255; no alpha
        {9, 0, {198, 49, 0}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << " fade " << c.fade);
        owner_.fade = static_cast<uint8_t>(c.fade);
        ColourSum sum{};
        // The fade is returned at both depths, even where it has already been mixed into the sum.
        EXPECT_EQ(Shade(sum, c.depth), c.fade);
        EXPECT_EQ(Rgb(sum), c.colour);
        EXPECT_EQ(sum.c[3], c.alpha);
    }
    EXPECT_EQ(g_light.calls, 4);
}

TEST_F(TraceShadeTest, TheLightSlotGetsZeroDirectionsWhereNoneWereNeeded)
{
    ColourSum sum{};
    Shade(sum);
    ASSERT_EQ(g_light.calls, 1);
    EXPECT_EQ(g_light.mirror.x, 0.0);
    EXPECT_EQ(g_light.mirror.y, 0.0);
    EXPECT_EQ(g_light.mirror.z, 0.0);
    EXPECT_EQ(g_light.transmitted.z, 0.0);

    // A shiny surface gets its mirror direction; still no transmitted one.
    props_.bright = 128;
    // 128 + 127 keeps the two shares at 255. Head-on, the mirror direction is the ray turned
    // round, hence -1 in z.
    props_.notBright = 127;
    Shade(sum);
    EXPECT_DOUBLE_EQ(g_light.mirror.z, -1.0);
    EXPECT_EQ(g_light.transmitted.x, 0.0);
    EXPECT_EQ(g_light.transmitted.y, 0.0);
    EXPECT_EQ(g_light.transmitted.z, 0.0);
}

TEST_F(TraceShadeTest, APerfectMirrorWithoutHighlightIsItsReflectionAlone)
{
    props_.bright = 255;
    // No share is left for the lights, so the slot is not called at all, and the front light from
    // SetUp must not show in the sum.
    props_.notBright = 0;
    ColourSum sum{};
    Shade(sum);
    EXPECT_EQ(g_light.calls, 0);
    // 255 x sky colour 1 (100, 50, 25), in the white specular colour.
    EXPECT_EQ(Rgb(sum), (RGB{99, 49, 24}));
}

TEST_F(TraceShadeTest, TheReflectionMissLooksAlongTheMirrorDirectionNotWhereTheLightLeftTheRay)
{
    // A 45-degree mirror sends the ray straight down, where the sky gradient
    // shows sky colour 2; the light slot leaves the ray pointing up, where
    // it would show sky colour 1 (black).
    context_->background2On = 1;
    SetBytes(context_->settings.skyColour1, 0, 0, 0);
    // Reflecting (0, 0, 1) about this normal gives d - 2 (n.d) n = (0, -1, 0), straight down.
    Facing({0, -std::sqrt(0.5), -std::sqrt(0.5)});
    props_.bright = 255;
    // One part is left over so that the light slot does run and turns the ray; with 0 it would be
    // skipped, as in the mirror test before, and the test would prove nothing. The empty front
    // light keeps that part from adding colour.
    props_.notBright = 1;
    g_light.front = {};
    struct Case {
        int depth, brightSolid;
        RGB colour;  // about 255 x (200, 100, 0) in the specular or transmission colour
    };
    // The first row goes through the white specular colour: 255 x 200 x 255 / 65536 = 198. The
    // second is at the depth limit with a solid share, so it goes through the transmission colour:
    // 255 x 200 x 128 / 65536 = 99.
    const Case cases[] = {{1, 0, {198, 99, 0}}, {24, 255, {99, 49, 0}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.depth);
        props_.brightSolid = c.brightSolid;
        ColourSum sum{};
        Shade(sum, c.depth);
        EXPECT_EQ(g_light.calls, 1);
        // Reset for each row, so that the check above counts the calls of one Shade only.
        g_light.calls = 0;
        EXPECT_NEAR(sum.c[0], c.colour.r, 2);
        EXPECT_NEAR(sum.c[1], c.colour.g, 2);
        EXPECT_EQ(sum.c[2], 0u);
    }
}

TEST_F(TraceShadeTest, ASaturatedSurfaceShowsItsColoursWithoutLight)
{
    // Red comes to 199, where full light of 255 gives 198 in the default surface test: with this
    // flag the colour does not pass through the light sums.
    props_.materialFlags = 0x0002;
    ColourSum sum{};
    Shade(sum);
    EXPECT_EQ(g_light.calls, 0);
    EXPECT_EQ(Rgb(sum), (RGB{199, 99, 49}));
}

TEST_F(TraceShadeTest, TheAddingColourMixNeverGoesBelowZero)
{
    // Green works out at 127 + 100 + 255 + 128 - 765 = -155 and blue at 0 + 50 + 255 + 128 - 765 =
    // -332. Both must end at 0, since a wrapped unsigned value would be huge.
    context_->settings.flags |= RS_SEE_THROUGH_MIX;
    ColourSum sum{};
    Shade(sum);
    // (65025 >> 8) + 200 + 255 + 128 - 765 = 72; the others fall below 0.
    EXPECT_EQ(Rgb(sum), (RGB{72, 0, 0}));
}

TEST_F(TraceShadeTest, LightSumsBeyondThirtyTwoBitsAreCappedInsteadOfWrapping)
{
    // 255 x 16843010 is 254 modulo 2^32; worked wide it passes 2^25 and is
    // capped at 2^24.
    g_light.front = {{16843010, 16843010, 16843010}};
    ColourSum sum{};
    Shade(sum);
    // 2^24 / 65536 is 256, so each channel is 256 times its diffuse byte. Values above 255 are
    // left standing in the sum.
    EXPECT_EQ(Rgb(sum), (RGB{51200, 25600, 12800}));
}

TEST_F(TraceShadeTest, SecondaryRaysFollowTheirSharesWeightsAndTheDepthLimit)
{
    // Reflections come back in red (specular colour), refractions in green
    // (transmission colour); every secondary ray sees sky colour 1, grey 100.
    SetBytes(colours_.colour[0], 0, 0, 0);
    SetBytes(colours_.colour[1], 255, 0, 0);
    SetBytes(colours_.colour[2], 0, 255, 0);
    SetBytes(context_->settings.skyColour1, 100, 100, 100);
    // No light from the slot and a black diffuse colour, so whatever shows in the sum came from a
    // secondary ray.
    g_light.front = {};
    // The tilted normal gives 9 red and 68 green, which together make the 77 of the head-on row:
    // about 25 of the 200 parts move from the refraction to the reflection.
    const V3 headOn{0, 0, -1}, tilted{0, -0.6, -0.8}, steep{0, -std::sqrt(0.5), -std::sqrt(0.5)};
    struct Case {
        const char *name;
        int bright, brightClear, brightSolid;
        uint16_t flags;
        V3 normal;
        double refraction;  // of the owner's layer; 0: no layers
        // The weight matters in the second row, where 2 is too little for a refraction and the
        // whole share is reflected. At depth 24 no ray is traced and the shares take the miss
        // colour directly.
        int depth, weight;
        RGB colour;
    };
    // A full share of 200 gives 200 x 100 x 255 / 65536 = 77.8, cut to 77. In the depth-limit rows
    // the clear and solid shares pick which colour is used, not how much of it: with 100 each,
    // both channels still show 77 and not 38.
    const Case cases[] = {
        {"head-on glass refracts all", 200, 200, 0, 0, headOn, 0, 1, 255, {0, 77, 0}},
        {"a refraction below the weight cut-off reflects instead", 200, 200, 0, 0, headOn, 0, 1, 2, {77, 0, 0}},
        {"at a slant the reflected share grows by k squared", 200, 200, 0, 0, tilted, 0, 1, 255, {9, 68, 0}},
        {"flag 0x4000 refracts the solid share too", 200, 100, 100, 0x4000, tilted, 0, 1, 255, {0, 77, 0}},
        {"total internal reflection traces no refraction", 200, 200, 0, 0, steep, 4.0, 1, 255, {77, 0, 0}},
        {"a plain mirror reflects its bright share", 200, 0, 200, 0, headOn, 0, 1, 255, {77, 0, 0}},
        {"at the depth limit both shares take the miss colour", 200, 100, 100, 0, headOn, 0, 24, 255, {77, 77, 0}},
        {"at the depth limit the clear share goes to the reflection", 200, 100, 0, 0, headOn, 0, 24, 255, {77, 0, 0}},
        {"at the depth limit the solid share goes to the transmission", 200, 0, 100, 0, headOn, 0, 24, 255,
         {0, 77, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        MaterialInstance glass{};
        glass.props.refraction = c.refraction;
        RenderNode plain = owner_;
        record_.owner = c.refraction != 0.0 ? Medium(&glass, 1, 2, 3) : &plain;
        context_->shadingNode = record_.owner;
        // Starts from the default properties, so the values that are not in the table stay at 255.
        SurfaceProperties p = props_;
        p.bright = c.bright;
        p.notBright = 255 - c.bright;
        p.brightClear = c.brightClear;
        p.brightSolid = c.brightSolid;
        p.materialFlags = c.flags;
        Facing(c.normal);
        ColourSum sum{};
        Shade(sum, c.depth, nullptr, c.weight, 4.0, &p);
        EXPECT_EQ(Rgb(sum), c.colour);
        // With no refracted ray to follow, the light slot is given the mirror direction as the
        // transmitted one too.
        if (c.refraction != 0.0) {
            EXPECT_DOUBLE_EQ(g_light.transmitted.y, g_light.mirror.y);
            EXPECT_DOUBLE_EQ(g_light.transmitted.z, g_light.mirror.z);
        }
    }
}

TEST_F(TraceShadeTest, HeadOnRefractionWithoutBendingGoesStraightOn)
{
    props_.bright = 200;
    props_.notBright = 55;
    // The whole bright share is clear, so a transmitted direction is needed. The owner has no
    // layers and hence no refraction value, and the ray keeps its direction.
    props_.brightClear = 200;
    ColourSum sum{};
    Shade(sum);
    EXPECT_DOUBLE_EQ(g_light.transmitted.z, 1.0);
    EXPECT_DOUBLE_EQ(g_light.mirror.z, -1.0);
}

TEST_F(TraceShadeTest, AHoleGoesBackToTheSamplerInThePrimaryChainAndShowsTheMissColourBehind)
{
    ColourSum sum{{1, 2, 3, 4}};
    // Calls the function directly, since Shade would put props_ in place of the null. The 255
    // tells the sampler to look behind, and the sum keeps what it held before the call.
    EXPECT_EQ(ShadeBlendedHit(ctx(), &record_, nullptr, colours_, sum, 1, nullptr, 255, 4.0), 255);
    EXPECT_EQ(Rgb(sum), (RGB{1, 2, 3}));
    // Past the primary chain nobody looks behind the hit, so the miss colour is written over the
    // old sum and 0 is returned.
    EXPECT_EQ(ShadeBlendedHit(ctx(), &record_, nullptr, colours_, sum, 9, nullptr, 255, 4.0), 0);
    EXPECT_EQ(Rgb(sum), (RGB{100, 50, 25}));
    EXPECT_EQ(g_light.calls, 0);
}

TEST_F(TraceShadeTest, AnObjectShowingTheBackgroundKeepsItsAlphaAndCountsASample)
{
    owner_.flags = NODE_BACKGROUND;
    // At a count of 1 the pixel record is still open, which is why the depth is expected to be
    // written below.
    context_->sampleCount = 1;
    ColourSum sum{};
    EXPECT_EQ(Shade(sum), 0);
    EXPECT_EQ(context_->sampleCount, 2);
    const PixelColour b = Background();
    EXPECT_EQ(Rgb(sum), (RGB{b.c[0], b.c[1], b.c[2]}));
    EXPECT_EQ(sum.c[3], 77u);
    EXPECT_DOUBLE_EQ(context_->pixel.depth, 4.0);  // the object's own depth
    EXPECT_EQ(g_light.calls, 0);
}

TEST_F(TraceShadeTest, OnlyThePixelsFirstSampleWritesDepthAndExtraValues)
{
    props_.roughness = 12;
    props_.dither = -3;
    for (int16_t count : {1, 2}) {
        SCOPED_TRACE(count);
        RenOutPixel &pixel = context_->pixel;
        pixel = {};
        // A far value the hit would not produce, so an unwritten depth can be told from a written
        // one.
        pixel.depth = 100000.0;
        context_->sampleCount = count;
        ColourSum sum{};
        Shade(sum, 1, nullptr, 255, 7.5);
        EXPECT_DOUBLE_EQ(pixel.depth, count == 1 ? 7.5 : 100000.0);
        EXPECT_EQ(pixel.extra1, count == 1 ? 12 : 0);
        EXPECT_EQ(pixel.extra2, count == 1 ? -3 : 0);
        // A secondary ray never writes it.
        Shade(sum, 9, nullptr, 255, 1.0);
        // The secondary ray's path of 1.0 is shorter than 7.5, so a rule that kept the nearest
        // depth would fail here as well.
        EXPECT_DOUBLE_EQ(pixel.depth, count == 1 ? 7.5 : 100000.0);
    }
}

TEST_F(TraceShadeTest, ADenseMediumOnThePathPullsTheColourTowardItsOwn)
{
    MaterialInstance fog{};
    // With both values at 1 the medium weighs as much as the path is long, against 1 for the
    // surface. Path 3 gives red 198 / 4 = 49.5 and blue 3 x 200 / 4 = 150.
    fog.props.turbulence = 1.0;
    fog.props.tbsaFactor = 1.0;
    RenderNode *medium = Medium(&fog, 0, 0, 200);
    struct Case {
        double path;
        RGB colour;
        int tolerance;
    };
    const Case cases[] = {
        {0.0, {198, 49, 0}, 0},      // no path, no medium
        {3.0, {49, 12, 150}, 2},     // (c + 3 mc) / 4
        {1e4, {0, 0, 200}, 0},       // dense: the medium's colour, not black
        {1e12, {0, 0, 200}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        MediumCell *media = ListOf(medium);
        ColourSum sum{};
        Shade(sum, 1, media, 255, c.path);
        EXPECT_NEAR(sum.c[0], c.colour.r, c.tolerance);
        EXPECT_NEAR(sum.c[1], c.colour.g, c.tolerance);
        EXPECT_NEAR(sum.c[2], c.colour.b, c.tolerance);
        // The medium is now the shading node and gives the object value.
        EXPECT_EQ(context_->shadingNode, medium);
        uint8_t value[4];
        std::memcpy(value, &context_->objectColour, 4);
        // Blue of 200 belongs to the medium; the owner's would be 30.
        EXPECT_EQ(value[2], 200);
        FreeMediumList(ctx(), media);
    }
}

TEST_F(TraceShadeTest, TheEyeInsideADenseMediumSeesItsColourWhereNothingIsHit)
{
    MaterialInstance fog{};
    fog.props.turbulence = 0.5;
    RenderNode *medium = Medium(&fog, 40, 50, 60);
    MediumCell *eye = ListOf(medium);
    // Depth 1 would show the background and the deeper ones the sky, so equal results show that
    // the dense medium is asked first.
    for (int depth : {1, 9, 17}) {
        ColourSum sum{};
        RayMissColour(ctx(), sum, eye, depth);
        EXPECT_EQ(Rgb(sum), (RGB{40, 50, 60})) << depth;
    }
    FreeMediumList(ctx(), eye);
}

TEST_F(TraceShadeTest, ASurfaceInsideASolidOfTheSameMaterialAndColourIsPassedUnseen)
{
    MaterialInstance glass{};
    glass.props.turbulence = 0.25;
    glass.props.refraction = 2.0;
    RenderNode *outer = Medium(&glass, 5, 6, 7);
    // The two runs differ in one colour byte, 7 against 8, and that is enough to make the inner
    // solid a medium of its own whose surface is lit.
    for (bool sameColour : {true, false}) {
        SCOPED_TRACE(sameColour);
        // The inner solid comes first in the tree: it would be the dominant
        // medium beyond its surface, unless it is the same medium.
        RenderNode *inner = Medium(&glass, 5, 6, sameColour ? 7 : 8);
        // Linked through both chains, so the inner solid precedes the outer one whichever of the
        // two is walked.
        inner->next = inner->nextVisible = outer;
        context_->visible = inner;
        record_.owner = inner;
        context_->shadingNode = inner;
        g_light.calls = 0;
        MediumCell *media = ListOf(outer);
        ColourSum sum{};
        const int fade = Shade(sum, 1, media);
        if (sameColour) {
            EXPECT_EQ(fade, 0);
            EXPECT_EQ(g_light.calls, 0);
            EXPECT_EQ(Rgb(sum), (RGB{5, 6, 7}));  // what lies beyond: the dense outer medium
        } else {
            EXPECT_EQ(g_light.calls, 1);
        }
        FreeMediumList(ctx(), media);
    }
}

TEST_F(TraceShadeTest, ARecordWithoutMediumNeitherCopiesNorChangesTheList)
{
    MaterialInstance fog{};
    fog.props.turbulence = 0.5;
    RenderNode *medium = Medium(&fog, 1, 1, 1);
    MediumCell *media = ListOf(medium);
    record_.memberFlag = 0x10;
    // A clear share calls for a refracted ray, and that is where crossing a surface could alter
    // the list of media.
    props_.brightClear = 100;
    props_.bright = 100;
    props_.notBright = 155;
    ColourSum sum{};
    Shade(sum, 1, media);
    EXPECT_EQ(g_light.calls, 1);
    // Only the cell taken by ListOf is still out, and the check below shows that nothing was hung
    // behind it.
    EXPECT_EQ(FreeCells(), kMediumCellCount - 1);
    EXPECT_EQ(media->next, nullptr);
    FreeMediumList(ctx(), media);
}

TEST_F(TraceShadeTest, RayMissColourByDepthSkyAndProjection)
{
    SetBytes(context_->settings.skyColour1, 0, 0, 0);
    SetBytes(context_->settings.skyColour2, 200, 100, 0);
    MaterialInstance clearGlass{};
    RenderNode *thin = Medium(&clearGlass, 9, 9, 9);
    MediumCell *inThin = ListOf(thin);
    const PixelColour b = Background();
    struct Case {
        const char *name;
        MediumCell *media;
        int depth;
        bool sky, parallel;
        V3 direction;
        RGB colour;
        int tolerance;
    };
    // Depth 8 still belongs to the primary chain and 9 does not. The sky runs from colour 1
    // straight up to colour 2 straight down, so the horizon is halfway: (200, 100, 0) / 2 = (100,
    // 50, 0).
    const Case cases[] = {
        {"the primary chain sees the background", nullptr, 8, true, false, {0, 1, 0}, {b.c[0], b.c[1], b.c[2]}, 0},
        {"a medium without density is no colour", inThin, 9, false, false, {0, 1, 0}, {0, 0, 0}, 0},
        {"without the sky flag: sky colour 1", nullptr, 9, false, false, {0, -1, 0}, {0, 0, 0}, 0},
        {"sky straight up", nullptr, 9, true, false, {0, 1, 0}, {0, 0, 0}, 0},
        {"sky straight down", nullptr, 9, true, false, {0, -1, 0}, {200, 100, 0}, 1},
        {"sky at the horizon", nullptr, 17, true, false, {1, 0, 0}, {100, 50, 0}, 1},
        {"parallel: the horizon of the up axis", nullptr, 9, true, true, {0, 1, 0}, {100, 50, 0}, 1},
        {"parallel: along the up axis", nullptr, 9, true, true, {0, 0, 1}, {0, 0, 0}, 1},
    };
    context_->parallelRotation[0] = {0.9999, 0, 0};
    // This row is the up axis of a parallel view. It lies along z, so a ray along y, which counts
    // as straight up otherwise, is at the horizon there.
    context_->parallelRotation[1] = {0, 0, 0.9999};
    context_->parallelRotation[2] = {0, 1, 0};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        context_->background2On = c.sky ? 1 : 0;
        // Replaces the whole flag word, so no row inherits the projection of the one before.
        context_->settings.flags = c.parallel ? uint32_t{RS_PARALLEL} : 0u;
        context_->ray.direction = c.direction;
        ColourSum sum{};
        RayMissColour(ctx(), sum, c.media, c.depth);
        EXPECT_NEAR(sum.c[0], c.colour.r, c.tolerance);
        EXPECT_NEAR(sum.c[1], c.colour.g, c.tolerance);
        EXPECT_NEAR(sum.c[2], c.colour.b, c.tolerance);
        // Alpha is compared for the primary chain only, which is the first row.
        if (c.depth < 9) {
            EXPECT_EQ(sum.c[3], b.c[3]);
        }
    }
    FreeMediumList(ctx(), inThin);
}

TEST_F(TraceShadeTest, TheObjectValueComesFromTheTriangleTheRecordOrTheShadingNode)
{
    Triangle triangles[2] = {};
    triangles[1].r = 1, triangles[1].g = 2, triangles[1].b = 3, triangles[1].a = 4;
    TriangleBatchRecord batch{};
    batch.triangles = triangles;
    // The batch's triangle count: index 1 is the last valid one, and 2 falls outside and must not
    // be read from the array.
    batch.sideFlag = 2;
    SetBytes(batch.colour, 50, 60, 70, 80);
    struct Case {
        const char *name;
        uint8_t kind, flags;
        int32_t triangle;
        uint8_t value[4];
    };
    const Case cases[] = {
        {"a triangle set with values: the hit triangle's", RK_TRIANGLE_BATCH, REC_OWN_COLOUR, 1, {1, 2, 3, 4}},
        {"smooth triangle sets too", RK_SMOOTH_TRIANGLE_BATCH, REC_OWN_COLOUR, 1, {1, 2, 3, 4}},
        {"a triangle index outside the batch: the record's", RK_TRIANGLE_BATCH, REC_OWN_COLOUR, 2, {50, 60, 70, 80}},
        {"another kind with a value: the record's", RK_SPHERE, REC_OWN_COLOUR, 1, {50, 60, 70, 80}},
        {"without a value: the shading node's colour", RK_TRIANGLE_BATCH, 0, 1, {10, 20, 30, 77}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        batch.kind = c.kind;
        batch.recFlags = c.flags;
        context_->bestHit->triangle = c.triangle;
        // Cleared for each row, since the first two expect the same bytes and a leftover value
        // would pass.
        context_->objectColour = 0;
        SetPixelObjectValue(ctx(), &batch);
        uint8_t value[4];
        std::memcpy(value, &context_->objectColour, 4);
        // The bytes are cast to int for the message because a stream prints uint8_t as a
        // character.
        EXPECT_EQ(std::memcmp(value, c.value, 4), 0)
            << int(value[0]) << " " << int(value[1]) << " " << int(value[2]) << " " << int(value[3]);
    }
}

TEST_F(TraceShadeTest, TraceShadeSetsShadingNodeObjectValueAndFootprints)
{
    context_->pixelFootprint = 0.001;
    RenderNode material{};
    SetBytes(material.colour, 1, 2, 3, 4);
    for (bool withMaterial : {false, true}) {
        SCOPED_TRACE(withMaterial);
        // A material node on the record takes the owner's place both as shading node and as source
        // of the object value.
        record_.materialNode = withMaterial ? &material : nullptr;
        context_->settings.flags = 0;
        ColourSum sum{};
        TraceShade(ctx(), &record_, sum, 1, nullptr, 255, 10.0);
        EXPECT_EQ(context_->shadingNode, withMaterial ? &material : &owner_);
        uint8_t value[4];
        std::memcpy(value, &context_->objectColour, 4);
        EXPECT_EQ(value[0], withMaterial ? 1 : 10);
        EXPECT_DOUBLE_EQ(context_->footprint, 0.001 * 10.0);
        EXPECT_DOUBLE_EQ(context_->textureFootprint, 0.01 / 1.001);
    }
    // Parallel projection keeps the footprint its loop set.
    context_->settings.flags = RS_PARALLEL;
    // Far from the 0.001 x 10 = 0.01 that the perspective case works out, so an overwritten
    // footprint would show.
    context_->footprint = 0.5;
    ColourSum sum{};
    TraceShade(ctx(), &record_, sum, 1, nullptr, 255, 10.0);
    EXPECT_DOUBLE_EQ(context_->footprint, 0.5);
}

// The whole trace of a hit on a surface without layers: the layers give
// the matte default surface in the object's own colour.
TEST_F(TraceShadeTest, TraceShadeLightsASurfaceWithoutLayersInTheObjectColour)
{
    context_->defaultSurface = props_;
    // The same bytes as the hand-set diffuse colour, so the full path has to arrive at the same
    // (198, 49, 0) as the direct Shade call.
    SetBytes(owner_.colour, 200, 100, 50, 77);
    for (int fade : {0, 60}) {
        SCOPED_TRACE(fade);
        owner_.fade = static_cast<uint8_t>(fade);
        ColourSum sum{};
        // At depth 1 the fade is only returned; the colour stays the same for 0 and 60.
        EXPECT_EQ(TraceShade(ctx(), &record_, sum, 1, nullptr, 255, 4.0), fade);
        EXPECT_EQ(Rgb(sum), (RGB{198, 49, 0}));
        EXPECT_EQ(sum.c[3], 77u);
    }
    EXPECT_EQ(g_light.calls, 2);
}

TEST_F(TraceShadeTest, MediumSamplesLieEvenlyAlongThePathAndAverageTheirLight)
{
    context_->defaultSurface = props_;
    context_->mediumLight = FakeMediumLightSlot;
    g_mediumLight.add = {{30, 60, 90}};
    // The surface adds nothing, which leaves the medium's light alone in the sum.
    g_light.front = {};
    // A thin medium around the hit object (no layers: no density).
    RenderNode thin{};
    thin.kind = KindByte(NodeKind::Sphere);
    thin.test = &never_;
    SetBytes(thin.colour, 1, 1, 1, 255);
    for (int S : {1, 3}) {
        SCOPED_TRACE(S);
        context_->settings.mediumSteps = static_cast<int16_t>(S);
        g_mediumLight.points.clear();
        MediumCell *media = ListOf(&thin);
        ColourSum sum{};
        context_->ray.direction = {0, 0, 1};
        context_->bestHit->point = {0, 0, 4};
        Shade(sum, 1, media, 255, 4.0);
        // Stops the test on a wrong count, since the loop below indexes the list up to S.
        ASSERT_EQ(g_mediumLight.points.size(), static_cast<size_t>(S));
        // One step samples z = 2, three steps sample z = 3, 2 and 1; neither the hit nor the eye
        // itself is a sample.
        for (int i = 0; i < S; ++i) {
            // Back from the hit at z = 4 toward the eye, path / (S + 1) apart.
            EXPECT_NEAR(g_mediumLight.points[i].z, 4.0 - 4.0 * (i + 1) / (S + 1), 1e-12);
            EXPECT_EQ(g_mediumLight.points[i].x, 0.0);
        }
        // Three samples add up to (90, 180, 270), so the same colour for both step counts shows
        // the division by S.
        EXPECT_EQ(Rgb(sum), (RGB{30, 60, 90}));
        EXPECT_DOUBLE_EQ(context_->bestHit->point.z, 4.0);
        // The medium slot left the ray at (1, 0, 0), so the trace must have put back the
        // direction, as it did the hit point it moved for the samples.
        EXPECT_DOUBLE_EQ(context_->ray.direction.z, 1.0);
        FreeMediumList(ctx(), media);
    }
}

}  // namespace
