// Transparent and faded occluders on a shadow ray: a sphere whose one
// material layer has a transparency and whose object colour is the
// transmission colour dims and tints the light by the angle it is met at;
// an opaque faded one lets its fade share through; an opaque unfaded one
// blocks; a hole lets the light through unchanged. Full light levels pass
// without 32-bit wrap, and the material the occluder shares with the
// surface being lit keeps the values that surface's evaluation left.
#include "../../model/engine_fixture.h"
#include "model/class_system.h"
#include "model/material_instance.h"
#include "ren/light_record.h"
#include "ren/render_context.h"
#include "ren/render_memory.h"
#include "ren/render_node.h"
#include "ren/render_record.h"
#include "ren/trace/shadow_tests.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

// The leading fields of a layer's mapping record: its material instance
// and its mapping kind (0: no mapping coordinates needed).
struct LayerMapping {
    MaterialInstance *instance;
    int16_t kind;
};

class ShadowFilterTest : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        context = std::make_unique<RenderContext>();
        RenderContext *c = context.get();
        ResetRenderPools(c);
        c->settings.memoryBudget = 100000000;
        c->settings.renderMode = RENDER_LIGHTS_SHADOWS;
        c->scratchHit = &c->hits[0];
        c->bestHit = &c->hits[1];
        node = PoolNew<RenderNode>(c, &c->mainPool);
        node->kind = KindByte(NodeKind::Sphere);
        ball = NewRecord<SphereRecord>(c, node, 0);
        ball->kind = ball->memberNumber = RK_SPHERE;
        ball->centre = V3{0, 0, 5};
        ball->boundRadius = 1;  // squared, as the set-up leaves it
        ball->inverseRadius = 1;
        instance.node.type = CLASS_MATERIAL;
        instance.node.name = instance.name;
        instance.props.notBright = instance.props.notClear = instance.props.litSolid = 255;
        instance.coverage = 256;
        mapping.instance = &instance;
        cell.mapping = &mapping;
        c->activeLight = &light;
        DefaultSurfaceProperties(&c->defaultSurface);
    }
    void TearDown() override
    {
        FreeRenderPools(context.get());
        EngineFixture::TearDown();
    }
    void Colour(const uint8_t rgb[3], uint8_t fade)
    {
        std::memcpy(node->colour, rgb, 3);
        node->colour[3] = 0;
        node->fade = fade;
        std::memcpy(&context->objectColour, node->colour, 4);
    }
    // A shadow ray from the sample along +z meeting the ball at the
    // candidate distance; answers the filter's verdict.
    int Filter(V3 sample, double t, uint32_t level)
    {
        light.samplePosition = sample;
        context->ray.direction = V3{0, 0, 1};
        context->candidateDistance = t;
        for (int c = 0; c < 3; ++c)
            context->lightColour[c] = level;
        EXPECT_EQ(HitPointSet(context.get(), ball), 1);
        return ShadowFilter(context.get(), ball);
    }
    uint32_t Level(int c) const { return context->lightColour[c]; }

    std::unique_ptr<RenderContext> context;
    RenderNode *node = nullptr;
    SphereRecord *ball = nullptr;
    MaterialInstance instance{};
    LayerMapping mapping{};
    LayerCell cell{};
    LightRecord light{};
};

const uint8_t kWhite[3] = {255, 255, 255};

TEST_F(ShadowFilterTest, TransparentOccluderDimsByTheAngleWithoutWrap)
{
    node->layers = &cell;
    instance.props.clear = 255;
    Colour(kWhite, 0);
    const struct {
        const char *what;
        V3 sample;
        double t;
        uint32_t level, passed;
    } cases[] = {
        // (1 + 0.5) * 255 = 382; 255 * 65536 * 382 does not fit 32 bits
        {"met head-on at full level", {0, 0, 0}, 4, 65536, (255ull * 65536 * 382) >> 16},
        {"met head-on", {0, 0, 0}, 4, 1000, (255 * 1000 * 382) >> 16},
        // at the rim the cosine is 0: (0 + 0.5) * 255 = 127
        {"met at the rim", {1, 0, 0}, 5, 65536, (255ull * 65536 * 127) >> 16},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Filter(c.sample, c.t, c.level), 1);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(Level(k), c.passed);
    }
}

