// Light shading on a hand-made context: the cosine law, the falloff kinds,
// cone and beam spots with hard and soft edges, highlights, lights behind
// opaque and transparent surfaces, records that are never shadow-tested,
// own light lists, the view light, medium light, the single-light
// contribution and sums that saturate instead of wrapping; and the choice of
// the light slots by render mode.
#include "core/lookup_tables.h"
#include "model/material_instance.h"
#include "ren/light_record.h"
#include "ren/render_context.h"
#include "ren/render_record.h"
#include "ren/trace/light_shading.h"
#include "ren/trace/shade_callbacks.h"
#include "ren/trace/shadow_tests.h"
#include "trace_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace {

class LightShading : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(InitLookupTables(), 1); }
    static void TearDownTestSuite() { FreeLookupTables(); }

    void SetUp() override
    {
        context = std::make_unique<RenderContext>();
        context->scratchHit = &context->hits[0];
        context->bestHit = &context->hits[1];
        context->settings.renderMode = RENDER_LIGHTS;
        context->settings.ambientColour[0] = 10;
        context->settings.ambientColour[1] = 20;
        context->settings.ambientColour[2] = 30;
        // A surface at (0, 0, 5) seen head-on along +z: its normal faces
        // the eye, the ray meets it from the front (side -1).
        context->bestHit->point = {0, 0, 5};
        SetNormal({0, 0, -1});
        DefaultSurfaceProperties(&props);
        record.kind = RK_PLANE + 3;
    }

    void SetNormal(const V3 &n)
    {
        context->normal = n;
        context->shadingNormal = n;
        context->bestHit->side = n.z < 0 ? -1 : 1;
    }

    // A single point light without falloff, of level 200 on every channel.
    LightRecord &AddLight(const V3 &position, uint32_t level = 200)
    {
        LightRecord &l = lights[count++];
        l = LightRecord{};
        l.falloff = FALLOFF_NONE;
        l.position = l.samplePosition = position;
        l.colour[0] = l.colour[1] = l.colour[2] = level;
        l.sampleCount = 1;
        l.falloffRadius = 1.0;
        l.next = context->lights;
        context->lights = &l;
        return l;
    }

    void Shade()
    {
        ShadeLights(context.get(), &record, &props, mirror, transmitted, frontDiffuse, backDiffuse, frontSpecular,
                    backSpecular);
    }

    // Attenuation of the light for a point, with the light state as the
    // shading sets it up.
    double AttenuationAt(LightRecord &light, const V3 &point)
    {
        const V3 d{point.x - light.position.x, point.y - light.position.y, point.z - light.position.z};
        const double distance = std::sqrt(Dot(d, d));
        context->activeLight = &light;
        context->lightDistance = distance;
        context->lightDistanceSq = distance * distance;
        context->ray.direction = {d.x / distance, d.y / distance, d.z / distance};
        return LightAttenuation(context.get(), point);
    }

    std::unique_ptr<RenderContext> context;
    SurfaceProperties props{};
    PlaneRecord record{};
    LightRecord lights[4];
    int count = 0;
    V3 mirror{0, 0, -1}, transmitted{0, 0, 1};
    LightSum frontDiffuse{}, backDiffuse{}, frontSpecular{}, backSpecular{};
};

TEST_F(LightShading, DiffuseFollowsTheCosineLaw)
{
    const double s = std::sqrt(0.75);
    struct {
        const char *name;
        V3 normal;
        V3 light;
        int32_t diffuse;  // added to the ambient colour
    } cases[] = {
        {"facing the light", {0, 0, -1}, {0, 0, -5}, 200},
        {"at 60 degrees", {s, 0, -0.5}, {0, 0, -5}, 100},
        // The light behind the surface the eye sees: an opaque surface faces
        // away from it and is not lit through.
        {"facing away", {0, 0, -1}, {0, 0, 15}, 0},
    };
    int32_t previous = std::numeric_limits<int32_t>::max();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        context->lights = nullptr;
        count = 0;
        AddLight(c.light);
        SetNormal(c.normal);
        Shade();
        EXPECT_NEAR(frontDiffuse.c[0], 10 + c.diffuse, 1);
        EXPECT_EQ(frontDiffuse.c[1] - frontDiffuse.c[0], 10);
        EXPECT_LT(frontDiffuse.c[0], previous);
        previous = frontDiffuse.c[0];
        EXPECT_EQ(backDiffuse.c[2], 30);  // ambient only
        EXPECT_EQ(frontSpecular.c[0], 0);
        EXPECT_EQ(backSpecular.c[0], 0);
    }
}

