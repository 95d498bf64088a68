// Loaded pictures: the Picture record that holds one texture picture
// (material image maps, background and environment pictures, interlaced
// fields) and the loaded-picture list of the GlobalContext, where every
// picture of the engine sits under the name it was asked for, loaded once
// however many users it has. Every user reads texels through the
// picture's own fetch function; each format keeps its own storage.
#ifndef VORN_PICTURES_PICTURE_H
#define VORN_PICTURES_PICTURE_H

#include "pictures/planar_bitmap.h"
#include "platform/vorn/vorn.h"

#include <cstdint>
#include <cstdio>
#include <memory>

struct Picture;
struct Material;

// Writes the texel at (column, row), row 0 at the top, as R, G, B and a
// fourth byte; the column and row must lie inside the picture. 1, or the
// palette index for palette formats.
using PictureFetchFn = int (*)(uint8_t out[4], const Picture *picture, int column, int row);

// Format codes of Picture::format.
enum : uint32_t {
    PICTURE_ILBM = 1,
    PICTURE_TARGA = 3,
    PICTURE_BMP = 4,
    PICTURE_TIFF = 5,
    PICTURE_PPM = 7,  // also JPEG, read through a PPM file
    PICTURE_PCX = 101,
};

// Load modes of LoadPicture.
enum : int { LOAD_NORMAL = 0, LOAD_SMALL_TO_RGBA = 1, LOAD_HAM_AS_INDICES = 2 };

// Error codes LoadPicture hands back.
enum : int { PICTURE_NOT_FOUND = 2066, PICTURE_LOAD_FAILED = 2058 };

// The largest width or height a picture may have.
constexpr int kPictureMaxSide = 32767;

struct Picture {
    VnNode node;             // named by fileName once in the list
    char fileName[256];      // the name asked for, not the path found
    int16_t width, height;
    int16_t depth;           // bits per pixel of the file
    uint32_t inUse;          // 1 while the frame being prepared needs it
    double pixelAspect;
    PictureFetchFn fetch;
    uint32_t format;
    uint32_t viewMode;       // an ILBM's view mode, a BMP's compression
    PlanarBitmap bitmap;     // planes of planar and palette pictures
    uint8_t *rgba;           // width x height x 4 bytes, or null
    // Deep and hold-and-modify pictures: planes per colour, where the
    // red, green and blue plane sets begin in bitmap.planes, the shift
    // (8 - planes per colour) and the weight of the lowest plane.
    int16_t planesPerColour;
    uint8_t **colourPlanes[3];
    int16_t shift, weight;
    int16_t paletteCount;
    uint8_t *palette;        // paletteCount entries of R, G, B, 0
    std::unique_ptr<uint8_t[]> pixels;  // a BMP's rows as the file stores them
    int32_t packedLength;    // a BMP's run-length data
    int16_t pcxBits;
    uint16_t pcxPlanes;
};

// The texel index of a position along a side of `size` texels: truncated
// and kept inside the picture (a position at the far edge, or not a
// number, would fall outside).
inline int PictureIndex(double position, int size)
{
    if (!(position >= 0.0))
        return 0;
    return position < size ? static_cast<int>(position) : size - 1;
}

// ---- the loaded-picture list ---------------------------------------------

void AddPicture(Picture *picture);
void RemovePicture(Picture *picture);
Picture *FindPicture(const char *name);
// LoadPicture, then into the list, marked in use. `code` is the load mode
// in and the error code out, as for LoadPicture.
Picture *LoadListedPicture(const char *name, int *code);
void UnloadPicture(Picture *picture);
// Unloads every picture whose in-use mark is 0.
void PurgePictures();
// Empties the list; run at exit.
void FreeAllPictures();
// The material's picture name "imag" formatted with its picture number,
// into a buffer of 256 characters; the length written.
int FormatMaterialPictureName(char *buffer, const Material *material);

// ---- loading ---------------------------------------------------------------

// Finds the file (the name itself, then its base name along the texture
// directories of "vorn.ini"), probes its format and reads it. `code` is the
// load mode in; on failure it becomes PICTURE_NOT_FOUND or
// PICTURE_LOAD_FAILED, the failure having been reported. The picture is not
// put into the list.
Picture *LoadPicture(const char *name, int *code);
// A cleared record, or null after message 2058.
Picture *NewPicture();
// Converts the picture to a 32-bit buffer read by FetchRgbaTexel; 1, or 0
// when memory fails (the picture keeps its own storage then).
int ToRgbaBuffer(Picture *picture);
void FreePicture(Picture *picture);
// The mean R, G, B of the picture: row means averaged over the rows.
void PictureAverageColour(const Picture *picture, uint8_t out[3]);

// The RGBA buffer's texel.
int FetchRgbaTexel(uint8_t out[4], const Picture *picture, int column, int row);
// A cleared RGBA buffer of width x height entries for the picture; false
// after message 2058.
bool AllocRgbaBuffer(Picture *picture);
void FreeRgbaBuffer(Picture *picture);
// A palette of `count` black entries; false after message 2058.
bool AllocPalette(Picture *picture, int count);
void FreePalette(Picture *picture);

// A block of `bytes` bytes (cleared), or null after message 2058: raw
// pixel rows and the row buffers of the readers.
std::unique_ptr<uint8_t[]> NewPictureBlock(size_t bytes);

// True when the width and height lie in 1 to kPictureMaxSide; otherwise
// the size is reported (2064 below 1, 2026 above the largest side).
bool PictureSizeFits(int64_t width, int64_t height);

#endif
