// Planar bitmaps: sizes of the plane rows, one cleared block for all
// planes, pixel bits in the planes, and sizes that cannot be had.
#include "pictures/planar_bitmap.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Checks the memory layout of planar bitmaps, where each bit of a pixel value lies in its own
// plane. AllocPlanes sets the sizes and takes one zeroed block that the plane pointers divide,
// WritePlanarPixel sets or clears one bit per plane, and FreePlanes resets the pointers.
TEST(PlanarBitmap, PlaneRowsHoldWholeWordsAndAllPlanesShareOneBlock)
{
    const struct {
        int width, bytesPerRow;
    } cases[] = {{1, 2}, {16, 2}, {17, 4}, {10, 2}, {32, 4}, {33, 6}, {640, 80}};
    for (const auto &c : cases) {
        PlanarBitmap b;
        // Filled with garbage so that a field AllocPlanes forgets to set shows up.
        std::memset(&b, 0x5A, sizeof b);
        ASSERT_EQ(AllocPlanes(&b, c.width, 3, 5), 1) << c.width;
        EXPECT_EQ(b.bytesPerRow, c.bytesPerRow) << c.width;
        EXPECT_EQ(b.rows, 3);
        EXPECT_EQ(b.depth, 5);
        EXPECT_EQ(b.flags, 0);
        for (int k = 0; k < 5; ++k) {
            // At width 17 a row takes 4 bytes, so with 3 rows the planes start 12 bytes apart.
            EXPECT_EQ(b.planes[k], b.planes[0] + 3 * c.bytesPerRow * k);
            for (int i = 0; i < 3 * c.bytesPerRow; ++i)
                EXPECT_EQ(b.planes[k][i], 0);
        }
        for (int k = 5; k < kPlanarMaxDepth; ++k)
            EXPECT_EQ(b.planes[k], nullptr);
        FreePlanes(&b);
        for (uint8_t *plane : b.planes)
            EXPECT_EQ(plane, nullptr);
    }
}

TEST(PlanarBitmap, APixelValueIsSpreadBitByBitOverThePlanes)
{
    PlanarBitmap b;
    ASSERT_EQ(AllocPlanes(&b, 20, 2, 24), 1);
    WritePlanarPixel(&b, 0, 0, 0xFFFFFF);
    // 20 pixels take 4 bytes per row, so column 9 of row 1 is in byte 4 + 1 under mask 0x80 >> 1 =
    // 0x40.
    WritePlanarPixel(&b, 9, 1, 0x800001);  // planes 0 and 23
    WritePlanarPixel(&b, 19, 1, 0x000102);
    for (int k = 0; k < 24; ++k) {
        EXPECT_EQ(b.planes[k][0], 0x80) << k;
        const uint8_t second = (k == 0 || k == 23) ? 0x40 : 0;
        EXPECT_EQ(b.planes[k][4 + 1], second) << k;
        const uint8_t last = (k == 1 || k == 8) ? 0x10 : 0;
        EXPECT_EQ(b.planes[k][4 + 2], last) << k;
    }
    // Writing again clears the bits the new value lacks.
    WritePlanarPixel(&b, 0, 0, 0x000004);
    for (int k = 0; k < 24; ++k)
        EXPECT_EQ(b.planes[k][0], k == 2 ? 0x80 : 0) << k;
    FreePlanes(&b);
}

TEST(PlanarBitmap, SizesAndDepthsOutOfRangeGetNoPlanes)
{
    const struct {
        int width, height, depth;
    } cases[] = {{0, 1, 1}, {1, 0, 1}, {-5, 1, 1}, {32768, 1, 1}, {1, 32768, 1}, {1, 1, 0}, {1, 1, 33}};
    for (const auto &c : cases) {
        // Zeroed first, so that FreePlanes finds null pointers after the refused allocation.
        PlanarBitmap b{};
        EXPECT_EQ(AllocPlanes(&b, c.width, c.height, c.depth), 0) << c.width << " " << c.height << " " << c.depth;
        EXPECT_EQ(b.planes[0], nullptr);
        FreePlanes(&b);
    }
    PlanarBitmap b;
    // The depth comes first here, unlike in AllocPlanes. Width 100 rounds up to 112 bits, or 14
    // bytes.
    InitPlanarBitmap(&b, 8, 100, 7);
    EXPECT_EQ(b.bytesPerRow, 14);
    EXPECT_EQ(b.rows, 7);
    EXPECT_EQ(b.depth, 8);
    EXPECT_EQ(b.planes[0], nullptr);
    FreePlanes(&b);  // nothing held: nothing happens
}

}  // namespace
