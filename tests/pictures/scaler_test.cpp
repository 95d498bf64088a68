// The Scaler in front of a writer that keeps its rows: what the render is
// asked to make at attach, and what the writer receives. Replicating
// repeats every rendered pixel and row up to the written size; supersampling
// averages each block of rendered pixels into one written pixel.
#include "keeper_output.h"

#include "core/class_calls.h"
#include "core/engine_globals.h"
#include "model/class_system.h"
#include "model/message_id.h"
#include "pictures/post_processor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// The tests put a Scaler in front of a writer that records its rows, drive both through class
// messages and compare the recorded rows with values worked out by hand. Factors are set first,
// then the writer and after it the Scaler attach to one shared geometry, which the Scaler rewrites
// to the size to be rendered. Open, rows and close then go to the Scaler, which passes scaled rows
// on. Positive factors replicate and negative ones supersample. The recorded rows sit in static
// members of Keeper, so a test that runs a second picture has to clear them itself.
class ScalerTest : public KeptOutputTest {
protected:
    ScalerTest() : KeptOutputTest(CLASS_SCALER) {}

    // Sets the factors and attaches writer and Scaler to a picture of
    // w x h; the geometry as the render then sees it.
    RenOutGeometry Attach(int fx, int fy, int w, int h, uint32_t content = RO_CONTENT_SHADED,
                          intptr_t expected = 1)
    {
        // The factors must be in place before the attach, since the attach works out the rendered
        // size from them. The trailing 0 ends the tag list.
        SendMsgTags(scaler, MSG_SET_ATTRS, PP_PARAM1, fx, PP_PARAM2, fy, 0);
        RenOutGeometry g{};
        g.frameWidth = static_cast<int16_t>(w);
        g.frameHeight = static_cast<int16_t>(h);
        g.width = static_cast<int16_t>(w);
        g.height = static_cast<int16_t>(h);
        g.content = content;
        g.requests = (content & RO_CONTENT_PREVIEW) ? uint32_t{RO_REQUEST_PREVIEW} : 0u;
        g.aspect = 1.0;
        // The writer attaches first and becomes the chain head; the Scaler then takes its place in
        // front. A refused Scaler therefore leaves the writer as head.
        EXPECT_EQ(SendMsgTags(writer, RO_ATTACH, RO_GEOMETRY, &g, RO_SETTINGS, this, 0), 1);
        EXPECT_EQ(SendMsgTags(scaler, RO_ATTACH, RO_GEOMETRY, &g, RO_SETTINGS, this, 0), expected);
        return g;
    }

    intptr_t Line(int r, const void *pixels, uintptr_t background = 0)
    {
        return SendMsgTags(scaler, RO_LINE, RO_ROW, r, RO_PIXELS, pixels, RO_BACKGROUND, background, 0);
    }

    // A reference to the base class's object pointer, not a copy, so it follows that pointer if it
    // is set after construction.
    void *&scaler = output;
};

// The initialiser follows the field order red, green, blue, alpha, depth, extra1, extra2; alpha
// and both extras stay 0.
RenOutPixel Pixel(uint8_t r, uint8_t g, uint8_t b, double depth = 0.0)
{
    return RenOutPixel{r, g, b, 0, depth, 0, 0};
}

TEST_F(ScalerTest, AttachAsksTheRenderForTheScaledPicture)
{
    // Input factors and written size, then the geometry expected after the attach.
    struct Case {
        int fx, fy, w, h;
        int16_t renderW, renderH, frameW;
        double aspect;
    };
    // The rendered size rounds up but the frame rounds down: 641 by 2 gives width 321 and frame
    // width 320. When replicating, the aspect is multiplied by fy / fx, so 1 x 3 gives 3.0 and 2 x
    // 0, taken as 2 x 1, gives 0.5. When supersampling it is the other way round, 3 / 1 = 3.0.
    const Case cases[] = {
        {2, 2, 641, 512, 321, 256, 320, 1.0},    // replicating rounds the rendered size up
        {1, 3, 640, 512, 640, 171, 640, 3.0},    // 512 rows by 3: 171 rendered rows
        {-3, -1, 100, 50, 300, 50, 300, 3.0},    // supersampling 3 x 1: aspect x 3
        {-2, -2, 64, 32, 128, 64, 128, 1.0},     // supersampling 2 x 2
        {2, 0, 64, 32, 32, 32, 32, 0.5},         // a factor of 0 counts as 1
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.fx << " x " << c.fy << " on " << c.w << " x " << c.h);
        const RenOutGeometry g = Attach(c.fx, c.fy, c.w, c.h);
        EXPECT_EQ(g.width, c.renderW);
        EXPECT_EQ(g.height, c.renderH);
        EXPECT_EQ(g.frameWidth, c.frameW);
        EXPECT_DOUBLE_EQ(g.aspect, c.aspect);
        EXPECT_EQ(g.chainHead, scaler);
    }
}

