// PlanarBitmap set-up, planes and pixel writes (see planar_bitmap.h).
#include "pictures/planar_bitmap.h"

#include "core/checked_alloc.h"
#include "platform/vorn/vorn.h"

#include <cstddef>

namespace {

// Lays out the planes of a PlanarBitmap in one cleared block and moves single pixel values in and
// out of them. AllocPlanes checks the ranges, fills in the size fields and cuts the block into
// planes. The pixel functions then touch the same byte position in each plane and check nothing
// themselves. FreePlanes works out the block size from the stored fields, so these must not change
// while the block is held.
constexpr const char *kModule = "pictures\\planar";
constexpr int kLargestSide = 32767;

size_t PlaneBytes(const PlanarBitmap *b) { return size_t(b->rows) * b->bytesPerRow; }

}  // namespace

void InitPlanarBitmap(PlanarBitmap *bitmap, int depth, int width, int height)
{
    bitmap->bytesPerRow = static_cast<uint16_t>(PlanarBytesPerRow(width));
    bitmap->rows = static_cast<uint16_t>(height);
    bitmap->flags = 0;
    bitmap->depth = static_cast<uint8_t>(depth);
    for (uint8_t *&plane : bitmap->planes)
        plane = nullptr;
}

int AllocPlanes(PlanarBitmap *bitmap, int width, int height, int depth)
{
    if (width < 1 || width > kLargestSide || height < 1 || height > kLargestSide || depth < 1 ||
        depth > kPlanarMaxDepth)
        return 0;
    InitPlanarBitmap(bitmap, depth, width, height);
    const size_t planeBytes = PlaneBytes(bitmap);
    auto *block = static_cast<uint8_t *>(CheckedAlloc(kModule, __LINE__, planeBytes * size_t(depth), 1));
    if (!block)
        return 0;
    // Only plane 0 owns memory; the others point into the same block and must not be freed on
    // their own.
    for (int k = 0; k < depth; ++k)
        bitmap->planes[k] = block + planeBytes * size_t(k);
    return 1;
}

void FreePlanes(PlanarBitmap *bitmap)
{
    if (bitmap->planes[0])
        VnFree(kModule, __LINE__, bitmap->planes[0], PlaneBytes(bitmap) * bitmap->depth);
    for (uint8_t *&plane : bitmap->planes)
        plane = nullptr;
}

void WritePlanarPixel(PlanarBitmap *bitmap, int x, int y, uint32_t value)
{
    // With 4 bytes per row, x = 10 and y = 2 give byte 2 * 4 + 1 = 9 and bit 0x80 >> 2 = 0x20.
    const size_t at = size_t(y) * bitmap->bytesPerRow + size_t(x >> 3);
    const uint8_t bit = static_cast<uint8_t>(0x80u >> (x & 7));
    for (int k = 0; k < bitmap->depth; ++k, value >>= 1) {
        uint8_t &byte = bitmap->planes[k][at];
        byte = (value & 1) ? byte | bit : byte & static_cast<uint8_t>(~bit);
    }
}

uint32_t ReadPlanarPixel(const PlanarBitmap *bitmap, int x, int y)
{
    const size_t at = size_t(y) * bitmap->bytesPerRow + size_t(x >> 3);
    const int shift = 7 - (x & 7);
    uint32_t value = 0;
    for (int k = 0; k < bitmap->depth; ++k)
        value |= uint32_t((bitmap->planes[k][at] >> shift) & 1) << k;
    return value;
}
