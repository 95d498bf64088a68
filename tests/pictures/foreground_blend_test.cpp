// The foreground blend spliced in front of a writer that keeps what it
// receives: the layer of the RenderContext given at open is laid over each
// row by its alpha; everything else of the row passes unchanged.
#include "core/class_calls.h"
#include "core/engine_globals.h"
#include "model/class_system.h"
#include "pictures/output_classes.h"
#include "ren/render_context.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr unsigned kKeeperClass = 951;
constexpr unsigned kBlendClass = 171;

std::vector<std::vector<RenOutPixel>> g_rows;
int g_rowWidth = 0;
bool g_refuse = false;

intptr_t Keeper(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    if (message == RO_LINE) {
        uintptr_t pixels = 0;
        TagVal(reinterpret_cast<const ArgTag *>(argument), RO_PIXELS, &pixels);
        const auto *row = reinterpret_cast<const RenOutPixel *>(pixels);
        g_rows.emplace_back(row, row + g_rowWidth);
        return g_refuse ? 0 : 1;
    }
    return RenOutDispatch(cls, object, message, argument);
}

uint32_t LayerPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    const uint8_t bytes[4] = {r, g, b, a};
    uint32_t pixel;
    std::memcpy(&pixel, bytes, sizeof pixel);
    return pixel;
}

class ForegroundBlendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&vorn, 0, sizeof vorn);
        g_vorn = &vorn;
        VnSetVorn(&vorn);
        ASSERT_EQ(InitClassSystem(), 1);
        ASSERT_NE(ClCreateTags(CLASS_RENOUT, CLTAG_DISPATCHER, Keeper, CLTAG_ID, kKeeperClass, CLTAG_NAME,
                               "Keeper", CLTAG_SIZE, sizeof(RenOut), 0),
                  nullptr);
        g_rows.clear();
        g_refuse = false;
        context = std::make_unique<RenderContext>();
        writer = VnObjCreate(kKeeperClass, nullptr);
        blend = static_cast<PostProcessor *>(VnObjCreate(kBlendClass, nullptr));
        ASSERT_NE(blend, nullptr);
        blend->next = writer;  // spliced in front of the writer, as the set-up does
    }
    void TearDown() override
    {
        VnSendMsg(blend, 2, 0);
        VnSendMsg(writer, 2, 0);
        VnClFree();
        VnSetVorn(nullptr);
        g_vorn = nullptr;
    }

    // Sends one row through the open blend; the row the writer received.
    std::vector<RenOutPixel> Through(int y, std::vector<RenOutPixel> row, intptr_t expected = 1)
    {
        g_rowWidth = static_cast<int>(row.size());
        EXPECT_EQ(SendMsgTags(blend, RO_LINE, RO_ROW, y, RO_PIXELS, row.data(), 0), expected);
        return g_rows.empty() ? std::vector<RenOutPixel>{} : g_rows.back();
    }

    GlobalContext vorn;
    std::unique_ptr<RenderContext> context;
    void *writer = nullptr;
    PostProcessor *blend = nullptr;
};

TEST_F(ForegroundBlendTest, LayerAlphaWeighsTheRowAgainstTheLayer)
{
    std::vector<uint32_t> pixels = {
        LayerPixel(255, 255, 255, 255), LayerPixel(10, 20, 30, 0), LayerPixel(255, 255, 255, 128),
        LayerPixel(0, 0, 0, 0),         LayerPixel(9, 9, 9, 255),  LayerPixel(200, 100, 50, 51),
    };
    ForegroundBuffer layer{pixels.data(), 3, 2};
    context->foreground = &layer;
    ASSERT_EQ(SendMsgTags(blend, RO_OPEN, RO_CONTEXT, context.get(), 0), 1);

    const RenOutPixel a{100, 150, 200, 77, 12.5, 3, -4};
    const RenOutPixel black{0, 0, 0, 9, 100000.0, 0, 0};
    std::vector<RenOutPixel> row0 = Through(0, {a, a, black});
    ASSERT_EQ(row0.size(), 3u);
    EXPECT_EQ(row0[0].red, 100);  // full alpha: unchanged
    EXPECT_EQ(row0[0].blue, 200);
    EXPECT_EQ(row0[1].red, 10);  // no alpha: the layer's colour
    EXPECT_EQ(row0[1].green, 20);
    EXPECT_EQ(row0[1].blue, 30);
    EXPECT_EQ(row0[2].red, 127);  // 255 x 127 / 255 over black
    EXPECT_EQ(row0[2].blue, 127);
    for (const RenOutPixel &p : row0) {
        EXPECT_TRUE(p.alpha == 77 || p.alpha == 9);
        EXPECT_TRUE(p.depth == 12.5 || p.depth == 100000.0);
    }
    EXPECT_EQ(row0[1].alpha, 77);
    EXPECT_EQ(row0[1].extra1, 3);
    EXPECT_EQ(row0[1].extra2, -4);

    std::vector<RenOutPixel> row1 = Through(1, {a, a, a});
    EXPECT_EQ(row1[0].red, 0);
    EXPECT_EQ(row1[1].red, 100);
    EXPECT_EQ(row1[2].red, (200 * 204 + 100 * 51) / 255);
    EXPECT_EQ(row1[2].blue, (50 * 204 + 200 * 51) / 255);

    // A row outside the layer passes unchanged; a refused row is refused.
    EXPECT_EQ(Through(2, {black, black, black})[1].red, 0);
    g_refuse = true;
    Through(0, {a, a, a}, 0);
    EXPECT_EQ(SendMsgTags(blend, RO_CLOSE, RO_SUCCESS, 1, 0), 1);
}

TEST_F(ForegroundBlendTest, WithoutALayerOrWithPreviewRowsNothingChanges)
{
    const RenOutPixel a{100, 150, 200, 77, 12.5, 3, -4};
    // No context at open, then a context without a layer.
    ASSERT_EQ(VnSendMsg(blend, RO_OPEN, 0), 1);
    EXPECT_EQ(Through(0, {a})[0].red, 100);
    ASSERT_EQ(SendMsgTags(blend, RO_OPEN, RO_CONTEXT, context.get(), 0), 1);
    EXPECT_EQ(Through(0, {a})[0].red, 100);

    // A preview chain carries grey values: the layer is left unused, so a
    // row of 32-bit values is never read as pixels.
    std::vector<uint32_t> pixels(4, LayerPixel(1, 2, 3, 0));
    ForegroundBuffer layer{pixels.data(), 4, 1};
    context->foreground = &layer;
    context->mainGeometry.content = RO_CONTENT_PREVIEW;
    ASSERT_EQ(SendMsgTags(blend, RO_OPEN, RO_CONTEXT, context.get(), 0), 1);
    int32_t grey[4] = {5, 6, 7, 8};
    g_rowWidth = 0;
    EXPECT_EQ(SendMsgTags(blend, RO_LINE, RO_ROW, 0, RO_PIXELS, grey, 0), 1);
    EXPECT_EQ(grey[0], 5);
    EXPECT_EQ(grey[3], 8);
}

}  // namespace