// Width 10000 times 4 is 40000, more than the 32767 a signed 16-bit width can hold, so the attach
// returns 0 and must leave the geometry alone.
TEST_F(ScalerTest, SizesPastSixteenBitsRefuseTheAttach)
{
    const RenOutGeometry g = Attach(-4, -1, 10000, 10, RO_CONTENT_SHADED, 0);
    EXPECT_EQ(g.width, 10000);  // left as it was
    EXPECT_EQ(g.chainHead, writer);
}

TEST_F(ScalerTest, ReplicatingRepeatsPixelsAndRowsUpToTheWrittenSize)
{
    // 5 pixels by 2 round up to 3 and 8 rows by 3 round up to 3, so the last rendered pixel and
    // row are cut short when blown up.
    const RenOutGeometry g = Attach(2, 3, 5, 8);
    ASSERT_EQ(g.width, 3);
    ASSERT_EQ(g.height, 3);
    ASSERT_EQ(VnSendMsg(scaler, RO_OPEN, 0), 1);
    for (int r = 0; r < g.height; ++r) {
        std::vector<RenOutPixel> row = {Pixel(10 * r, 1, 2), Pixel(10 * r + 1, 3, 4), Pixel(10 * r + 2, 5, 6)};
        ASSERT_EQ(Line(r, row.data()), 1);
    }
    // Rows 0..7: three of each rendered row, the last one only twice.
    ASSERT_EQ(Keeper::rows.size(), 8u);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(Keeper::rows[k].number, k);
        const auto &p = Keeper::rows[k].pixels;
        ASSERT_EQ(p.size(), 5u);
        // Written rows 0 to 2 come from rendered row 0, 3 to 5 from row 1, and 6 and 7 from row 2.
        // Across, pixels 0 and 1 repeat the first rendered pixel, 2 and 3 the second, and 4 is the
        // third, used once.
        const int r = k / 3;
        EXPECT_EQ(p[0].red, 10 * r);
        EXPECT_EQ(p[1].red, 10 * r);
        EXPECT_EQ(p[2].red, 10 * r + 1);
        EXPECT_EQ(p[4].red, 10 * r + 2);
        EXPECT_EQ(p[4].blue, 6);
    }
    // The success value given to the Scaler has to reach the writer behind it unchanged.
    EXPECT_EQ(SendMsgTags(scaler, RO_CLOSE, RO_SUCCESS, 1, 0), 1);
    EXPECT_EQ(Keeper::lastSuccess, 1u);
}

TEST_F(ScalerTest, SupersamplingAveragesEachBlockAndSendsItAfterItsLastRow)
{
    const RenOutGeometry g = Attach(-2, -2, 2, 1);
    ASSERT_EQ(g.width, 4);
    ASSERT_EQ(g.height, 2);
    ASSERT_EQ(VnSendMsg(scaler, RO_OPEN, 0), 1);
    std::vector<RenOutPixel> top = {Pixel(0, 0, 0), Pixel(3, 100, 255), Pixel(10, 10, 10), Pixel(20, 20, 20)};
    std::vector<RenOutPixel> bottom = {Pixel(1, 0, 0), Pixel(0, 101, 255), Pixel(30, 30, 30), Pixel(40, 40, 41)};
    ASSERT_EQ(Line(0, top.data()), 1);
    // The first row of a block is only summed; nothing may reach the writer until the second row
    // completes the block.
    EXPECT_TRUE(Keeper::rows.empty());
    ASSERT_EQ(Line(1, bottom.data()), 1);
    ASSERT_EQ(Keeper::rows.size(), 1u);
    EXPECT_EQ(Keeper::rows[0].number, 0);
    const auto &p = Keeper::rows[0].pixels;
    EXPECT_EQ(p[0].red, 1);  // (0 + 3 + 1 + 0) / 4
    // Sums are divided with truncation: green is 201 / 4 = 50 and blue 510 / 4 = 127.
    EXPECT_EQ(p[0].green, 50);
    EXPECT_EQ(p[0].blue, 127);
    EXPECT_EQ(p[1].red, 25);
    EXPECT_EQ(p[1].blue, 25);  // 101 / 4, truncated
}

