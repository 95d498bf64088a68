// The 8-bit palette and its dithers: the codes are a permutation, every cube
// cell holds its own code's position, the dither figures of the settings,
// and offsets that saturate at 255.
#include "model/render_settings.h"
#include "pictures/palette8.h"
#include "pictures/ren_out.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

PaletteMapping Open(int mode, int amount)
{
    RenderSettings settings;
    // Settings not named here reach PaletteMappingOpen as zero instead of as indeterminate values.
    std::memset(&settings, 0, sizeof settings);
    settings.ditherMode = uint8_t(mode);
    // Both figures are cut to a byte, so callers keep within 0 to 255.
    settings.ditherAmount = uint8_t(amount);
    PaletteMapping m;
    std::memset(&m, 0, sizeof m);
    PaletteMappingOpen(&m, &settings);
    return m;
}

TEST(Palette8, TheCodesAreAPermutationWithTheFixedEnds)
{
    // Sorting a copy leaves the table in its order; if the sorted codes are 0 to 255, each occurs
    // exactly once.
    std::array<uint8_t, 256> sorted = FilePaletteCodes;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < 256; ++i)
        EXPECT_EQ(sorted[size_t(i)], i);
    const uint8_t first[] = {0, 160, 20, 180, 2, 162, 22, 182, 186, 151, 1, 4, 5};
    const uint8_t last[] = {251, 253, 254, 146, 109, 224, 28, 252, 3, 227, 31, 255};
    for (size_t i = 0; i < std::size(first); ++i)
        EXPECT_EQ(FilePaletteCodes[i], first[i]) << i;
    // The twelve last entries start at position 256 - 12 = 244.
    for (size_t i = 0; i < std::size(last); ++i)
        EXPECT_EQ(FilePaletteCodes[244 + i], last[i]) << i;
    // Position 249 holds code 224, binary 111 000 00: full red, no green, no blue.
    const PaletteColour red = FilePaletteColour(249);
    EXPECT_EQ(red.red, 255);
    EXPECT_EQ(red.green, 0);
    EXPECT_EQ(red.blue, 0);
}

