// The built-in channel functions on hand-filled instances: what each
// selector prepares from a and b, and what the function then makes of the
// shader variables, against the table of each channel.
#include "core/lookup_tables.h"
#include "model/material_instance.h"
#include "ren/render_context.h"
#include "ren/trace/channel_builtins.h"
#include "ren/trace/material_channel_eval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

class Channels : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(InitLookupTables(), 1); }
    static void TearDownTestSuite() { FreeLookupTables(); }
    void SetUp() override
    {
        context = std::make_unique<RenderContext>();
        RenderContext &c = *context;
        double *cells[] = {&d[0], &d[1], &d[2], &d[3], &d[4], &d[5], &d[6], &d[7], &d[8], &d[9], &d[10], &d[11],
                           &d[12], &d[13], &d[14]};
        c.varX = cells[0], c.varY = cells[1], c.varZ = cells[2], c.varR = cells[3], c.varS = cells[4];
        c.varA = cells[5], c.varB = cells[6], c.varBx = cells[7], c.varBy = cells[8], c.varSz = cells[9];
        c.varT = cells[10], c.varRelx = cells[11], c.varRely = cells[12], c.varRelz = cells[13];
        c.varRed = &rgb[0], c.varGreen = &rgb[1], c.varBlue = &rgb[2];
        std::memset(&instance, 0, sizeof instance);
        instance.base.context = context.get();
        instance.base.width = 10;
        instance.base.height = 20;
        instance.base.coverage = 256;
        colours = SurfaceColours{};
        instance.base.colours = &colours;
    }

    // Selects kind `kind` with a and b for the channel; the channel.
    InstanceChannel &Select(int channel, int16_t kind, double a, double b)
    {
        InstanceChannel &ch = instance.channel[channel];
        ch.kind = kind;
        ch.a = a;
        ch.b = b;
        switch (channel) {
        case IN_COVERAGE: SelectCoverageFunction(&instance); break;
        case IN_COORDINATES: SelectCoordinateFunction(&instance); break;
        case IN_BUMP: SelectBumpFunction(&instance); break;
        default: SelectColourFunction(&instance); break;
        }
        return ch;
    }
    double Cover(int16_t kind, double a, double b)
    {
        InstanceChannel &ch = Select(IN_COVERAGE, kind, a, b);
        EXPECT_EQ(ch.kind, 3);
        return ch.function(context.get(), ch.a, ch.b);
    }

    std::unique_ptr<RenderContext> context;
    double d[16] = {};
    intptr_t rgb[3] = {};
    ExtMatInstance instance;
    SurfaceColours colours;
};

TEST_F(Channels, CoverageFunctionsFollowTheDistanceFromTheMappingOrigin)
{
    d[9] = 3.0;  // sz
    d[3] = 3.0;  // r
    EXPECT_EQ(Cover(3, 0.0, 0.0), 1.0);  // the radius sz still covers
    d[3] = 3.01;
    EXPECT_EQ(Cover(3, 0.0, 0.0), 0.0);
    d[3] = 2.0;
    EXPECT_DOUBLE_EQ(Cover(4, 2.0, 0.0), 0.5);    // 1 / (r / 2 + 1)
    d[3] = 1.0;
    EXPECT_DOUBLE_EQ(Cover(6, -4.0, 0.0), 0.75);  // a = -4 acts as 4
    d[3] = 4.0;
    EXPECT_DOUBLE_EQ(Cover(6, -4.0, 0.0), 0.0);
    d[3] = 2.0;
    EXPECT_DOUBLE_EQ(Cover(5, -2.0, 0.0), std::exp(1.0));  // grows with r for a negative a
    d[2] = 0.5;
    EXPECT_EQ(Cover(9, 0.0, 1.0), 1.0);
    d[2] = 1.5;
    EXPECT_EQ(Cover(9, 0.0, 1.0), 0.0);
}

TEST_F(Channels, TheTimeFadeScalesTheCoverageOnceAtSetUp)
{
    struct Case {
        double a, b, time;
        int coverage;
    };
    const Case cases[] = {{0, 0, 0.0, 256}, {0, 0, 1.0, 0}, {0, 0, 0.5, 128}, {0, 1, 0.25, 64}, {-3, 2, 0.5, 256}};
    for (const Case &c : cases) {
        instance.base.coverage = 256;
        context->time = c.time;
        InstanceChannel &ch = Select(IN_COVERAGE, 7, c.a, c.b);
        EXPECT_EQ(ch.kind, 7);
        EXPECT_EQ(instance.base.coverage, c.coverage) << c.a << " " << c.b << " " << c.time;
    }
}

