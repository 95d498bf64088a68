// PlanarBitmap: the bit planes of one picture, as ILBM pictures keep their
// pixels. Plane k holds bit k of every pixel, rows one after another, the
// leftmost pixel of a byte in its highest bit; every plane row is a whole
// number of 16-bit words. All planes live in one cleared block.
#ifndef VORN_PICTURES_PLANAR_BITMAP_H
#define VORN_PICTURES_PLANAR_BITMAP_H

#include <cstdint>

constexpr int kPlanarMaxDepth = 32;

struct PlanarBitmap {
    uint16_t bytesPerRow;  // ((width + 15) >> 3) with bit 0 cleared
    uint16_t rows;
    uint8_t flags;  // 0
    uint8_t depth;  // planes in use, at most 32
    uint8_t *planes[kPlanarMaxDepth];
};

// Bytes per plane row for a width: whole 16-bit words.
constexpr int PlanarBytesPerRow(int width) { return ((width + 15) >> 3) & ~1; }

// Sizes and depth from the arguments, flags 0, every plane reference null.
void InitPlanarBitmap(PlanarBitmap *bitmap, int depth, int width, int height);
// Sets the bitmap up for the size and depth and gives it one cleared block
// for all planes, plane k rows x bytesPerRow x k bytes after plane 0. 1, or
// 0 (nothing held) when the size or depth is out of range (width and
// height 1 to 32767, depth 1 to 32) or the memory cannot be had.
int AllocPlanes(PlanarBitmap *bitmap, int width, int height, int depth);
// Releases the block when plane 0 is set; every plane reference := null.
// The sizes and depth must be those the block was allocated with.
void FreePlanes(PlanarBitmap *bitmap);
// Sets or clears the pixel's bit in each plane below the depth as bit k of
// the value says. The pixel must lie inside the bitmap.
void WritePlanarPixel(PlanarBitmap *bitmap, int x, int y, uint32_t value);
// The value whose bit k is the pixel's bit in plane k, for each plane
// below the depth. The pixel must lie inside the bitmap.
uint32_t ReadPlanarPixel(const PlanarBitmap *bitmap, int x, int y);

#endif