TEST_F(ScalerTest, DepthAndExtraValuesAverageWhenTheOutputsBehindAskForThem)
{
    SendMsgTags(scaler, MSG_SET_ATTRS, PP_PARAM1, -2, PP_PARAM2, -1, 0);
    RenOutGeometry g{};
    g.frameWidth = g.width = 1;
    g.frameHeight = g.height = 1;
    g.content = RO_CONTENT_SHADED;
    // The geometry is built by hand here because Attach sets no depth or extra request, and these
    // bits are what the test is about.
    g.requests = RO_REQUEST_DEPTH | RO_REQUEST_EXTRA;
    g.aspect = 1.0;
    ASSERT_EQ(SendMsgTags(writer, RO_ATTACH, RO_GEOMETRY, &g, 0), 1);
    ASSERT_EQ(SendMsgTags(scaler, RO_ATTACH, RO_GEOMETRY, &g, 0), 1);
    ASSERT_EQ(VnSendMsg(scaler, RO_OPEN, 0), 1);
    // Extra values whose sum passes 16 bits still average right.
    std::vector<RenOutPixel> row = {{0, 0, 0, 0, 2.0, 30000, -30000}, {0, 0, 0, 0, 4.0, 30000, -30000}};
    ASSERT_EQ(Line(0, row.data()), 1);
    ASSERT_EQ(Keeper::rows.size(), 1u);
    EXPECT_DOUBLE_EQ(Keeper::rows[0].pixels[0].depth, 3.0);
    // The two values add up to 60000, past the signed 16-bit limit of 32767, so the sum needs a
    // wider type than the field.
    EXPECT_EQ(Keeper::rows[0].pixels[0].extra1, 30000);
    EXPECT_EQ(Keeper::rows[0].pixels[0].extra2, -30000);
}

TEST_F(ScalerTest, PreviewRowsScaleAsGreyValuesWithTheirBackground)
{
    RenOutGeometry g = Attach(-2, -2, 2, 1, RO_CONTENT_PREVIEW);
    ASSERT_EQ(VnSendMsg(scaler, RO_OPEN, 0), 1);
    int32_t top[4] = {10, 20, 300, 400}, bottom[4] = {30, 40, 500, 600};
    ASSERT_EQ(Line(0, top, 7), 1);
    ASSERT_EQ(Line(1, bottom, 9), 1);
    ASSERT_EQ(Keeper::rows.size(), 1u);
    // Grey values are averaged without capping at 255: (300 + 400 + 500 + 600) / 4 = 450. The
    // background is that of the block's last row, 9 rather than 7.
    EXPECT_EQ(Keeper::rows[0].grey, (std::vector<int32_t>{25, 450}));
    EXPECT_EQ(Keeper::rows[0].background, 9u);
    SendMsgTags(scaler, RO_CLOSE, RO_SUCCESS, 1, 0);

    Keeper::rows.clear();
    g = Attach(2, 2, 3, 3, RO_CONTENT_PREVIEW);
    ASSERT_EQ(g.width, 2);
    ASSERT_EQ(VnSendMsg(scaler, RO_OPEN, 0), 1);
    int32_t line[2] = {5, 6};
    // Rendered row 0 is never sent. The written number comes from the row number in the message, 1
    // x 2 = 2, not from a count of rows received.
    ASSERT_EQ(Line(1, line, 4), 1);
    ASSERT_EQ(Keeper::rows.size(), 1u);  // row 3 lies below the picture
    EXPECT_EQ(Keeper::rows[0].number, 2);
    EXPECT_EQ(Keeper::rows[0].grey, (std::vector<int32_t>{5, 5, 6}));
    EXPECT_EQ(Keeper::rows[0].background, 4u);
}

TEST_F(ScalerTest, ARefusedRowIsRefusedAndACopyScalesAsItsSourceDoes)
{
    Attach(1, 2, 2, 4);
    ASSERT_EQ(VnSendMsg(scaler, RO_OPEN, 0), 1);
    Keeper::refuseRow = 1;
    std::vector<RenOutPixel> row(2, Pixel(1, 2, 3));
    // Rendered row 0 becomes written rows 0 and 1, so one refused repeat is enough to make the
    // whole row fail.
    EXPECT_EQ(Line(0, row.data()), 0);
    SendMsgTags(scaler, RO_CLOSE, RO_SUCCESS, 0, 0);
    EXPECT_EQ(Keeper::lastSuccess, 0u);

    // A copy carries the factors and the mode.
    SendMsgTags(scaler, MSG_SET_ATTRS, PP_PARAM1, -2, PP_PARAM2, -2, 0);
    void *copy = VnObjCreate(CLASS_SCALER, nullptr);
    ASSERT_NE(copy, nullptr);
    // The copy never gets factors of its own; growing 8 to 16 below shows that it took -2 x -2
    // from its source.
    VnSendMsg(copy, MSG_SET, reinterpret_cast<intptr_t>(scaler));
    RenOutGeometry g{};
    g.frameWidth = g.width = 8;
    g.frameHeight = g.height = 8;
    g.aspect = 1.0;
    ASSERT_EQ(SendMsgTags(copy, RO_ATTACH, RO_GEOMETRY, &g, 0), 1);
    EXPECT_EQ(g.width, 16);
    EXPECT_EQ(g.height, 16);
    VnSendMsg(copy, 2, 0);
}

}  // namespace
