// Texel addressing and fetching of image-mapped materials on hand-filled
// instances: columns and rows with repeat and mirroring (far, negative, not
// a number and infinite coordinates included), the 1/4096 interpolation
// weights, the blend toward the average colour, and the channels' coverage
// and property arithmetic.
#include "model/material_instance.h"
#include "pictures/picture.h"
#include "ren/render_context.h"
#include "ren/trace/image_map.h"
#include "ren/trace/material_channel_eval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Row {
    double x;
    uint16_t flags;
    int repeat;
    int column;
};

MaterialInstance Instance(int width, uint16_t flags, int repeat)
{
    MaterialInstance in{};
    in.width = static_cast<int16_t>(width);
    in.height = static_cast<int16_t>(width);
    in.lastColumn = in.lastRow = static_cast<int16_t>(width - 1);
    in.wrapWidth = in.wrapHeight = width * 65536;
    in.repeatU = in.repeatV = static_cast<int16_t>(repeat);
    in.props.materialFlags = flags;
    return in;
}

TEST(TexelColumn, RepeatMirrorAndFarCoordinatesFindTheirColumn)
{
    constexpr uint16_t R = MATF_REPEAT_U, M = MATF_MIRROR_U;
    const Row rows[] = {
        {3.5, 0, 0, 3},
        {-0.25, 0, 0, -1},          // left of the picture
        {10.0, 0, 0, -2},           // right of it without repeat
        {-0.25, R, 0, 9},           // repeat continues to the left
        {-0.25, R | M, 0, 0},       // tile -1 is odd: mirrored
        {-2.0, R, 0, 7},            // -2.0 lies in column -3
        {15.0, R, 2, 5},            // tile 1 of 2
        {25.0, R, 2, -1},           // tile 2 of 2: outside
        {-1.0, R, 2, -1},           // a counted repeat runs only from tile 0
        {15.0, R | M, 2, 4},
        {-1.0e7 + 0.5, R | M, 0, 0},  // column -10000000: tile -1000000 is even
        {-1.0e7 - 0.5, R, 0, 9},      // column -10000001: tile -1000001
        {-1.0e7 - 0.5, R | M, 0, 0},  // which is odd: mirrored
        {1.0e300, R, 0, -1},        // too far to wrap
        {1.0e300, 0, 0, -2},
        {-1.0e300, R | M, 0, -1},
        {kInf, 0, 0, -2},
        {-kInf, R, 0, -1},
        {kNaN, R, 0, -1},
        {kNaN, 0, 0, -1},
    };
    for (const Row &r : rows) {
        const MaterialInstance in = Instance(10, r.flags, r.repeat);
        EXPECT_EQ(TexelColumn(&in, r.x), r.column) << r.x << " flags " << r.flags << " repeat " << r.repeat;
    }
    // Rows follow their own flags.
    const MaterialInstance in = Instance(10, MATF_REPEAT_V | MATF_MIRROR_V, 0);
    EXPECT_EQ(TexelRow(&in, -0.25), 0);
    EXPECT_EQ(TexelColumn(&in, -0.25), -1);
}

class Fetch : public ::testing::Test {
protected:
    void SetUp() override
    {
        picture = std::make_unique<Picture>();
        picture->width = 10;
        picture->height = 1;
        picture->fetch = &FetchRgbaTexel;
        texels.assign(10 * 4, 0);
        for (int c = 0; c < 10; ++c)
            texels[4 * c] = static_cast<uint8_t>(100 + 10 * c);
        picture->rgba = texels.data();
        context = std::make_unique<RenderContext>();
        in = Instance(10, 0, 0);
        in.height = 1;
        in.picture = picture.get();
        in.context = context.get();
        in.objectColour = object;
    }
    void TearDown() override { picture->rgba = nullptr; }

    std::unique_ptr<Picture> picture;
    std::vector<uint8_t> texels;
    std::unique_ptr<RenderContext> context;
    MaterialInstance in{};
    uint8_t object[4] = {1, 2, 3, 4};
};

TEST_F(Fetch, InterpolationWeighsNeighboursInStepsOf1Over4096)
{
    uint8_t out[4];
    ASSERT_EQ(FetchFilteredTexel(&in, 3.5, 0.5, out), 1);
    EXPECT_EQ(out[0], 130);  // no interpolation: column 3
    in.props.materialFlags = MATF_INTERPOLATE_U;
    FetchFilteredTexel(&in, 3.0, 0.5, out);
    EXPECT_EQ(out[0], (2048 * 120 + 2048 * 130) >> 12);  // half of columns 2 and 3
    FetchFilteredTexel(&in, 3.9, 0.5, out);
    EXPECT_EQ(out[0], (1638 * 140 + 2457 * 130) >> 12);  // 0.6 of column 3, 0.4 of column 4
    // Outside the picture the object colour stands in.
    EXPECT_EQ(FetchFilteredTexel(&in, -3.0, 0.5, out), 0);
    EXPECT_EQ(out[0], 1);
}

TEST_F(Fetch, AKeyColouredTexelIsTheObjectColourAndCountsAsMissing)
{
    in.props.materialFlags = MATF_KEY_COLOUR;
    std::memcpy(in.keyColour, &texels[4 * 5], 3);
    uint8_t out[4];
    EXPECT_EQ(FetchTexel(&in, 5, 0, out), 0);
    EXPECT_EQ(std::memcmp(out, object, 4), 0);
    EXPECT_EQ(FetchTexel(&in, 4, 0, out), 1);
}

TEST_F(Fetch, AWideFootprintBlendsTowardTheAverageColour)
{
    ImagePyramid pyramid{picture.get(), 20.0, {100, 100, 100}};
    in.picture = &pyramid;
    in.props.evalFlags = EVAL_PYRAMID;
    texels[0] = 200;
    context->relativeFootprint = 0.5;  // f = 10
    uint8_t out[4];
    FetchTexel(&in, 0, 0, out);
    EXPECT_EQ(out[0], 110);
    context->relativeFootprint = 0.01;  // f below 1: the texel itself
    FetchTexel(&in, 0, 0, out);
    EXPECT_EQ(out[0], 200);
}

TEST(ShaderProperties, CoverageInPercentRoundsDownAsTheChannelsReadIt)
{
    RenderContext context{};
    double cells[32] = {};
    double *vars[] = {&cells[0], &cells[1], &cells[2], &cells[3], &cells[4], &cells[5], &cells[6],
                      &cells[7], &cells[8], &cells[9], &cells[10]};
    context.varBr = vars[0], context.varTr = vars[1], context.varTu = vars[2], context.varTs = vars[3];
    context.varSp = vars[4], context.varSb = vars[5], context.varRi = vars[6], context.varGs = vars[7];
    context.varGb = vars[8], context.varBh = vars[9], context.varS = vars[10];
    MaterialInstance in{};
    SetSurfaceProperties(&in, 50, 20, 10, 25, 4, 25, 0, 0, 75, -20);
    in.coverage = 255;
    LoadShaderProperties(&context, &in);
    EXPECT_DOUBLE_EQ(*context.varS, 99.0);  // 255 x 100 / 256, integer division
    EXPECT_EQ(static_cast<int>(*context.varS * 2.56), 253);
    EXPECT_NEAR(*context.varBr, 127 * 0.39215686274509803, 1e-12);
    EXPECT_NEAR(*context.varRi, 75.0, 1e-9);
    EXPECT_NEAR(*context.varBh, -20.0, 1e-9);
    in.coverage = 256;
    LoadShaderProperties(&context, &in);
    EXPECT_EQ(static_cast<int>(*context.varS * 2.56), 256);
}

}  // namespace
