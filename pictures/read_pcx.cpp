// The PCX reader: run-length coded palette pictures of 1, 2, 4 (four
// planes of one bit) and 8 bits. The decoded rows go into the picture's
// planes, bytes per line as the header says, and a fetch per depth reads
// them through the palette: the header's colour map up to 16 colours, the
// 256 colours after the marker byte 12 at the end of the file for 8 bits.
#include "pictures/picture.h"
#include "pictures/picture_bytes.h"
#include "pictures/picture_readers.h"

#include "core/checked_alloc.h"
#include "core/error.h"

#include <cstring>
#include <memory>

namespace {

constexpr const char *kModule = "pictures\\pcx";
constexpr size_t kHeaderBytes = 128;
constexpr long kPaletteTail = 769;

int Refuse(int line, int message)
{
    SetErrorPos(kModule, line);
    return ShowError(message);
}

inline const uint8_t *PcxRow(const Picture *p, int plane, int row)
{
    return p->bitmap.planes[plane] + size_t(row) * p->bitmap.bytesPerRow;
}

inline int PcxTexel(uint8_t out[4], const Picture *p, unsigned index)
{
    std::memcpy(out, p->palette + size_t(index) * 4, 3);
    return static_cast<int>(index);
}

int FetchPcx1(uint8_t out[4], const Picture *p, int column, int row)
{
    return PcxTexel(out, p, (PcxRow(p, 0, row)[column >> 3] >> (7 - (column & 7))) & 1);
}

int FetchPcx2(uint8_t out[4], const Picture *p, int column, int row)
{
    return PcxTexel(out, p, (PcxRow(p, 0, row)[column >> 2] >> (6 - 2 * (column & 3))) & 3);
}

int FetchPcx4(uint8_t out[4], const Picture *p, int column, int row)
{
    unsigned index = 0;
    for (int k = 0; k < 4; ++k)
        index |= ((PcxRow(p, k, row)[column >> 3] >> (7 - (column & 7))) & 1u) << k;
    return PcxTexel(out, p, index);
}

int FetchPcx8(uint8_t out[4], const Picture *p, int column, int row)
{
    return PcxTexel(out, p, PcxRow(p, 0, row)[column]);
}

// The layouts read: bits per pixel and planes, and the fetch for them.
struct PcxLayout {
    int bits, planes;
    PictureFetchFn fetch;
};
const PcxLayout kLayouts[] = {
    {1, 1, FetchPcx1},
    {2, 1, FetchPcx2},
    {1, 4, FetchPcx4},
    {8, 1, FetchPcx8},
};

// The planes as the header lays them out: `planes` planes of height rows
// of bytes per line each, in one cleared block that FreePlanes releases.
bool AllocPcxPlanes(PlanarBitmap *bitmap, size_t bytesPerLine, int height, int planes)
{
    bitmap->bytesPerRow = static_cast<uint16_t>(bytesPerLine);
    bitmap->rows = static_cast<uint16_t>(height);
    bitmap->flags = 0;
    bitmap->depth = static_cast<uint8_t>(planes);
    const size_t planeBytes = bytesPerLine * size_t(height);
    auto *block = static_cast<uint8_t *>(CheckedAlloc(kModule, __LINE__, planeBytes * size_t(planes), 1));
    if (!block)
        return false;
    for (int k = 0; k < planes; ++k)
        bitmap->planes[k] = block + planeBytes * size_t(k);
    return true;
}

// Reads the colour map that follows the picture data; it stays black when
// the marker is not there.
bool ReadTailPalette(FILE *file, Picture *p)
{
    const long here = std::ftell(file);
    const int64_t length = PictureFileLength(file);
    if (here < 0 || length < 0)
        return false;
    if (length >= kPaletteTail + long(kHeaderBytes)) {
        uint8_t colours[kPaletteTail];
        if (std::fseek(file, long(length - kPaletteTail), SEEK_SET) != 0 || !ReadExact(file, colours, sizeof colours))
            return false;
        if (colours[0] == 12)
            for (int i = 0; i < p->paletteCount; ++i)
                std::memcpy(p->palette + 4 * i, colours + 1 + 3 * i, 3);
    }
    return std::fseek(file, here, SEEK_SET) == 0;
}

// One coded row into `row` of `size` bytes; a run is cut at the row end.
// False when the file ends first.
bool DecodePcxRow(FILE *file, uint8_t *row, size_t size)
{
    size_t done = 0;
    while (done < size) {
        int c = std::fgetc(file);
        if (c == EOF)
            return false;
        size_t count = 1;
        if (c >= 192) {
            count = size_t(c & 63);
            c = std::fgetc(file);
            if (c == EOF)
                return false;
        }
        if (count > size - done)
            count = size - done;
        std::memset(row + done, c, count);
        done += count;
    }
    return true;
}

bool ReadPcx(FILE *file, Picture *p)
{
    uint8_t h[kHeaderBytes];
    std::rewind(file);
    if (!ReadExact(file, h, sizeof h))
        return false;
    const int bits = h[3], planes = h[65];
    const PcxLayout *layout = nullptr;
    for (const PcxLayout &l : kLayouts)
        if (l.bits == bits && l.planes == planes)
            layout = &l;
    if (!layout)
        return Refuse(__LINE__, 2026);
    const int64_t width = int64_t(Little16(h + 8)) - int64_t(Little16(h + 4)) + 1;
    const int64_t height = int64_t(Little16(h + 10)) - int64_t(Little16(h + 6)) + 1;
    if (!PictureSizeFits(width, height))
        return false;
    const size_t bytesPerLine = Little16(h + 66);
    if (bytesPerLine < size_t((width * bits + 7) / 8))
        return Refuse(__LINE__, 2064);
    p->width = static_cast<int16_t>(width);
    p->height = static_cast<int16_t>(height);
    p->depth = static_cast<int16_t>(bits * planes);
    p->pcxBits = static_cast<int16_t>(bits);
    p->pcxPlanes = static_cast<uint16_t>(planes);
    const int colours = 1 << p->depth;
    if (!AllocPalette(p, colours))
        return false;
    if (colours > 16) {
        if (!ReadTailPalette(file, p))
            return Refuse(__LINE__, 2064);
    } else {
        for (int i = 0; i < colours; ++i)
            std::memcpy(p->palette + 4 * i, h + 16 + 3 * i, 3);
    }

    // Each two coded bytes give at most 63 decoded ones: a file too short
    // for its rows fails before the planes are made.
    const size_t rowSize = bytesPerLine * size_t(planes);
    if ((PictureFileLength(file) - int64_t(kHeaderBytes)) * 63 / 2 < int64_t(rowSize) * height)
        return false;
    std::unique_ptr<uint8_t[]> row = NewPictureBlock(rowSize);
    if (!row)
        return false;
    if (!AllocPcxPlanes(&p->bitmap, bytesPerLine, p->height, planes))
        return false;
    const size_t planeBytes = size_t((width + 7) / 8);
    for (int y = 0; y < p->height; ++y) {
        if (!DecodePcxRow(file, row.get(), rowSize))
            return false;
        if (planes == 1)
            std::memcpy(p->bitmap.planes[0] + size_t(y) * bytesPerLine, row.get(), bytesPerLine);
        else
            for (int k = 0; k < planes; ++k)
                std::memcpy(p->bitmap.planes[k] + size_t(y) * bytesPerLine, row.get() + size_t(k) * bytesPerLine,
                            planeBytes);
    }
    p->fetch = layout->fetch;
    return true;
}

}  // namespace

int ProbePcx(FILE *file)
{
    uint8_t head[2];
    return PeekStart(file, head, 2) && head[0] == 10 &&
                   (head[1] == 0 || head[1] == 2 || head[1] == 3 || head[1] == 4 || head[1] == 5)
               ? 1
               : 0;
}

int LoadPcx(FILE *file, Picture *picture)
{
    if (ReadPcx(file, picture))
        return 1;
    FreePlanes(&picture->bitmap);
    FreePalette(picture);
    FreeRgbaBuffer(picture);
    return 0;
}
