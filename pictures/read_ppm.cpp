// The binary PPM reader ("P6"): a text header of width, height and
// maximum value, one whitespace character, then the rows of R, G, B bytes
// top row first, read into the picture's RGBA buffer. Comment lines are not
// read; a maximum value above 255 (two bytes a component) is refused.
#include "pictures/picture.h"
#include "pictures/picture_bytes.h"
#include "pictures/picture_readers.h"

#include "core/error.h"

#include <memory>

namespace {

constexpr const char *kModule = "pictures\\ppm";

bool IsSpace(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// A decimal number after whitespace; -1 when there is none. Digits beyond
// what any picture needs keep the value at a bound instead of wrapping.
int64_t ReadNumber(FILE *file)
{
    int c = std::fgetc(file);
    while (IsSpace(c))
        c = std::fgetc(file);
    if (c < '0' || c > '9')
        return -1;
    int64_t value = 0;
    for (; c >= '0' && c <= '9'; c = std::fgetc(file))
        if (value < 1000000000)
            value = value * 10 + (c - '0');
    // The character after the number is the one whitespace separator.
    if (!IsSpace(c))
        return -1;
    return value;
}

bool ReadPpmPixels(FILE *file, Picture *p)
{
    // The magic word: exactly "P6" and a whitespace character.
    uint8_t magic[2];
    if (!ReadExact(file, magic, 2) || magic[0] != 'P' || magic[1] != '6')
        return false;
    int c = std::fgetc(file);
    if (!IsSpace(c))
        return false;
    std::ungetc(c, file);
    const int64_t width = ReadNumber(file), height = ReadNumber(file), maximum = ReadNumber(file);
    if (width <= 0 || height <= 0 || maximum <= 0)
        return false;
    if (maximum > 255) {
        SetErrorPos(kModule, __LINE__);
        return ShowError(2026);
    }
    if (!PictureSizeFits(width, height))
        return false;
    // A file too short for its rows fails before the buffer is made.
    const int64_t here = std::ftell(file), length = PictureFileLength(file);
    if (here < 0 || length - here < width * height * 3)
        return false;
    p->width = static_cast<int16_t>(width);
    p->height = static_cast<int16_t>(height);
    p->depth = 24;
    const size_t rowBytes = size_t(width) * 3;
    std::unique_ptr<uint8_t[]> row = NewPictureBlock(rowBytes);
    if (!row)
        return false;
    if (!AllocRgbaBuffer(p))
        return false;
    uint8_t *to = p->rgba;
    for (int y = 0; y < p->height; ++y) {
        if (!ReadExact(file, row.get(), rowBytes))
            return false;
        for (size_t x = 0; x < rowBytes; x += 3, to += 4) {
            to[0] = row[x];
            to[1] = row[x + 1];
            to[2] = row[x + 2];
        }
    }
    p->fetch = FetchRgbaTexel;
    return true;
}

}  // namespace

int ProbePpm(FILE *file)
{
    uint8_t head[2];
    return PeekStart(file, head, 2) && head[0] == 'P' && head[1] == '6' ? 1 : 0;
}

int ReadPpm(FILE *file, Picture *picture)
{
    if (ReadPpmPixels(file, picture))
        return 1;
    FreeRgbaBuffer(picture);
    return 0;
}
