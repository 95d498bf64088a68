// The Targa reader: uncompressed true-colour files (image type 2) of 24
// or 32 bits without an image ID or colour map, read into the picture's
// RGBA buffer. The descriptor's bit 0x20 stores the top row first, its bit
// 0x10 the pixels of a row right to left; 32-bit pixels keep their alpha.
#include "pictures/picture.h"
#include "pictures/picture_bytes.h"
#include "pictures/picture_readers.h"


#include <memory>

namespace {

constexpr size_t kHeaderBytes = 18;

bool TargaHeaderKnown(const uint8_t *h) { return h[0] == 0 && h[1] == 0 && h[2] == 2 && (h[16] == 24 || h[16] == 32); }

bool ReadTargaPixels(FILE *file, Picture *p)
{
    uint8_t head[kHeaderBytes];
    std::rewind(file);
    if (!ReadExact(file, head, sizeof head) || !TargaHeaderKnown(head))
        return false;
    const int64_t width = Little16(head + 12), height = Little16(head + 14);
    if (!PictureSizeFits(width, height))
        return false;
    p->width = static_cast<int16_t>(width);
    p->height = static_cast<int16_t>(height);
    p->depth = 24;
    const size_t b = head[16] / 8;
    const bool topFirst = head[17] & 0x20, rightToLeft = head[17] & 0x10;
    const size_t rowBytes = size_t(width) * b;
    // A file too short for its rows fails before the buffer is made.
    if (PictureFileLength(file) - int64_t(kHeaderBytes) < int64_t(rowBytes) * height)
        return false;
    std::unique_ptr<uint8_t[]> row = NewPictureBlock(rowBytes);
    if (!row)
        return false;
    if (!AllocRgbaBuffer(p))
        return false;
    for (int i = 0; i < p->height; ++i) {
        if (!ReadExact(file, row.get(), rowBytes))
            return false;
        const int y = topFirst ? i : p->height - 1 - i;
        uint8_t *to = p->rgba + size_t(y) * size_t(width) * 4;
        for (int x = 0; x < p->width; ++x) {
            const uint8_t *from = row.get() + size_t(x) * b;
            uint8_t *entry = to + size_t(rightToLeft ? p->width - 1 - x : x) * 4;
            entry[0] = from[2];
            entry[1] = from[1];
            entry[2] = from[0];
            entry[3] = b == 4 ? from[3] : 0;
        }
    }
    p->fetch = FetchRgbaTexel;
    return true;
}

}  // namespace

int ProbeTarga(FILE *file)
{
    uint8_t head[17];
    return PeekStart(file, head, sizeof head) && TargaHeaderKnown(head) ? 1 : 0;
}

int ReadTarga(FILE *file, Picture *picture)
{
    if (ReadTargaPixels(file, picture))
        return 1;
    FreeRgbaBuffer(picture);
    return 0;
}
