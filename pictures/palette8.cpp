// The 8-bit palette, its cube, the dithers and the row mapping (see
// palette8.h). The dither offsets come from the render set-up's random
// bytes and permutation, so pictures repeat from run to run.
#include "pictures/palette8.h"

#include "model/render_settings.h"
#include "pictures/ren_out.h"
#include "ren/setup/random_noise.h"

#include <array>
#include <cstring>

namespace {

// Turns picture rows into one byte per pixel, each a position in a fixed 256-colour palette.
// PaletteMappingOpen prepares a PaletteMapping: it sets the masks, lets DitherSelect pick a
// dither, then fills the offset table and the cube. The row functions pass pixels through the
// chosen dither, if there is one, and look the result up in the cube. The two random dithers share
// a counter that lives outside the mapping, so their output depends on how much was dithered
// before.
constexpr uint8_t kLeading[10] = {0, 160, 20, 180, 2, 162, 22, 182, 186, 151};
constexpr uint8_t kTrailing[10] = {254, 146, 109, 224, 28, 252, 3, 227, 31, 255};

constexpr std::array<uint8_t, 256> MakeCodes()
{
    std::array<uint8_t, 256> codes{};
    bool special[256] = {};
    for (int i = 0; i < 10; ++i) {
        codes[size_t(i)] = kLeading[i];
        codes[size_t(246 + i)] = kTrailing[i];
        special[kLeading[i]] = special[kTrailing[i]] = true;
    }
    // The 20 codes placed above must be distinct: the other 236 then fill positions 10 to 245 in
    // rising order, while a repeat would push this loop into the trailing block.
    size_t at = 10;
    for (int c = 0; c < 256; ++c)
        if (!special[c])
            codes[at++] = uint8_t(c);
    return codes;
}

// Advanced by the random dithers for the whole run; wraps from 255 to 0.
uint8_t ditherCounter = 0;

// Offsets must not be negative, as only the upper end is clamped.
uint8_t Add(uint8_t channel, int offset)
{
    const int sum = channel + offset;
    return sum > 255 ? 255 : uint8_t(sum);
}

void Offset(const uint8_t *source, uint8_t *result, int d)
{
    result[0] = Add(source[0], d);
    result[1] = Add(source[1], d);
    result[2] = Add(source[2], d);
}

uint8_t MapThroughDither(PaletteMapping *m, int x, int y, const uint8_t *pixel)
{
    if (!m->ditherCallback)
        return MapPaletteCell(m, pixel[0], pixel[1], pixel[2]);
    uint8_t d[4] = {0, 0, 0, pixel[3]};
    m->ditherCallback(m, x, y, pixel, d);
    return MapPaletteCell(m, d[0], d[1], d[2]);
}

}  // namespace

const std::array<uint8_t, 256> FilePaletteCodes = MakeCodes();

PaletteColour FilePaletteColour(int i)
{
    const int c = FilePaletteCodes[size_t(i & 255)];
    // Scales each bit field to 0 to 255: a red field of 5 gives 5 * 255 / 7 = 182.
    return {uint8_t((c >> 5) * 255 / 7), uint8_t(((c >> 2) & 7) * 255 / 7), uint8_t((c & 3) * 85)};
}

int NearestPaletteIndex(int count, int red, int green, int blue)
{
    int best = 10000000, index = 0;
    for (int i = 0; i < count && i < 256; ++i) {
        const PaletteColour p = FilePaletteColour(i);
        const int dr = p.red - red, dg = p.green - green, db = p.blue - blue;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < best) {
            best = distance;
            index = i;
        }
    }
    return index;
}

void BuildPaletteCube(uint8_t *cube, int redLevels, int greenLevels, int blueLevels)
{
    if (redLevels < 2 || greenLevels < 2 || blueLevels < 2 || redLevels * greenLevels * blueLevels > 256)
        return;
    const int count = redLevels * greenLevels * blueLevels;
    // Blue runs fastest, so with 8, 8, 4 levels the cell is red * 32 + green * 4 + blue, the index
    // MapPaletteCell forms. Levels 5, 2, 1 fill cell 169.
    int cell = 0;
    for (int j = 0; j < redLevels; ++j)
        for (int g = 0; g < greenLevels; ++g)
            for (int k = 0; k < blueLevels; ++k)
                cube[cell++] = uint8_t(NearestPaletteIndex(count, j * 255 / (redLevels - 1),
                                                           g * 255 / (greenLevels - 1), k * 255 / (blueLevels - 1)));
}

