// "Depth of Field" in front of a writer that keeps its rows: the radius and
// edge weight it takes from the blur, the blur weight of a pixel by its
// depth, the margins it asks of the render, and the rows the writer gets:
// exactly its own height, numbered from 0, each from its first column,
// sharp in the focal plane and blurred away from it.
#include "keeper_output.h"

#include "core/class_calls.h"
#include "core/engine_globals.h"
#include "model/class_system.h"
#include "model/message_id.h"
#include "pictures/output_classes.h"
#include "pictures/post_processor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

TEST(DepthOfFieldRadius, GrowsWithTheBlurUpToFiveUnitsOfOneSixHundredFortiethOfTheWidth)
{
    struct Case {
        int width;
        double blur;
        int radius, edgeWeight;
    };
    const Case cases[] = {
        {640, 1.0, 1, 255},   // a 3 x 3 neighbourhood at full weight
        {640, 1.5, 2, 127},   // a 5 x 5 one whose outer square weighs half
        {640, -8.0, 5, 255},  // the blur taken as 5
        {256, 5.0, 2, 255},
        {0, 3.0, 0, 255},
    };
    for (const Case &c : cases) {
        int32_t edge = -1;
        EXPECT_EQ(DepthOfFieldRadius(c.width, c.blur, &edge), c.radius) << c.width << " " << c.blur;
        EXPECT_EQ(edge, c.edgeWeight) << c.width << " " << c.blur;
    }
}

TEST(DepthOfFieldWeight, IsZeroInFocusHalfAtTheFalloffAndNeverDividesByZero)
{
    EXPECT_EQ(DepthOfFieldWeight(10.0, 10.0, 2.0), 0);
    EXPECT_EQ(DepthOfFieldWeight(12.0, 10.0, 2.0), 127);
    EXPECT_EQ(DepthOfFieldWeight(8.0, 10.0, 2.0), 127);
    EXPECT_GE(DepthOfFieldWeight(100000.0, 10.0, 0.1), 254);
    // The camera at the aim point: distance and falloff both 0.
    EXPECT_EQ(DepthOfFieldWeight(0.0, 0.0, 0.0), 0);
}

class DepthOfFieldTest : public KeptOutputTest {
protected:
    DepthOfFieldTest() : KeptOutputTest(CLASS_DEPTH_OF_FIELD) {}

    RenOutGeometry Attach(int w, int h, int border, double blur, double range, double focus)
    {
        SendMsgTags(filter, MSG_SET_ATTRS, PP_PARAM1, &range, PP_PARAM2, &blur, PP_PARAM3, &focus, 0);
        RenOutGeometry g{};
        g.frameWidth = static_cast<int16_t>(w);
        g.frameHeight = static_cast<int16_t>(h);
        g.width = static_cast<int16_t>(w);
        g.height = static_cast<int16_t>(h);
        g.borderX = g.borderY = static_cast<int16_t>(border);
        g.content = RO_CONTENT_SHADED;
        g.aspect = 1.0;
        EXPECT_EQ(SendMsgTags(writer, RO_ATTACH, RO_GEOMETRY, &g, 0), 1);
        EXPECT_EQ(SendMsgTags(filter, RO_ATTACH, RO_GEOMETRY, &g, 0), 1);
        return g;
    }

    // Sends the rendered rows: pixel (x, y) is red x + 100 y at depth(x, y).
    template <class Depth>
    void Render(const RenOutGeometry &g, Depth depth)
    {
        ASSERT_EQ(VnSendMsg(filter, RO_OPEN, 0), 1);
        std::vector<RenOutPixel> row(static_cast<size_t>(g.width));
        for (int y = 0; y < g.height; ++y) {
            for (int x = 0; x < g.width; ++x)
                row[static_cast<size_t>(x)] = RenOutPixel{static_cast<uint8_t>(x + 10 * y), 7, 9, 255,
                                                          depth(x, y), 0, 0};
            ASSERT_EQ(SendMsgTags(filter, RO_LINE, RO_ROW, y, RO_PIXELS, row.data(), 0), 1);
        }
        ASSERT_EQ(SendMsgTags(filter, RO_CLOSE, RO_SUCCESS, 1, 0), 1);
    }

    void *&filter = output;
};

TEST_F(DepthOfFieldTest, AttachAsksForDepthAndARadiusOfMarginWhereTheBordersLackIt)
{
    RenOutGeometry g = Attach(256, 20, 0, 5.0, 1.0, 10.0);  // radius 2
    EXPECT_EQ(g.width, 260);
    EXPECT_EQ(g.height, 24);
    EXPECT_EQ(g.originX, -2);
    EXPECT_EQ(g.borderX, 2);
    EXPECT_NE(g.requests & RO_REQUEST_DEPTH, 0u);
    EXPECT_EQ(g.chainHead, filter);

    g = Attach(256, 20, 3, 5.0, 1.0, 10.0);
    EXPECT_EQ(g.width, 256);
    EXPECT_EQ(g.height, 20);
}

TEST_F(DepthOfFieldTest, TheWriterGetsItsOwnRowsFromTheFirstColumnSharpInFocus)
{
    for (int border : {0, 2}) {
        SCOPED_TRACE(border);
        Keeper::rows.clear();
        const RenOutGeometry g = Attach(12, 6, border, 5.0, 1.0, 10.0);  // radius 1 at width 12
        const int margin = border == 0 ? 1 : 0;
        Render(g, [](int, int) { return 10.0; });
        ASSERT_EQ(Keeper::rows.size(), 6u);
        for (int k = 0; k < 6; ++k) {
            EXPECT_EQ(Keeper::rows[k].number, k);
            // Every pixel lies in the focal plane and keeps its colour.
            EXPECT_EQ(Keeper::rows[k].pixels[0].red, margin + 10 * (k + margin));
            EXPECT_EQ(Keeper::rows[k].pixels[11].red, 11 + margin + 10 * (k + margin));
        }
    }
}

TEST_F(DepthOfFieldTest, PixelsAwayFromTheFocusTakeTheirNeighbourhoodsMean)
{
    // Radius 1 at width 12; the right half lies far behind the focus.
    const RenOutGeometry g = Attach(12, 4, 0, 5.0, 1.0, 10.0);
    Render(g, [](int x, int) { return x >= 7 ? 1000.0 : 10.0; });
    ASSERT_EQ(Keeper::rows.size(), 4u);
    const auto &row = Keeper::rows[1].pixels;  // rendered row 2
    // In focus: unchanged. Far: close to the mean of its 3 x 3 block, which
    // is its own red (the rows above and below differ by +-10 evenly).
    EXPECT_EQ(row[2].red, 3 + 20);
    const int far = row[9].red;
    EXPECT_NEAR(far, 10 + 20, 1);
    EXPECT_EQ(row[9].green, 7);
}

}  // namespace