TEST_F(Channels, CoordinateFunctionsMoveThePointThePictureIsReadAt)
{
    d[0] = 2.0, d[1] = 3.0;
    InstanceChannel &swap = Select(IN_COORDINATES, 5, 0.0, 0.0);
    swap.function(context.get(), swap.a, swap.b);
    EXPECT_EQ(d[0], 3.0);
    EXPECT_EQ(d[1], 2.0);
    // Shear: a becomes height / width x a (a = 0 counts as 1).
    InstanceChannel &shear = Select(IN_COORDINATES, 3, 0.0, 0.0);
    EXPECT_DOUBLE_EQ(shear.a, 2.0);
    shear.function(context.get(), shear.a, shear.b);
    EXPECT_DOUBLE_EQ(d[1], 2.0 + 3.0 * 2.0);
    // Wave: a in turns per picture width, b in picture heights.
    InstanceChannel &wave = Select(IN_COORDINATES, 4, 1.0, 0.5);
    EXPECT_DOUBLE_EQ(wave.a, 6.283185308 / 10.0);
    EXPECT_DOUBLE_EQ(wave.b, 10.0);
}

TEST_F(Channels, ColourFunctionsScaleShiftOrPaintTheColour)
{
    // Fade with a = 0 (becomes 1) and b = 0 (becomes 1) at r = 1 halves.
    d[3] = 1.0;
    rgb[0] = 200, rgb[1] = 100, rgb[2] = 7;
    InstanceChannel &fade = Select(IN_COLOUR, 3, 0.0, 0.0);
    fade.function(context.get(), fade.a, fade.b);
    EXPECT_EQ(rgb[0], 100);
    EXPECT_EQ(rgb[1], 50);
    EXPECT_EQ(rgb[2], 3);
    // A negative a makes the factor negative: the colour is clamped at 0.
    rgb[0] = 200;
    d[3] = 1.0;
    InstanceChannel &dark = Select(IN_COLOUR, 3, -3.0, 1.0);
    dark.function(context.get(), dark.a, dark.b);
    EXPECT_EQ(rgb[0], 0);
    // A far distance and a huge b saturate instead of wrapping.
    rgb[0] = 200;
    d[3] = 0.0;
    InstanceChannel &bright = Select(IN_COLOUR, 3, 1.0, 1e300);
    bright.function(context.get(), bright.a, bright.b);
    EXPECT_EQ(rgb[0], 255);
    // The key colour, whatever the colour was.
    instance.base.keyColour[0] = 10, instance.base.keyColour[1] = 20, instance.base.keyColour[2] = 230;
    InstanceChannel &key = Select(IN_COLOUR, 9, 0.0, 0.0);
    key.function(context.get(), key.a, key.b);
    EXPECT_EQ(rgb[0], 10);
    EXPECT_EQ(rgb[1], 20);
    EXPECT_EQ(rgb[2], 230);
    // A wave of amplitude b around the colour, clamped.
    rgb[0] = rgb[1] = rgb[2] = 250;
    d[0] = 2.5;  // a quarter of the width of 10: sin = 1
    InstanceChannel &wave = Select(IN_COLOUR, 4, 1.0, 0.0);
    EXPECT_DOUBLE_EQ(wave.b, 128.0);
    wave.function(context.get(), wave.a, wave.b);
    EXPECT_EQ(rgb[0], 255);
}

TEST_F(Channels, UnknownNumbersStayInactive)
{
    for (int channel : {IN_COVERAGE, IN_COORDINATES, IN_BUMP, IN_COLOUR}) {
        InstanceChannel &ch = Select(channel, 42, 1.0, 1.0);
        EXPECT_EQ(ch.kind, 42);
        EXPECT_EQ(ch.function, nullptr);
    }
}

TEST_F(Channels, ABuiltInCoverageOfZeroEndsTheEvaluationAndAHoleGoesOn)
{
    d[9] = 1.0;
    d[3] = 2.0;
    Select(IN_COVERAGE, 3, 0.0, 0.0);  // a disc of radius sz = 1: r = 2 is outside
    rgb[0] = 5;
    Select(IN_COLOUR, 9, 0.0, 0.0);
    colours.colour[0][0] = 99;
    EXPECT_EQ(EvalMaterialChannels(&instance), 0);
    EXPECT_EQ(colours.colour[0][0], 99);  // the colour channel did not run
    d[3] = 0.5;
    EXPECT_EQ(EvalMaterialChannels(&instance), 256);
    EXPECT_EQ(colours.colour[0][0], 0);   // the key colour (0, 0, 0) painted
}

}  // namespace
