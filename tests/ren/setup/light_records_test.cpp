// Light records of each light type: point lights with brightness and
// falloff tags, cone and beam spots, linear and area lights sampled in the
// shadowed and unshadowed light modes.
#include "render_scene_fixture.h"

#include "core/tag_list.h"
#include "ren/light_record.h"

#include <cmath>

namespace {

// ILBR and ILMP carry plain integers in these tests, while FLSF carries the address of a double
// that holds a percentage.
constexpr uint32_t kIlbr = TagId("ILBR");
constexpr uint32_t kIlmp = TagId("ILMP");
constexpr uint32_t kFlsf = TagId("FLSF");

class Lights : public RenderScene {
protected:
    // Counts entries on the context's light list. An area or line light built for shadows is one
    // entry however many samples it has, because its records lie side by side and are reached by
    // index, not through next.
    int Count()
    {
        int n = 0;
        for (LightRecord *l = ctx()->lights; l; l = l->next)
            ++n;
        return n;
    }
};

TEST_F(Lights, PointLightColourFalloffAndMode)
{
    ctx()->settings.renderMode = RENDER_LIGHTS_SHADOWS;
    // The scale is part of the divisor for brightness, so doubling it halves the light. Brightness
    // 80 is chosen to cancel it and leave the object's own colour bytes.
    ctx()->lightScale = 2.0;
    ObjectNode *light = Sphere(root_, {1, 2, 3}, 0.1, OF_LIGHT);
    TagSet(&light->tags, kIlbr, 80);
    // One value holds two settings: the 5 in its upper half comes back as the light's mode, and
    // the falloff comes from the same tag.
    TagSet(&light->tags, kIlmp, 0x50001);
    ASSERT_EQ(Build(), RENDER_DONE);
    EXPECT_EQ(ctx()->tree, nullptr) << "a light makes no node";
    ASSERT_EQ(Count(), 1);
    LightRecord *l = ctx()->lights;
    // 80 / (40 * 2) = 1 per colour byte.
    EXPECT_EQ(l->colour[0], 200u);
    EXPECT_EQ(l->colour[1], 100u);
    EXPECT_EQ(l->colour[2], 40u);
    EXPECT_EQ(l->colour[3], 0u);
    EXPECT_EQ(l->falloff, FALLOFF_LINEAR);
    EXPECT_EQ(l->falloffRadius, 1.0);
    EXPECT_EQ(l->mode, 5);
    EXPECT_EQ(l->shadow, SHADOW_TESTED);
    EXPECT_EQ(l->sampleCount, 1);
    EXPECT_NEAR(l->position.z, 3.0, 1e-9);
    // With a single sample, the sample point and the light's position coincide.
    EXPECT_EQ(l->samplePosition.x, l->position.x);
}

TEST_F(Lights, BrightColoursAreCappedAndModeThreeNeverShadows)
{
    ctx()->settings.renderMode = RENDER_LIGHTS;
    // A divisor this small pushes the colour far past the limit, so 65536 shows the cap and not a
    // computed brightness.
    ctx()->lightScale = 0.001;
    Sphere(root_, {0, 0, 0}, 0.1, OF_LIGHT);
    ASSERT_EQ(Build(), RENDER_DONE);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(ctx()->lights->colour[0], 65536u);
    EXPECT_EQ(ctx()->lights->shadow, SHADOW_NEVER);
}

TEST_F(Lights, LightsMakeNothingOutsideTheLightModes)
{
    for (int16_t mode : {RENDER_GREY, RENDER_SHADED_SIMPLE, RENDER_SHADED}) {
        ctx()->settings.renderMode = mode;
        ObjectNode *light = Sphere(root_, {0, 0, 0}, 0.1, OF_LIGHT);
        ASSERT_EQ(Build(), RENDER_DONE);
        EXPECT_EQ(ctx()->lights, nullptr) << mode;
        // Removing the light leaves each mode with a scene of exactly one light.
        Remove(light);
    }
}

TEST_F(Lights, AConeLightWithoutARadiusHasAnAlmostClosedCone)
{
    ctx()->settings.renderMode = RENDER_LIGHTS_SHADOWS;
    // Both radius vectors are zero, so the cone has a height but no opening angle.
    ConeDsc narrow{{0, 0, 5}, {0, 0, 0}, {0, 0, 0}, {0, 0, 3}, {0, 0, 8}, {1, 0, 0}, {0, 1, 0}, 0, 0};
    Prim(root_, ObjectType::Cone, &narrow, OF_LIGHT);
    ConeDsc wide{{0, 0, 5}, {3, 0, 0}, {0, 3, 0}, {0, 0, 4}, {0, 0, 9}, {1, 0, 0}, {0, 1, 0}, 0, 0};
    ObjectNode *soft = Prim(root_, ObjectType::Cone, &wide, OF_LIGHT);
    double half = 50.0;
    TagSet(&soft->tags, kFlsf, &half);
    ASSERT_EQ(Build(), RENDER_DONE);
    ASSERT_EQ(Count(), 2);
    // New lights go to the head of the list, so the cone added last comes first.
    LightRecord *second = ctx()->lights, *first = second->next;
    EXPECT_EQ(first->spot, SPOT_CONE);
    // The cosine of a zero half-angle would be 1; the record holds a value just below it, which
    // keeps the cone slightly open.
    EXPECT_DOUBLE_EQ(first->spotTerms[0], 0.9999);
    EXPECT_NEAR(first->position.z, 5.0, 1e-12) << "at the apex";
    EXPECT_NEAR(first->spotAxis.z, 1.0, 1e-12);
    EXPECT_EQ(second->softEdge, 1);
    EXPECT_NEAR(second->spotTerms[0], 0.8, 1e-12);  // 4 / sqrt(16 + 9)
    // The soft edge of 50 percent moves the inner limit halfway from the edge cosine to 1: 0.8 +
    // 0.5 * (1 - 0.8) = 0.9. The next term is the reciprocal of that band, 1 / (0.9 - 0.8) = 10.
    EXPECT_NEAR(second->spotTerms[1], 0.9, 1e-12);
    EXPECT_NEAR(second->spotTerms[2], 10.0, 1e-9);
}

TEST_F(Lights, CylinderLightsAreBeams)
{
    ctx()->settings.renderMode = RENDER_LIGHTS_SHADOWS;
    CylinderDsc beam{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 5}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                     {0, 0, 5}, {1, 0, 0}, {0, 1, 0}, 0, 0};
    ObjectNode *light = Prim(root_, ObjectType::Cylinder, &beam, OF_LIGHT);
    double quarter = 25.0;
    TagSet(&light->tags, kFlsf, &quarter);
    ASSERT_EQ(Build(), RENDER_DONE);
    ASSERT_EQ(Count(), 1);
    LightRecord *l = ctx()->lights;
    EXPECT_EQ(l->spot, SPOT_BEAM);
    // Beam limits are squared radii: 2 * 2 = 4 at the edge. A soft edge of 25 percent leaves an
    // inner radius of 0.75 * 2 = 1.5, squared 2.25.
    EXPECT_NEAR(l->spotTerms[0], 4.0, 1e-12);
    EXPECT_NEAR(l->spotTerms[1], 0.75 * 0.75 * 4.0, 1e-12);
    EXPECT_NEAR(l->spotTerms[2], 2.0, 1e-12);
    EXPECT_NEAR(l->spotTerms[3], 2.0, 1e-12);
}

