// The Picture record: making and freeing it with its storage (palette,
// RGBA buffer, planes, raw pixel rows), the conversion to a 32-bit buffer,
// the RGBA-buffer fetch, the average colour, and the size rule every
// reader applies before it allocates.
#include "pictures/picture.h"

#include "core/checked_alloc.h"
#include "core/error.h"

#include <cstring>
#include <new>

namespace {

// Manages a picture's storage and offers operations that work on any format through its fetch
// function. Blocks are freed with sizes worked out again from width, height and paletteCount, so
// those fields must keep their values while the storage they measure is alive. Conversion reads
// the texels through the old fetch before it swaps in the flat buffer, after which reads go
// through FetchRgbaTexel.
constexpr const char *kModule = "pictures\\picture";

// Widened before multiplying: the largest picture, 32767 by 32767, needs 4294705156 bytes, more
// than a signed 32-bit int holds.
size_t RgbaBytes(const Picture *p) { return size_t(p->width) * size_t(p->height) * 4; }

}  // namespace

Picture *NewPicture()
{
    void *block = CheckedAlloc(kModule, __LINE__, sizeof(Picture), 1);
    return block ? new (block) Picture() : nullptr;
}

void FreePicture(Picture *picture)
{
    if (!picture)
        return;
    FreePlanes(&picture->bitmap);
    FreePalette(picture);
    FreeRgbaBuffer(picture);
    // Placement new built the record in a raw block, so the destructor must be run by hand; it
    // releases the rows held by pixels before the block goes.
    picture->~Picture();
    VnFree(kModule, __LINE__, picture, sizeof(Picture));
}

// The limit is the largest int16_t, so an accepted size fits the record's fields; the 64-bit
// parameters let a 32-bit header value be tested before it is narrowed. A size of 40000 by 0
// reports 2064, since the lower bound is judged first.
bool PictureSizeFits(int64_t width, int64_t height)
{
    if (width >= 1 && height >= 1 && width <= kPictureMaxSide && height <= kPictureMaxSide)
        return true;
    SetErrorPos(kModule, __LINE__);
    ShowError(width < 1 || height < 1 ? 2064 : 2026);
    return false;
}

std::unique_ptr<uint8_t[]> NewPictureBlock(size_t bytes)
{
    std::unique_ptr<uint8_t[]> block(new (std::nothrow) uint8_t[bytes]());
    if (!block) {
        SetErrorPos(kModule, __LINE__);
        ShowError(2058);
    }
    return block;
}

bool AllocRgbaBuffer(Picture *picture)
{
    picture->rgba = static_cast<uint8_t *>(CheckedAlloc(kModule, __LINE__, RgbaBytes(picture), 1));
    return picture->rgba != nullptr;
}

void FreeRgbaBuffer(Picture *picture)
{
    if (picture->rgba)
        VnFree(kModule, __LINE__, picture->rgba, RgbaBytes(picture));
    picture->rgba = nullptr;
}

bool AllocPalette(Picture *picture, int count)
{
    FreePalette(picture);
    picture->palette = static_cast<uint8_t *>(CheckedAlloc(kModule, __LINE__, size_t(count) * 4, 1));
    if (!picture->palette)
        return false;
    picture->paletteCount = static_cast<int16_t>(count);
    return true;
}

void FreePalette(Picture *picture)
{
    if (picture->palette)
        VnFree(kModule, __LINE__, picture->palette, size_t(picture->paletteCount) * 4);
    picture->palette = nullptr;
    picture->paletteCount = 0;
}

int FetchRgbaTexel(uint8_t out[4], const Picture *picture, int column, int row)
{
    std::memcpy(out, picture->rgba + (size_t(row) * size_t(picture->width) + size_t(column)) * 4, 4);
    return 1;
}

int ToRgbaBuffer(Picture *picture)
{
    uint8_t *buffer = static_cast<uint8_t *>(CheckedAlloc(kModule, __LINE__, RgbaBytes(picture), 1));
    if (!buffer)
        return 0;
    uint8_t *at = buffer;
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x, at += 4)
            picture->fetch(at, picture, x, y);
    // Only now may the old storage go: the fetch above may still read it, and a failed allocation
    // has to leave the picture untouched.
    FreeRgbaBuffer(picture);
    picture->rgba = buffer;
    picture->fetch = FetchRgbaTexel;
    FreePlanes(&picture->bitmap);
    FreePalette(picture);
    picture->pixels.reset();
    return 1;
}

void PictureAverageColour(const Picture *picture, uint8_t out[3])
{
    uint64_t total[3] = {0, 0, 0};
    for (int y = 0; y < picture->height; ++y) {
        uint64_t row[3] = {0, 0, 0};
        for (int x = 0; x < picture->width; ++x) {
            uint8_t texel[4] = {0, 0, 0, 0};
            picture->fetch(texel, picture, x, y);
            for (int i = 0; i < 3; ++i)
                row[i] += texel[i];
        }
        // Integer division drops the fraction for each row and again for the rows below: reds 10
        // and 15 give a row mean of 12. Width and height must be at least 1.
        for (int i = 0; i < 3; ++i)
            total[i] += row[i] / uint64_t(picture->width);
    }
    for (int i = 0; i < 3; ++i)
        out[i] = static_cast<uint8_t>(total[i] / uint64_t(picture->height));
}
