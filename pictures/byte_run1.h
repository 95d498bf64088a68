// ByteRun1, the row compression of ILBM bodies (the PackBits byte code): a
// control byte n read as signed is followed by n + 1 literal bytes (0 to
// 127) or by one byte repeated -n + 1 times (-1 to -127); -128 does nothing.
#ifndef VORN_PICTURES_BYTE_RUN1_H
#define VORN_PICTURES_BYTE_RUN1_H

#include <cstdint>

// The largest packed size of a row of `rowBytes` bytes.
constexpr int PackedRowLimit(int rowBytes) { return rowBytes + (rowBytes + 127) / 128; }

// Packs rowBytes (at least 1) source bytes: literal runs of at most 128
// bytes, replicate runs of 2 to 128 (two equal bytes only where a run of
// literals would otherwise begin). The destination must hold
// PackedRowLimit(rowBytes) bytes. Both cursors advance; the result is the
// number of bytes written.
int PackRow(const uint8_t **source, uint8_t **destination, int rowBytes);

// Unpacks from at most sourceBytes packed bytes exactly destinationBytes
// bytes: 0, or 1 when a run would need more source or give more bytes than
// that (nothing of that run is written). Both cursors are left where
// decoding stopped.
int UnpackByteRun1(const uint8_t **source, uint8_t **destination, int sourceBytes, int destinationBytes);

#endif