TEST_F(Lights, AreaLightsSampleTheirRectangle)
{
    ctx()->settings.renderMode = RENDER_LIGHTS_SHADOWS;
    ctx()->settings.lightSamples = 1;
    RectangleDsc panel{{{0, 0, 0}, {4, 0, 0}, {0, 2, 0}, {0, 0, -1}}};
    Prim(root_, ObjectType::Rectangle, &panel, OF_LIGHT);
    ASSERT_EQ(Build(), RENDER_DONE);
    ASSERT_EQ(Count(), 1);
    LightRecord *block = ctx()->lights;
    EXPECT_EQ(block->shadow, SHADOW_AREA);
    EXPECT_EQ(block->rows, 2);
    EXPECT_EQ(block->columns, 2);
    // Four samples in each of the 2 x 2 cells. The stride of 8 is one column: 2 rows of 4 samples.
    EXPECT_EQ(block->sampleCount, 16);
    EXPECT_EQ(block->rowStride, 8);
    EXPECT_EQ(block->colour[0], 50u) << "200 over 2 x 2 cells";
    EXPECT_NEAR(block->position.x, 2.0, 1e-12);
    EXPECT_NEAR(block->position.y, 1.0, 1e-12);
    // Cell (0, 0): base at a / 4 + b / 4 with a = (2, 0, 0), b = (0, 1, 0).
    EXPECT_NEAR(block[0].samplePosition.x, 0.5, 1e-12);
    EXPECT_NEAR(block[0].samplePosition.y, 0.25, 1e-12);
    // The last sample of cell (0, 0) lies half a cell further along both sides: 0.5 + 1 = 1.5 and
    // 0.25 + 0.5 = 0.75.
    EXPECT_NEAR(block[3].samplePosition.x, 1.5, 1e-12);
    EXPECT_NEAR(block[3].samplePosition.y, 0.75, 1e-12);
    // The next column starts after the rows of this one.
    EXPECT_NEAR(block[8].samplePosition.x, 2.5, 1e-12);
    EXPECT_EQ(block[15].colour[0], 50u);
}

