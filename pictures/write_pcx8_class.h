// The run-length coding of "PCX8 file" (id 166) rows, for the writer and its
// tests.
#ifndef VORN_PICTURES_WRITE_PCX8_CLASS_H
#define VORN_PICTURES_WRITE_PCX8_CLASS_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// The largest coded size of a row of n bytes: every byte above 63 alone
// takes a count byte.
constexpr size_t Pcx8CodedLimit(size_t n) { return 2 * n; }

// Codes the row of n bytes into `coded` (Pcx8CodedLimit(n) bytes) and
// writes it with one SafeWrite: runs of equal bytes as (0xC0 | length,
// byte) pairs of at most 63, a single byte as itself, preceded by 0xC1 when
// it is above 63. 1 when the coded row was written (also for n = 0), else 0.
int Pcx8WriteRle(const uint8_t *row, size_t n, FILE *file, uint8_t *coded);

#endif
