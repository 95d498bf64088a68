// The fixed 256-colour palette of the 8-bit picture writers ("BMP8 file",
// "PCX8 file"), the cube that maps a pixel's top colour bits (rrrgggbb) to
// a palette position, and the five dithers that may add a small offset to a
// pixel before it is mapped.
#ifndef VORN_PICTURES_PALETTE8_H
#define VORN_PICTURES_PALETTE8_H

#include <array>
#include <cstdint>

struct RenderSettings;
struct RenOutPixel;

// Colour code (rrrgggbb) of each file palette position: a permutation of
// 0 to 255.
extern const std::array<uint8_t, 256> FilePaletteCodes;

struct PaletteColour {
    uint8_t red, green, blue;
};
// The colour of file palette position i.
PaletteColour FilePaletteColour(int i);

struct PaletteMapping;
// A dither: writes red, green and blue of `result` from the source pixel
// (red, green, blue, alpha) at column x, row y.
using DitherFunction = void (*)(PaletteMapping *mapping, int x, int y, const uint8_t *source, uint8_t *result);

// The dither and mapping fields an 8-bit writer carries.
struct PaletteMapping {
    int16_t bitsPerPixel;
    DitherFunction ditherCallback;
    uint8_t ditherTable[256];
    uint8_t ditherAmount, ditherMask, ditherHalf;
    uint8_t cube[256];
    uint8_t redMask, redShift, greenMask, greenShift, blueShift;
};

// The position among the first `count` file palette entries nearest to the
// colour (squared distance; the first of equal entries wins).
int NearestPaletteIndex(int count, int red, int green, int blue);
// Fills the cube cell by cell over the levels (at least 2 each, their
// product at most 256); the writers use 8, 8, 4.
void BuildPaletteCube(uint8_t *cube, int redLevels, int greenLevels, int blueLevels);
// Installs the dither of the settings' ditherMode and ditherAmount; mode 0
// (and any unknown mode) changes nothing.
void DitherSelect(PaletteMapping *mapping, const RenderSettings *settings);

void DitherRandomPerChannel(PaletteMapping *mapping, int x, int y, const uint8_t *source, uint8_t *result);
void DitherRandomShared(PaletteMapping *mapping, int x, int y, const uint8_t *source, uint8_t *result);
void DitherPatterned(PaletteMapping *mapping, int x, int y, const uint8_t *source, uint8_t *result);
void DitherAlternateRows(PaletteMapping *mapping, int x, int y, const uint8_t *source, uint8_t *result);
void DitherOrdered2x2(PaletteMapping *mapping, int x, int y, const uint8_t *source, uint8_t *result);

// What a writer does at open: the 8-bit masks and shifts, no dither, then
// DitherSelect, the random offset table and the cube.
void PaletteMappingOpen(PaletteMapping *mapping, const RenderSettings *settings);

// The palette position of a pixel without dither.
inline uint8_t MapPaletteCell(const PaletteMapping *m, uint8_t red, uint8_t green, uint8_t blue)
{
    return m->cube[((red & m->redMask) >> m->redShift) | ((green & m->greenMask) >> m->greenShift) |
                   (blue >> m->blueShift)];
}

// Palette positions of a colour row of `width` pixels (through the dither
// when one is installed) into out.
void MapColourRow(PaletteMapping *mapping, const RenOutPixel *row, int width, int y, uint8_t *out);
// A preview row into `rowBytes` bytes (padding included): the background's
// position everywhere, and each value that differs from the background as
// a grey pixel (through the dither when one is installed).
void MapPreviewRow(PaletteMapping *mapping, const int32_t *values, int width, int32_t background, int y,
                   uint8_t *out, int rowBytes);

#endif