TEST_F(Lights, UnshadowedAreaAndLineLightsAreSingleSamples)
{
    ctx()->settings.renderMode = RENDER_LIGHTS;
    ctx()->settings.lightSamples = 1;
    RectangleDsc panel{{{0, 0, 0}, {4, 0, 0}, {0, 2, 0}, {0, 0, -1}}};
    Prim(root_, ObjectType::Rectangle, &panel, OF_LIGHT);
    ASSERT_EQ(Build(), RENDER_DONE);
    // Without shadows each of the 2 x 2 cells becomes a list entry of its own instead of part of
    // one block.
    EXPECT_EQ(Count(), 4);
    for (LightRecord *l = ctx()->lights; l; l = l->next)
        EXPECT_EQ(l->shadow, SHADOW_NEVER);
}

TEST_F(Lights, ShadowedLineLightsAreOneBlock)
{
    ctx()->settings.renderMode = RENDER_LIGHTS_SHADOWS;
    ctx()->settings.lightSamples = 2;
    // A length of 11 puts the 12 samples exactly 1 apart, with the first and last on the end
    // points.
    V3 ends[2] = {{0, 0, 0}, {11, 0, 0}};
    LineDsc line{2, ends, 1, 0, nullptr, nullptr};
    Prim(root_, ObjectType::Line, &line, OF_LIGHT);
    ASSERT_EQ(Build(), RENDER_DONE);
    ASSERT_EQ(Count(), 1);
    LightRecord *block = ctx()->lights;
    EXPECT_EQ(block->shadow, SHADOW_LINEAR);
    // D is the sample setting, here 2: D + 1 = 3 groups of 4 samples. The colour is shared among
    // the groups, 200 / 3 = 66 after truncation.
    EXPECT_EQ(block->sampleCount, 12);
    EXPECT_NEAR(block->position.x, 5.5, 1e-12);
    EXPECT_NEAR(block[11].samplePosition.x, 11.0, 1e-12);
    EXPECT_NEAR(block[1].samplePosition.x, 1.0, 1e-12);
    EXPECT_EQ(block->colour[0], 66u) << "200 over D + 1";

    ctx()->settings.renderMode = RENDER_LIGHTS;
    // Dropping the shadowed block makes the count cover the second build alone, which gives D + 1
    // = 3 separate lights.
    ctx()->lights = nullptr;
    ASSERT_EQ(Build(), RENDER_DONE);
    EXPECT_EQ(Count(), 3);
}

TEST_F(Lights, LightsAreOrdinaryObjectsInQueryTrees)
{
    ObjectNode *light = Sphere(root_, {0, 0, 10}, 1, OF_LIGHT);
    RenderNode *first = nullptr, *last = nullptr;
    // In query mode the light flag does not divert the object to the light list; it gets a node
    // like any sphere.
    ctx()->settings.renderMode = RENDER_QUERY;
    ASSERT_EQ(BuildQueryTree(ctx(), light, &first, &last, 0, 2, 0), 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(KindOf(first), NodeKind::Sphere);
    EXPECT_EQ(first, last);
    EXPECT_EQ(ctx()->lights, nullptr);
    light->flag |= OF_NO_QUERY;
    // first still points at the node of the earlier call, so the null below shows that the call
    // itself clears it. An object left out of queries still returns 1, as success with an empty
    // result.
    ASSERT_EQ(BuildQueryTree(ctx(), light, &first, &last, 0, 2, 0), 1);
    EXPECT_EQ(first, nullptr);
}

}  // namespace
