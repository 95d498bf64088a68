// The BMP reader: Windows and OS/2 device-independent bitmaps of 1, 4, 8,
// 16, 24 and 32 bits, uncompressed or 8-bit run-length coded. The rows stay
// as the file stores them (bottom row first, each padded to 4 bytes) and a
// fetch per bit depth turns a texel into colour on demand. Every count in
// the file is checked against what it fills: the palette against the
// file, the pixel rows against the data after the pixel offset, each run
// against its block and its source.
#include "pictures/picture.h"
#include "pictures/picture_bytes.h"
#include "pictures/picture_readers.h"

#include "core/error.h"

#include <array>
#include <cstring>

namespace {

constexpr const char *kModule = "pictures\\bmp";

enum : uint32_t { BMP_NONE = 0, BMP_RLE8 = 1, BMP_RLE4 = 2, BMP_BITFIELDS = 3 };

int Refuse(int line, int message)
{
    SetErrorPos(kModule, line);
    return ShowError(message);
}

// The start of the texel row in the raw block: rows are stored bottom up.
inline const uint8_t *RowStart(const Picture *p, int row)
{
    return p->pixels.get() + size_t(p->height - 1 - row) * p->bitmap.bytesPerRow;
}

inline int PaletteTexel(uint8_t out[4], const Picture *p, unsigned index)
{
    std::memcpy(out, p->palette + size_t(index) * 4, 4);
    return static_cast<int>(index);
}

int FetchBmp1(uint8_t out[4], const Picture *p, int column, int row)
{
    const uint8_t b = RowStart(p, row)[column >> 3];
    return PaletteTexel(out, p, (b & (0x80 >> (column & 7))) ? 1 : 0);
}

int FetchBmp4(uint8_t out[4], const Picture *p, int column, int row)
{
    const uint8_t b = RowStart(p, row)[column >> 1];
    return PaletteTexel(out, p, (column & 1) ? (b & 15) : (b >> 4));
}

int FetchBmp8(uint8_t out[4], const Picture *p, int column, int row)
{
    return PaletteTexel(out, p, RowStart(p, row)[column]);
}

// A 5-bit channel scaled to 8 bits, 31 to 255, rounding down as netpbm
// does, so that a 16-bit picture gives the colours other readers show.
constexpr auto kWiden5 = [] {
    std::array<uint8_t, 32> table{};
    for (uint32_t v = 0; v < 32; ++v)
        table[v] = static_cast<uint8_t>(v * 255 / 31);
    return table;
}();

inline uint8_t Widen5(uint32_t v) { return kWiden5[v & 31]; }

// 16 bits: 5-5-5 red, green, blue; the top bit is not read.
int FetchBmp16(uint8_t out[4], const Picture *p, int column, int row)
{
    const uint32_t v = Little16(RowStart(p, row) + 2 * size_t(column));
    out[0] = Widen5(v >> 10);
    out[1] = Widen5(v >> 5);
    out[2] = Widen5(v);
    return 1;
}

// 24 and 32 bits: blue, green, red (and a fourth byte that is not read).
template <size_t Bytes>
int FetchBmpBgr(uint8_t out[4], const Picture *p, int column, int row)
{
    const uint8_t *at = RowStart(p, row) + Bytes * size_t(column);
    out[0] = at[2];
    out[1] = at[1];
    out[2] = at[0];
    return 1;
}

PictureFetchFn FetchForBits(int bits)
{
    switch (bits) {
    case 1: return FetchBmp1;
    case 4: return FetchBmp4;
    case 8: return FetchBmp8;
    case 16: return FetchBmp16;
    case 24: return FetchBmpBgr<3>;
    case 32: return FetchBmpBgr<4>;
    default: return nullptr;
    }
}

// Decodes RLE8 data into the block of `size` bytes, the bottom row first.
// False when a run reaches beyond the block or a code claims more bytes
// than the data holds.
bool DecodeBmpRle8(const uint8_t *source, size_t n, uint8_t *block, size_t size, size_t rowLength)
{
    size_t at = 0, rowStart = 0, column = 0;
    auto fits = [&](size_t count) { return rowStart + column <= size && count <= size - rowStart - column; };
    while (at < n) {
        const uint8_t k = source[at++];
        if (at >= n)
            return false;
        const uint8_t e = source[at++];
        if (k != 0) {
            if (!fits(k))
                return false;
            std::memset(block + rowStart + column, e, k);
            column += k;
            continue;
        }
        if (e == 0) {
            rowStart += rowLength;
            column = 0;
        } else if (e == 1) {
            return true;
        } else if (e == 2) {
            if (n - at < 2)
                return false;
            column += source[at];
            while (column >= rowLength) {
                column -= rowLength;
                rowStart += rowLength;
            }
            rowStart += size_t(source[at + 1]) * rowLength;
            at += 2;
        } else {
            if (n - at < e || !fits(e))
                return false;
            std::memcpy(block + rowStart + column, source + at, e);
            column += e;
            // Absolute runs keep the data aligned to 16-bit words.
            at += e + (e & 1);
        }
        if (rowStart > size)
            rowStart = size;  // further writes fail; only codes may follow
    }
    return true;
}

bool ReadBmp(FILE *file, Picture *p)
{
    const int64_t fileLength = PictureFileLength(file);
    uint8_t head[18];
    if (fileLength < 0 || !ReadExact(file, head, sizeof head) || head[0] != 'B' || head[1] != 'M')
        return Refuse(__LINE__, 2064);
    // A size field of 0, or one beyond the file, gives way to the file's
    // real length.
    int64_t fileSize = Little32(head + 2);
    if (fileSize == 0 || fileSize > fileLength)
        fileSize = fileLength;
    const int64_t pixelOffset = Little32(head + 10);
    const uint32_t headerSize = Little32(head + 14);
    int64_t width, height;
    int bits;
    uint32_t compression = BMP_NONE, imageSize = 0, coloursUsed = 0;
    size_t entryBytes;
    if (headerSize == 40) {
        uint8_t info[36];
        if (!ReadExact(file, info, sizeof info))
            return Refuse(__LINE__, 2064);
        width = int32_t(Little32(info));
        height = int32_t(Little32(info + 4));
        bits = int(Little16(info + 10));
        compression = Little32(info + 12);
        imageSize = Little32(info + 16);
        coloursUsed = Little32(info + 28);
        entryBytes = 4;
    } else if (headerSize == 12) {
        uint8_t core[8];
        if (!ReadExact(file, core, sizeof core))
            return Refuse(__LINE__, 2064);
        width = Little16(core);
        height = Little16(core + 2);
        bits = int(Little16(core + 6));
        entryBytes = 3;
    } else {
        return Refuse(__LINE__, 2026);
    }
    // Rows stored top row first (a negative height) are not read.
    if (compression == BMP_BITFIELDS || !FetchForBits(bits) || height < 0)
        return Refuse(__LINE__, 2026);
    if (!PictureSizeFits(width, height))
        return false;
    const int64_t rowLength = ((int64_t{bits} * width + 31) >> 3) & ~int64_t{3};
    if (rowLength > UINT16_MAX)
        return Refuse(__LINE__, 2026);
    p->width = static_cast<int16_t>(width);
    p->height = static_cast<int16_t>(height);
    p->depth = static_cast<int16_t>(bits);
    p->bitmap.bytesPerRow = static_cast<uint16_t>(rowLength);
    p->pixelAspect = 1.0;
    p->viewMode = compression;
    if (compression == BMP_RLE8 || compression == BMP_RLE4)
        p->packedLength = static_cast<int32_t>(imageSize);

    // The palette: 2^bits entries below 16 bits, of which the file holds
    // the colours it uses (all when it does not say); the rest stay black.
    if (bits < 16) {
        const uint32_t count = 1u << bits;
        const uint32_t stored = coloursUsed >= 1 && coloursUsed <= count ? coloursUsed : count;
        if (!AllocPalette(p, int(count)))
            return false;
        for (uint32_t i = 0; i < stored; ++i) {
            uint8_t entry[4];
            if (!ReadExact(file, entry, entryBytes))
                return Refuse(__LINE__, 2064);
            uint8_t *to = p->palette + size_t(i) * 4;
            to[0] = entry[2];
            to[1] = entry[1];
            to[2] = entry[0];
        }
    }

    // The pixels: what lies between the pixel offset and the end of the
    // file is all the data there is.
    const int64_t available = fileSize - pixelOffset;
    const int64_t needed = height * rowLength;
    if (pixelOffset < 14 || available <= 0 || std::fseek(file, long(pixelOffset), SEEK_SET) != 0)
        return Refuse(__LINE__, 2064);
    const bool packed = compression == BMP_RLE8 || compression == BMP_RLE4;
    if (!packed && available < needed)
        return Refuse(__LINE__, 2064);
    // A run-length stream fills at most 255 bytes from two (deltas aside):
    // one far too short for its block is not made room for.
    if (packed && needed / 256 > available)
        return Refuse(__LINE__, 2064);
    p->pixels = NewPictureBlock(size_t(needed));
    if (!p->pixels)
        return false;
    if (packed) {
        if (compression == BMP_RLE4)
            return Refuse(__LINE__, 2026);
        const int64_t n = imageSize == 0 ? available : imageSize;
        if (n > available)
            return Refuse(__LINE__, 2064);
        std::unique_ptr<uint8_t[]> packed = NewPictureBlock(size_t(n));
        if (!packed)
            return false;
        if (!ReadExact(file, packed.get(), size_t(n)) ||
            !DecodeBmpRle8(packed.get(), size_t(n), p->pixels.get(), size_t(needed), size_t(rowLength)))
            return Refuse(__LINE__, 2064);
    } else if (!ReadExact(file, p->pixels.get(), size_t(needed))) {
        return Refuse(__LINE__, 2064);
    }
    p->fetch = FetchForBits(bits);
    return true;
}

}  // namespace

int ProbeBmp(FILE *file)
{
    uint8_t head[2];
    return PeekStart(file, head, 2) && head[0] == 'B' && head[1] == 'M' ? 1 : 0;
}

int LoadBmp(FILE *file, Picture *picture)
{
    if (ReadBmp(file, picture))
        return 1;
    picture->pixels.reset();
    FreePalette(picture);
    return 0;
}