void DitherSelect(PaletteMapping *m, const RenderSettings *settings)
{
    if (settings->ditherMode == 0)
        return;
    m->ditherAmount = settings->ditherAmount;
    // With 8 bits per pixel s is 3, the mask 63 and base 15, so bitsPerPixel must be set before
    // the call.
    const int s = (m->bitsPerPixel + 1) / 3;
    m->ditherMask = uint8_t(255 >> (s - 1));
    const int base = 255 >> (s + 1);
    switch (settings->ditherMode) {
    case 1:
        m->ditherCallback = DitherRandomPerChannel;
        break;
    case 2:
        m->ditherCallback = DitherRandomShared;
        break;
    case 3:
        m->ditherCallback = DitherPatterned;
        break;
    case 4:
        m->ditherCallback = DitherAlternateRows;
        m->ditherMask = uint8_t(m->ditherAmount * base / 64);
        break;
    case 5: {
        // In this mode the three fields end up holding finished offsets, not a mask and a
        // strength: an amount of 64 gives c = 15, hence 15, 7 and 21. c must be taken before
        // ditherAmount is overwritten.
        const int c = m->ditherAmount * base / 64;
        m->ditherCallback = DitherOrdered2x2;
        m->ditherMask = uint8_t(c);
        m->ditherHalf = uint8_t(c >> 1);
        m->ditherAmount = uint8_t(3 * (c >> 1));
        break;
    }
    default:
        break;
    }
}

void DitherRandomPerChannel(PaletteMapping *m, int, int y, const uint8_t *source, uint8_t *result)
{
    const int t = NoisePermutation[y & 255];
    for (int channel = 0; channel < 3; ++channel)
        result[channel] = Add(source[channel], m->ditherTable[(t + ditherCounter++) & 255]);
}

void DitherRandomShared(PaletteMapping *m, int, int y, const uint8_t *source, uint8_t *result)
{
    Offset(source, result, m->ditherTable[(NoisePermutation[y & 255] + ditherCounter++) & 255]);
}

void DitherPatterned(PaletteMapping *m, int x, int y, const uint8_t *source, uint8_t *result)
{
    // Depends on x and y alone, not on the counter, so the pattern repeats every 256 pixels both
    // ways.
    const int p = NoisePermutation[(x + NoisePermutation[y & 255]) & 255];
    Offset(source, result, (p & m->ditherMask) * m->ditherAmount >> 7);
}

void DitherAlternateRows(PaletteMapping *m, int, int y, const uint8_t *source, uint8_t *result)
{
    Offset(source, result, (y & 1) ? 0 : m->ditherMask);
}

void DitherOrdered2x2(PaletteMapping *m, int x, int y, const uint8_t *source, uint8_t *result)
{
    // With the offsets DitherSelect derives from an amount of 64, the 2x2 block is 21, 7 on even
    // rows and 0, 15 on odd ones.
    int d = 0;
    if (!(y & 1))
        d = (x & 1) ? m->ditherHalf : m->ditherAmount;
    else if (x & 1)
        d = m->ditherMask;
    Offset(source, result, d);
}

void PaletteMappingOpen(PaletteMapping *m, const RenderSettings *settings)
{
    m->bitsPerPixel = 8;
    m->redMask = 0xE0;
    m->redShift = 0;
    m->greenMask = 0xE0;
    m->greenShift = 3;
    m->blueShift = 6;
    // Cleared first because mode 0 leaves DitherSelect at once and would keep an earlier dither
    // installed. The table is filled after DitherSelect, whose mask and amount it uses.
    m->ditherCallback = nullptr;
    DitherSelect(m, settings);
    for (uint8_t &offset : m->ditherTable)
        offset = uint8_t((RandomByte() & m->ditherMask) * m->ditherAmount >> 7);
    BuildPaletteCube(m->cube, 8, 8, 4);
}

void MapColourRow(PaletteMapping *m, const RenOutPixel *row, int width, int y, uint8_t *out)
{
    if (!m->ditherCallback) {
        for (int x = 0; x < width; ++x)
            out[x] = MapPaletteCell(m, row[x].red, row[x].green, row[x].blue);
        return;
    }
    // MapThroughDither reads four bytes from the address of red, so red, green, blue and a fourth
    // byte must lie together in that order in RenOutPixel.
    for (int x = 0; x < width; ++x)
        out[x] = MapThroughDither(m, x, y, &row[x].red);
}

void MapPreviewRow(PaletteMapping *m, const int32_t *values, int width, int32_t background, int y, uint8_t *out,
                   int rowBytes)
{
    const uint8_t low = uint8_t(background & 0xff);
    // The fill is not dithered, so background pixels do not advance the dither counter. rowBytes
    // must be at least width, or the loop below writes past the row.
    std::memset(out, MapPaletteCell(m, low, low, low), size_t(rowBytes));
    for (int x = 0; x < width; ++x)
        if (values[x] != background) {
            const uint8_t grey = PreviewGreyByte(values[x]);
            const uint8_t pixel[4] = {grey, grey, grey, 0};
            out[x] = MapThroughDither(m, x, y, pixel);
        }
}