TEST(Palette8, EveryCubeCellHoldsThePositionOfItsOwnCode)
{
    // Eight steps of red, eight of green and four of blue make 256 cells, one per code, so the
    // cube must be the inverse of FilePaletteCodes.
    uint8_t cube[256];
    BuildPaletteCube(cube, 8, 8, 4);
    for (int cell = 0; cell < 256; ++cell)
        EXPECT_EQ(FilePaletteCodes[cube[cell]], cell) << cell;
    // A cell spans 32 values of red and green and 64 of blue, which makes (31, 31, 63) the far
    // corner of black's cell.
    const PaletteMapping m = Open(0, 0);
    const struct {
        uint8_t r, g, b, position;
    } cases[] = {{255, 255, 255, 255}, {0, 0, 0, 0}, {255, 0, 0, 249}, {31, 31, 63, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(MapPaletteCell(&m, c.r, c.g, c.b), c.position) << int(c.r) << " " << int(c.g) << " " << int(c.b);
    // The nearest entry among the first few: the first of equal ones wins.
    EXPECT_EQ(NearestPaletteIndex(256, 250, 5, 3), 249);
    // With a count of 1 the first entry is the sole candidate, so even white maps to black.
    EXPECT_EQ(NearestPaletteIndex(1, 255, 255, 255), 0);
}

TEST(Palette8, TheDitherSettingsGiveTheirFigures)
{
    // Mode 9 names no dither: it has no callback, yet its mask and amount are set, whereas mode 0
    // leaves every figure at zero. Mode 5 stores 21 for an amount of 64.
    const struct {
        int mode, amount;
        DitherFunction function;
        int mask, half, ditherAmount;
    } cases[] = {
        {1, 128, DitherRandomPerChannel, 63, 0, 128}, {2, 64, DitherRandomShared, 63, 0, 64},
        {3, 255, DitherPatterned, 63, 0, 255},        {4, 64, DitherAlternateRows, 15, 0, 64},
        {5, 64, DitherOrdered2x2, 15, 7, 21},         {9, 64, nullptr, 63, 0, 64},
        {0, 64, nullptr, 0, 0, 0},
    };
    for (const auto &c : cases) {
        const PaletteMapping m = Open(c.mode, c.amount);
        EXPECT_EQ(m.ditherCallback, c.function) << c.mode;
        EXPECT_EQ(m.ditherMask, c.mask) << c.mode;
        EXPECT_EQ(m.ditherHalf, c.half) << c.mode;
        EXPECT_EQ(m.ditherAmount, c.ditherAmount) << c.mode;
    }
}

// The largest offset a dither adds to a black pixel at (x, y); all but the
// per-channel dither add the same to every channel.
int Offset(PaletteMapping &m, int x, int y)
{
    // On black the result is the offset itself. The mapping must have a callback, so modes 0 and 9
    // cannot be passed here.
    const uint8_t source[4] = {0, 0, 0, 0};
    uint8_t result[4] = {};
    m.ditherCallback(&m, x, y, source, result);
    if (m.ditherCallback != DitherRandomPerChannel) {
        EXPECT_EQ(result[0], result[1]);
        EXPECT_EQ(result[1], result[2]);
    }
    return std::max({result[0], result[1], result[2]});
}

TEST(Palette8, TheOrderedDithersAddTheirOffsetsAndSaturate)
{
    // Mode 4 depends on the row alone: 15 on even rows, 0 on odd ones.
    PaletteMapping rows = Open(4, 64);
    EXPECT_EQ(Offset(rows, 0, 0), 15);
    EXPECT_EQ(Offset(rows, 3, 2), 15);
    EXPECT_EQ(Offset(rows, 0, 1), 0);
    // Mode 5 gives each place of a 2 x 2 block its own offset.
    PaletteMapping grid = Open(5, 64);
    EXPECT_EQ(Offset(grid, 0, 0), 21);
    EXPECT_EQ(Offset(grid, 1, 0), 7);
    EXPECT_EQ(Offset(grid, 1, 1), 15);
    EXPECT_EQ(Offset(grid, 0, 1), 0);
    // An amount of 128 leaves an offset unscaled, since the product is shifted right by 7; 255
    // nearly doubles it, 63 to 125.
    PaletteMapping pattern = Open(3, 255);
    int largest = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 256; ++x)
            largest = std::max(largest, Offset(pattern, x, y));
    EXPECT_EQ(largest, 63 * 255 >> 7);  // 125

    // With the offset of 15, 250 would come to 265 and wrap to 9 in a byte, while 240 lands
    // exactly on 255.
    const uint8_t bright[4] = {250, 255, 240, 9};
    uint8_t result[4] = {};
    rows.ditherCallback(&rows, 0, 0, bright, result);
    EXPECT_EQ(result[0], 255);
    EXPECT_EQ(result[1], 255);
    EXPECT_EQ(result[2], 255);
}

TEST(Palette8, RandomOffsetsComeFromATableOfTheChosenMaskAndAmount)
{
    // Amount 0 must scale the whole table to zero; at 128 both ends of the mask's range, 0 and 63,
    // have to occur in it.
    for (const int mode : {1, 2}) {
        const PaletteMapping none = Open(mode, 0);
        EXPECT_TRUE(std::all_of(std::begin(none.ditherTable), std::end(none.ditherTable),
                                [](uint8_t v) { return v == 0; }));
        PaletteMapping half = Open(mode, 128);
        const auto [low, high] = std::minmax_element(std::begin(half.ditherTable), std::end(half.ditherTable));
        EXPECT_EQ(*low, 0) << mode;
        EXPECT_EQ(*high, 63) << mode;
        for (int y = 0; y < 8; ++y)
            EXPECT_LE(Offset(half, 0, y), 63);
    }
}

TEST(Palette8, APreviewRowOfBackgroundIsOneRunPaddingIncluded)
{
    PaletteMapping m = Open(0, 0);
    const int32_t values[5] = {77, 77, 77, 77, 77};
    uint8_t out[8];
    // The fill gives the three bytes past the five pixels a known value, so the loop below reads
    // nothing indeterminate if they are left unwritten.
    std::memset(out, 0xEE, sizeof out);
    MapPreviewRow(&m, values, 5, 77, 0, out, 8);
    for (const uint8_t b : out)
        EXPECT_EQ(b, MapPaletteCell(&m, 77, 77, 77));
    // Values off the background are grey bytes: 300 is white, 65536 black.
    const int32_t mixed[5] = {77, 300, 65536, 255, 77};
    // The row mixes background and other values, so it cannot be written as a single run.
    MapPreviewRow(&m, mixed, 5, 77, 0, out, 8);
    // The output holds palette positions, not grey levels: white is at 255 and black at 0.
    EXPECT_EQ(out[1], 255);
    EXPECT_EQ(out[2], 0);
    EXPECT_EQ(out[3], 255);
    // The padding carries the background's position here too.
    EXPECT_EQ(out[7], MapPaletteCell(&m, 77, 77, 77));
}

}  // namespace
