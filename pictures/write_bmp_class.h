// The layout "BMP file" (id 164) and "BMP8 file" (id 165) share: an
// uncompressed Windows bitmap stored bottom row first behind a 14-byte file
// header and a 40-byte information header.
#ifndef VORN_PICTURES_WRITE_BMP_CLASS_H
#define VORN_PICTURES_WRITE_BMP_CLASS_H

#include <cstdint>
#include <cstdio>

constexpr int kBmpHeaderBytes = 54;

// Writes both headers (54 bytes) of a picture whose pixel data starts at
// `dataOffset` with `height` rows of `rowBytes` bytes; false when a write
// fails.
bool BmpWriteHeader(FILE *file, int width, int height, uint32_t rowBytes, uint32_t dataOffset, int bitsPerPixel);

#endif