TEST_F(LightShading, NoLightsGiveTheAmbientColour)
{
    for (int16_t mode : {RENDER_LIGHTS, RENDER_LIGHTS_SHADOWS}) {
        context->settings.renderMode = mode;
        props.specular = 4.0, props.specularBrightness = 1.0;
        Shade();
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(frontDiffuse.c[c], 10 * (c + 1));
            EXPECT_EQ(backDiffuse.c[c], 10 * (c + 1));
            EXPECT_EQ(frontSpecular.c[c], 0);
            EXPECT_EQ(backSpecular.c[c], 0);
        }
    }
}

TEST_F(LightShading, FalloffKinds)
{
    LightRecord &light = AddLight({0, 0, -5});
    light.falloffRadius = 20.0;
    struct {
        uint8_t falloff;
        V3 point;
        double expected;
    } cases[] = {
        {FALLOFF_LINEAR, {0, 0, 5}, 0.5},    // half way to the falloff radius
        {FALLOFF_LINEAR, {0, 0, 15}, 0.0},   // exactly at the radius
        {FALLOFF_LINEAR, {0, 0, 25}, 0.0},   // beyond it
        {FALLOFF_NONE, {0, 0, 500}, 1.0},
        {FALLOFF_INVERSE, {0, 0, 5}, 1.0 / 10.01},
        {7, {0, 0, 95}, 1.0 / 100.01},       // every other kind is inverse distance
    };
    for (const auto &c : cases) {
        light.falloff = c.falloff;
        EXPECT_DOUBLE_EQ(AttenuationAt(light, c.point), c.expected) << int(c.falloff) << " at " << c.point.z;
    }

    // An attenuation of 0 adds nothing and does not ask whether the light
    // is visible (which would load the light's colour).
    light.falloff = FALLOFF_LINEAR;
    light.falloffRadius = 10.0;
    context->lightColour[0] = 12345;
    Shade();
    EXPECT_EQ(frontDiffuse.c[0], 10);
    EXPECT_EQ(context->lightColour[0], 12345u);
    light.falloffRadius = 40.0;
    Shade();
    EXPECT_EQ(frontDiffuse.c[0], 10 + 150);  // 200 x 30 / 40
}

TEST_F(LightShading, BumpedSurfacesAreLitFromAPointOffTheSurface)
{
    LightRecord &light = AddLight({0, 0, -5});
    light.falloff = FALLOFF_LINEAR;
    light.falloffRadius = 20.0;
    props.evalFlags = EVAL_BUMP;
    context->perturbedLength = 100.0;
    struct {
        int side;
        uint8_t flags;
        int32_t diffuse;
    } cases[] = {
        {-1, REC_SHADOW_OFFSET, 120},  // moved 2 toward the light: 8 from it
        {-1, 0, 100},                  // without the offset flag it stays 10 away
        {1, REC_SHADOW_OFFSET, 110},   // met from behind: moved 1 along the normal
    };
    for (const auto &c : cases) {
        SetNormal({0, 0, c.side < 0 ? -1.0 : 1.0});
        context->bestHit->side = c.side;
        record.recFlags = c.flags;
        Shade();
        EXPECT_EQ(frontDiffuse.c[0], 10 + c.diffuse) << c.side << " " << int(c.flags);
    }
}

TEST_F(LightShading, LightsAreVisibleWithTheColourThatArrivesUnobstructed)
{
    LightRecord &light = AddLight({0, 0, -5}, 100);
    struct {
        uint8_t shadow;
        int16_t samples;
        int visible;
        uint32_t level;
    } cases[] = {
        {SHADOW_TESTED, 1, 1, 100}, {SHADOW_NEVER, 1, 1, 100}, {SHADOW_LINEAR, 8, 1, 200},
        {SHADOW_AREA, 16, 1, 400},  {9, 1, 0, 7},
    };
    // A sampled light is a block of sample records, each with its share;
    // the area light's 16 samples are 2 x 2 cells of four.
    LightRecord block[16];
    for (LightRecord &sample : block)
        sample = light;
    block[0].rows = block[0].columns = 2;
    block[0].rowStride = 8;
    for (const auto &c : cases) {
        LightRecord &first = c.samples > 1 ? block[0] : light;
        first.shadow = c.shadow;
        first.sampleCount = c.samples;
        context->activeLight = &first;
        context->lightColour[0] = 7;
        EXPECT_EQ(LightVisibility(context.get(), {0, 0, 5}), c.visible) << int(c.shadow);
        EXPECT_EQ(context->lightColour[0], c.level) << int(c.shadow);
    }
    context->activeLight = nullptr;
    EXPECT_EQ(LightVisibility(context.get(), {0, 0, 5}), 0);
}

