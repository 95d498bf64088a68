// The render-time set-up of a material without a picture: its percent
// fields become shading values, its effect percent the coverage, its flags
// the evaluation flags; message 502 hands out the object colour. Values far
// outside the percent range saturate instead of wrapping.
#include "engine_fixture.h"

#include "model/material_instance.h"
#include "model/message_id.h"

#include <cstring>
#include <limits>

namespace {

// One material and one instance serve a whole test. The material answers the messages that
// allocate and free the instance, so it is made first and deleted last.
class MaterialSetup : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        material = static_cast<Material *>(VnObjCreate(CLASS_MATERIAL, nullptr));
        ASSERT_NE(material, nullptr);
        VnSendMsg(material, MSG_DEFAULTS, 0);
        std::strcpy(material->name, "stone");
        instance = reinterpret_cast<MaterialInstance *>(VnSendMsg(material, MSG_ALLOC_INSTANCE, 0));
        ASSERT_NE(instance, nullptr);
    }
    void TearDown() override
    {
        VnSendMsg(material, MSG_FREE_INSTANCE, reinterpret_cast<intptr_t>(instance));
        VnSendMsg(material, MSG_DELETE, 0);
        EngineFixture::TearDown();
    }
    // EXPECT is used because the fatal ASSERT forms only work in functions returning void. Each
    // call sets up the same instance again, so a test can change fields of the material and call
    // it once more.
    MaterialInstance *SetupInstance()
    {
        EXPECT_NE(VnSendMsg(material, MSG_SETUP_INSTANCE, reinterpret_cast<intptr_t>(instance)), 0);
        return instance;
    }
    Material *material = nullptr;
    MaterialInstance *instance = nullptr;
};

