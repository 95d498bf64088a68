// The layout "BMP file" (id 164) and "BMP8 file" (id 165) share: an
// uncompressed Windows bitmap stored bottom row first behind a 14-byte file
// header and a 40-byte information header.
#ifndef VORN_PICTURES_WRITE_BMP_CLASS_H
#define VORN_PICTURES_WRITE_BMP_CLASS_H

#include <cstdint>

constexpr int kBmpHeaderBytes = 54;

// Both headers (54 bytes, cleared by the caller) of a picture whose pixel
// data starts at `dataOffset` with `height` rows of `rowBytes` bytes.
void BmpFillHeader(uint8_t *header, int width, int height, uint32_t rowBytes, uint32_t dataOffset,
                   int bitsPerPixel);

#endif