TEST_F(ShadowFilterTest, TransmissionColourTintsTheLight)
{
    node->layers = &cell;
    instance.props.clear = 255;
    const uint8_t amber[3] = {255, 128, 0};
    Colour(amber, 0);
    EXPECT_EQ(Filter({0, 0, 0}, 4, 1000), 1);
    EXPECT_EQ(Level(0), (255u * 1000 * 382) >> 16);
    EXPECT_EQ(Level(1), (128u * 1000 * 382) >> 16);
    EXPECT_EQ(Level(2), 0u);
}

TEST_F(ShadowFilterTest, OpaqueOccluderBlocksUnlessFaded)
{
    const struct {
        const char *what;
        uint8_t fade;
        int passes;
        uint32_t passed;
    } cases[] = {
        {"unfaded", 0, 0, 0},
        {"faded by 128: about half", 128, 1, 128u * 65536 / 255},
        {"faded fully", 255, 1, 65536},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Colour(kWhite, c.fade);
        EXPECT_EQ(Filter({0, 0, 0}, 4, 65536), c.passes);
        for (int k = 0; c.passes && k < 3; ++k)
            EXPECT_EQ(Level(k), c.passed);
    }
}

TEST_F(ShadowFilterTest, HoleLetsTheLightThroughUnchanged)
{
    node->layers = &cell;
    instance.coverage = -1;
    Colour(kWhite, 0);
    EXPECT_EQ(Filter({0, 0, 0}, 4, 777), 1);
    EXPECT_EQ(Level(0), 777u);
    EXPECT_EQ(Level(2), 777u);
}

TEST_F(ShadowFilterTest, SharedMaterialKeepsTheLitSurfacesValues)
{
    // The surface being lit was shaded with this instance's own block and
    // still reads it; the occluder's evaluation must not leave its own
    // values behind.
    node->layers = &cell;
    instance.props.clear = 255;
    instance.props.specular = 12.5;
    SurfaceColours litColours{};
    uint8_t litObject[4] = {9, 8, 7, 6};
    instance.colours = &litColours;
    instance.objectColour = litObject;
    const SurfaceProperties before = instance.props;
    Colour(kWhite, 0);
    EXPECT_EQ(Filter({0, 0, 0}, 4, 1000), 1);
    EXPECT_EQ(std::memcmp(&instance.props, &before, sizeof before), 0);
    EXPECT_EQ(instance.colours, &litColours);
    EXPECT_EQ(instance.objectColour, litObject);
    EXPECT_EQ(instance.coverage, 256);
}

TEST_F(ShadowFilterTest, CandidatePointAndItsCsgTree)
{
    // The point is the sample plus t along the light direction.
    light.samplePosition = V3{0.5, 0.25, 0};
    context->ray.direction = V3{0, 0, 1};
    context->candidateDistance = 4.5;
    EXPECT_EQ(HitPointSet(context.get(), ball), 1);
    EXPECT_DOUBLE_EQ(context->bestHit->point.x, 0.5);
    EXPECT_DOUBLE_EQ(context->bestHit->point.y, 0.25);
    EXPECT_DOUBLE_EQ(context->bestHit->point.z, 4.5);

    // A member of a CSG tree counts only where a member holds the point,
    // which then shades it; an empty tree holds nothing.
    auto *member = PoolNew<RenderNode>(context.get(), &context->mainPool);
    member->kind = KindByte(NodeKind::Degenerate);
    ball->csgGroup = member;
    EXPECT_EQ(HitPointSet(context.get(), ball), 0);
    EXPECT_EQ(ball->owner, node);
    member->kind = KindByte(NodeKind::Sphere);  // a solid without tests holds every point
    EXPECT_EQ(HitPointSet(context.get(), ball), 1);
    EXPECT_EQ(ball->owner, member);
}

}  // namespace