TEST_F(LightShading, SpotConeAndBeamEdges)
{
    LightRecord &light = AddLight({0, 0, 0});
    light.falloff = FALLOFF_NONE;
    light.spotAxis = {0, 0, 1};
    const double outer = std::cos(0.5), inner = std::cos(0.25);
    auto at = [](double angle) { return V3{10 * std::sin(angle), 0, 10 * std::cos(angle)}; };
    struct {
        bool soft;
        double angle;
        double expected;
    } cone[] = {
        {false, 0.1, 1.0},  {true, 0.1, 1.0},  // inside the inner cone
        {false, 0.4, 1.0},                      // a hard edge is all or nothing
        {true, 0.4, (std::cos(0.4) - outer) / (inner - outer)},
        {false, 0.6, 0.0},  {true, 0.6, 0.0},  // outside the outer cone
    };
    light.spot = SPOT_CONE;
    light.spotTerms[0] = outer, light.spotTerms[1] = inner, light.spotTerms[2] = 1.0 / (inner - outer);
    for (const auto &c : cone) {
        light.softEdge = c.soft;
        EXPECT_NEAR(AttenuationAt(light, at(c.angle)), c.expected, 1e-12) << c.soft << " at " << c.angle;
    }
    // Exactly on the outer cosine: full with a hard edge, 0 with a soft one.
    AttenuationAt(light, at(0.5));
    light.spotTerms[0] = Dot(context->ray.direction, light.spotAxis);
    light.softEdge = 0;
    EXPECT_EQ(AttenuationAt(light, at(0.5)), 1.0);
    light.softEdge = 1;
    EXPECT_EQ(AttenuationAt(light, at(0.5)), 0.0);

    // A beam of radius 2 with softness 0.5: inner radius 1.
    light.spot = SPOT_BEAM;
    light.spotTerms[0] = 4.0, light.spotTerms[1] = 1.0, light.spotTerms[2] = 2.0, light.spotTerms[3] = 1.0;
    struct {
        bool soft;
        double r;
        double expected;
    } beam[] = {
        {false, 0.5, 1.0}, {true, 0.5, 1.0},  // inside the inner radius
        {false, 1.5, 1.0}, {true, 1.5, 0.5},  // (2 - 1.5) x 1 / (2 x 0.5)
        {false, 2.0, 1.0}, {true, 2.0, 0.0},  // on the beam's edge
        {false, 2.01, 0.0}, {true, 2.01, 0.0},
    };
    for (const auto &c : beam) {
        light.softEdge = c.soft;
        EXPECT_NEAR(AttenuationAt(light, {c.r, 0, 0}), c.expected, 1e-9) << c.soft << " at r " << c.r;
    }
}

TEST_F(LightShading, HighlightsAlongTheMirrorAndTransmittedDirections)
{
    LightRecord &front = AddLight({0, 0, -5});
    props.specular = 4.0;
    props.specularBrightness = 0.5;
    Shade();
    // The mirror direction points straight back at the light: full highlight.
    EXPECT_EQ(frontSpecular.c[0], 100);
    EXPECT_EQ(frontDiffuse.c[0], 210);

    // A transparent surface lit from behind: back diffuse and a highlight
    // seen along the transmitted direction.
    front.position = {0, 0, 15};
    props.clear = 128;
    transmitted = {0.6, 0, -0.8};
    Shade();
    EXPECT_EQ(frontDiffuse.c[0], 10);
    EXPECT_EQ(backDiffuse.c[0], 210);
    const double h = TableCosFalloff((1.0 - Dot(transmitted, {0, 0, -1})) * 0.5, 4.0) * 0.5;
    EXPECT_EQ(backSpecular.c[0], static_cast<int32_t>(200 * h));
    EXPECT_EQ(frontSpecular.c[0], 0);

    // Without a specular term neither highlight sum is touched.
    props.specular = 0.0;
    Shade();
    EXPECT_EQ(frontSpecular.c[0], 0);
    EXPECT_EQ(backSpecular.c[0], 0);
    EXPECT_EQ(backDiffuse.c[0], 210);
}

TEST_F(LightShading, RecordsWithoutShadowTestsTakeTheWholeLight)
{
    LightRecord &light = AddLight({0, 0, -5}, 100);
    light.sampleCount = 8;  // one sample's share of a sampled light
    light.shadow = SHADOW_LINEAR;
    record.recFlags = REC_NO_SHADOW;
    Shade();
    EXPECT_EQ(frontDiffuse.c[0], 10 + 200);  // 100 x 8 >> 2

    // The same on the path of a record's own light lists, which takes only
    // the list of the side that was hit.
    LightRecord &other = AddLight({0, 0, -5}, 40);
    LightListNode frontList{nullptr, &light}, backList{nullptr, &other};
    record.ownLights = 1;
    record.lightLists[0] = &backList;   // for a positive side
    record.lightLists[1] = &frontList;  // for the negative side hit here
    Shade();
    EXPECT_EQ(frontDiffuse.c[0], 10 + 200);
    context->bestHit->side = 1;
    Shade();
    EXPECT_EQ(frontDiffuse.c[0], 10 + 40);
}