TEST_F(MaterialSetup, PercentFieldsBecomeShadingValues)
{
    // In the third row 50 percent becomes 127 and 40 percent 102; notBright is 255 - 127 = 128,
    // litClear 102 x 128 / 256 = 51 and litSolid 153 x 128 / 256 = 76 after truncation. The second
    // row tells 256 from 255 as divisor: 255 x 204 / 256 is 203, where 255 would give 204.
    struct {
        int16_t bril, tran;
        int32_t bright, notBright, clear, litClear, litSolid;
    } cases[] = {
        {100, 0, 254, 1, 0, 0, 0},  // 100 x 2.55 is just below 255 in doubles
        {20, 0, 51, 204, 0, 0, 203},
        {50, 40, 127, 128, 102, 51, 76},
        {0, 100, 0, 255, 254, 253, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bril);
        SetSurfaceProperties(instance, c.bril, c.tran, 0, 0, 0, 0, 0, 0, 0, 0);
        const SurfaceProperties &p = instance->props;
        EXPECT_EQ(p.bright, c.bright);
        EXPECT_EQ(p.notBright, c.notBright);
        EXPECT_EQ(p.clear, c.clear);
        EXPECT_EQ(p.notClear, 255 - c.clear);
        EXPECT_EQ(p.litClear, c.litClear);
        EXPECT_EQ(p.litSolid, c.litSolid);
        // These two come from subtraction instead of a truncated product, so the parts add up
        // exactly: in the third row brightClear is 102 - 51 = 51 and brightSolid 127 - 51 = 76.
        EXPECT_EQ(p.brightClear, p.clear - p.litClear);
        EXPECT_EQ(p.brightSolid, p.bright - p.brightClear);
    }
    SetSurfaceProperties(instance, 0, 0, 10, 40, 20, 25, 3.9, -2.5, 0, -20);
    const SurfaceProperties &p = instance->props;
    EXPECT_DOUBLE_EQ(p.specular, 9.0);
    EXPECT_DOUBLE_EQ(p.specularBrightness, 400.0);
    EXPECT_DOUBLE_EQ(p.turbulence, 1.0);
    EXPECT_DOUBLE_EQ(p.tbsaFactor, 1.0);
    // Both values are cut toward zero: 3.9 becomes 3 and -2.5 becomes -2, not -3.
    EXPECT_EQ(p.dither, 3);
    EXPECT_EQ(p.roughness, -2);
    EXPECT_EQ(p.refraction, 0.0001);  // no refraction still bends a little
    EXPECT_DOUBLE_EQ(instance->bumpScale, -0.01);

    // Far outside the percent range: saturated, never wrapped.
    SetSurfaceProperties(instance, 1e12, -1e12, 0, 0, 0, 0, 1e30, -1e30, 75, 0);
    EXPECT_EQ(instance->props.bright, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(instance->props.clear, std::numeric_limits<int32_t>::min());
    // 255 - 2147483647 is -2147483392, which still fits the field.
    EXPECT_LT(instance->props.notBright, 0);
    EXPECT_EQ(instance->props.dither, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(instance->props.roughness, std::numeric_limits<int32_t>::min());
    EXPECT_DOUBLE_EQ(instance->props.refraction, 0.5625);
}

TEST_F(MaterialSetup, SetupGivesCoverageScalesAndEvaluationFlags)
{
    // The coverage is the percent times 2.56, cut to a whole number: 33 gives 84.48 and so 84.
    // 32767 would give about 83883 and stops at the largest short.
    struct {
        int16_t effc;
        int16_t coverage;
    } cover[] = {{100, 256}, {50, 128}, {33, 84}, {0, 0}, {32767, 32767}};
    for (const auto &c : cover) {
        material->effc = c.effc;
        EXPECT_EQ(SetupInstance()->coverage, c.coverage) << c.effc;
    }

    // splw and frey are zero on purpose: the scales below must stay usable, with scaleU 3 from
    // frex alone and scaleV 1 / 4 from splh alone.
    material->bril = 0, material->tran = 30, material->frex = 3, material->frey = 0;
    material->splw = 0.0, material->splh = 4.0, material->splu = 0.5;
    material->mapFlags = static_cast<int16_t>(MATF_PYRAMID | MATF_NEEDS_MAPPING | MATF_LAST_LAYER);
    material->colour[0] = 9, material->colour[3] = 4;
    SetupInstance();
    EXPECT_EQ(instance->picture, nullptr);
    EXPECT_EQ(instance->width, 1);
    EXPECT_EQ(instance->height, 1);
    EXPECT_EQ(instance->mapFlags, 0);  // no picture: the picture uses nothing
    EXPECT_DOUBLE_EQ(instance->scaleU, 3.0);
    EXPECT_DOUBLE_EQ(instance->scaleV, 0.25);
    EXPECT_DOUBLE_EQ(instance->offsetU, 0.5);
    EXPECT_EQ(instance->repeatU, 3);
    EXPECT_EQ(instance->keyColour[0], 9);
    EXPECT_EQ(instance->keyColour[3], 4);
    // No averaged picture without a picture; the other flags are kept.
    EXPECT_EQ(instance->props.materialFlags, MATF_NEEDS_MAPPING | MATF_LAST_LAYER);
    EXPECT_EQ(instance->props.evalFlags, EVAL_TRANSPARENT | EVAL_LIT | EVAL_RUN_CHANNELS);
    EXPECT_STREQ(instance->name, "stone");
    // The node's name must point into the instance itself, so that it stays valid as long as the
    // instance does.
    EXPECT_EQ(instance->node.name, instance->name);

    material->bril = 100, material->tran = 0, material->mapFlags = 0;
    SetupInstance();
    // The flags are built anew, so the transparent and channel flags of the former set-up are
    // gone. EVAL_LIT stays even at 100 percent, which agrees with notBright being 1 there.
    EXPECT_EQ(instance->props.evalFlags, EVAL_REFLECTS | EVAL_LIT);
}

TEST_F(MaterialSetup, EvaluationWithoutAPictureGivesTheObjectColour)
{
    material->effc = 75;
    SetupInstance();
    uint8_t object[4] = {10, 20, 30, 40};
    SurfaceColours colours{};
    instance->colours = &colours;
    instance->objectColour = object;
    // 75 percent is 75 x 2.56 = 192, and the evaluation answers with this coverage.
    EXPECT_EQ(VnSendMsg(instance, MSG_EVAL_INSTANCE, reinterpret_cast<intptr_t>(instance)), 192);
    for (const auto &entry : colours.colour)
        EXPECT_EQ(std::memcmp(entry, object, 4), 0);
}

}  // namespace
