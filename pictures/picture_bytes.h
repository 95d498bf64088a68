// Byte helpers of the picture readers: whole reads from a stream, the
// length of a file, and little- and big-endian fields of a header held in
// memory.
#ifndef VORN_PICTURES_PICTURE_BYTES_H
#define VORN_PICTURES_PICTURE_BYTES_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

// True when all `count` bytes were read.
inline bool ReadExact(FILE *file, void *buffer, size_t count)
{
    return std::fread(buffer, 1, count, file) == count;
}

// The length of the file, leaving its position where it was; -1 when it
// cannot be told.
inline int64_t PictureFileLength(FILE *file)
{
    const long here = std::ftell(file);
    if (here < 0 || std::fseek(file, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(file);
    std::fseek(file, here, SEEK_SET);
    return end;
}

// Reads the first `count` bytes and sets the file back to its start; true
// when all were there.
inline bool PeekStart(FILE *file, uint8_t *buffer, size_t count)
{
    std::rewind(file);
    const bool ok = ReadExact(file, buffer, count);
    std::rewind(file);
    return ok;
}

inline uint32_t Little16(const uint8_t *p) { return p[0] | uint32_t{p[1]} << 8; }
inline uint32_t Little32(const uint8_t *p) { return Little16(p) | Little16(p + 2) << 16; }
inline uint32_t Big16(const uint8_t *p) { return uint32_t{p[0]} << 8 | p[1]; }
inline uint32_t Big32(const uint8_t *p) { return Big16(p) << 16 | Big16(p + 2); }

#endif