TEST_F(LightShading, SumsSaturateInsteadOfWrapping)
{
    // Lights at 65536 close to the point under inverse-distance falloff, and
    // an extreme highlight brightness.
    for (int i = 0; i < 4; ++i) {
        LightRecord &l = AddLight({0, 0, 4.999}, 65536);
        l.falloff = FALLOFF_INVERSE;
    }
    props.specular = 1.0;
    props.specularBrightness = 1e12;
    Shade();
    EXPECT_EQ(frontSpecular.c[0], std::numeric_limits<int32_t>::max());
    EXPECT_GT(frontDiffuse.c[0], 0);
    EXPECT_GE(frontDiffuse.c[0], 4 * static_cast<int64_t>(65536 * 0.5 * 90));
}

TEST_F(LightShading, ViewLight)
{
    context->settings.viewLight = 200;
    context->shadingCosine = -0.5;
    props.specular = 0.0;
    frontSpecular = LightSum{{7, 7, 7}};
    ShadeViewLight(context.get(), &record, &props, mirror, transmitted, frontDiffuse, backDiffuse, frontSpecular,
                   backSpecular);
    EXPECT_EQ(frontDiffuse.c[0], 10 + 100);
    EXPECT_EQ(frontDiffuse.c[2], 30 + 100);
    EXPECT_EQ(frontSpecular.c[0], 7);  // untouched without a specular term

    props.specular = 2.0, props.specularBrightness = 0.25;
    ShadeViewLight(context.get(), &record, &props, mirror, transmitted, frontDiffuse, backDiffuse, frontSpecular,
                   backSpecular);
    const int32_t e = static_cast<int32_t>(TableCosFalloff(0.5, 2.0) * 200 * 0.25);
    EXPECT_GT(e, 0);
    EXPECT_EQ(frontSpecular.c[0], e);
    EXPECT_EQ(frontSpecular.c[2], e);
}

TEST_F(LightShading, MediumLightAndSingleLightContribution)
{
    LightRecord &light = AddLight({0, 0, -5}, 200);
    SurfaceProperties medium{};
    LightSum sum{{1, 2, 3}};
    ShadeSpecularLights(context.get(), &medium, {0, 0, -1}, sum);
    EXPECT_EQ(sum.c[0], 1);  // no specular term: nothing scattered
    medium.specular = 3.0, medium.specularBrightness = 0.5;
    ShadeSpecularLights(context.get(), &medium, {0, 0, -1}, sum);
    EXPECT_EQ(sum.c[0], 1 + 100);

    light.falloff = FALLOFF_LINEAR;
    light.falloffRadius = 40.0;
    LightSum out{};
    for (int16_t mode : {RENDER_LIGHTS, RENDER_LIGHTS_SHADOWS}) {
        context->settings.renderMode = mode;
        EXPECT_EQ(LightContribution(context.get(), {0, 0, 5}, &light, out), 1);
        EXPECT_EQ(out.c[1], 150);
    }
    light.falloffRadius = 5.0;  // out of reach
    EXPECT_EQ(LightContribution(context.get(), {0, 0, 5}, &light, out), 0);
    EXPECT_EQ(out.c[1], 0);
}

TEST(ShadeCallbacks, ModesChooseTheLightSlots)
{
    for (int16_t mode : {RENDER_SHADED_SIMPLE, RENDER_SHADED, RENDER_LIGHTS, RENDER_LIGHTS_SHADOWS}) {
        auto context = std::make_unique<RenderContext>();
        context->settings.renderMode = mode;
        const uint8_t ambient[4] = {11, 22, 33, 0};
        std::copy(ambient, ambient + 4, context->settings.ambientColour);
        context->backSpecular = LightSum{{5, 5, 5}};
        ASSERT_EQ(SetShadeCallbacks(context.get()), 1);
        if (mode <= RENDER_SHADED) {
            EXPECT_EQ(context->lightShade, &ShadeViewLight) << mode;
            EXPECT_EQ(context->mediumLight, nullptr) << mode;
            for (int c = 0; c < 3; ++c) {
                EXPECT_EQ(context->backDiffuse.c[c], ambient[c]) << mode;
                EXPECT_EQ(context->backSpecular.c[c], 0) << mode;
            }
        } else {
            EXPECT_EQ(context->lightShade, &ShadeLights) << mode;
            EXPECT_EQ(context->mediumLight, &ShadeSpecularLights) << mode;
        }
    }
}

}  // namespace
