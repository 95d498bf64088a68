// Picture files for the reader tests: a many-coloured source picture,
// independent tools (netpbm, ImageMagick) that turn it into other formats
// and decode those back, binary PPM files read into memory, and every
// texel of a loaded Picture read through its fetch.
#ifndef VORN_TESTS_SUPPORT_PICTURE_FILES_H
#define VORN_TESTS_SUPPORT_PICTURE_FILES_H

#include "tests/support/run_program.h"
#include "tests/support/scene_fixture.h"

#include <cstdint>
#include <string>
#include <vector>

struct Picture;

struct RgbPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // rows top first
    const uint8_t *At(int x, int y) const { return &rgb[3 * (size_t(y) * width + x)]; }
};

// Writes a binary PPM of the picture.
void WritePpmFile(const std::string &path, const RgbPicture &picture);
// Reads a binary PPM with maximum value 255; false when it is not one.
bool ReadPpmFile(const std::string &path, RgbPicture *picture);
// A picture whose neighbouring texels all differ, of the size.
RgbPicture GradientPicture(int width, int height);
// Runs the shell command in the directory; true when it exits with 0.
bool RunTool(const std::string &dir, const std::string &command);
// R, G, B of every texel through the picture's fetch.
RgbPicture PictureTexels(const Picture *picture);
// The first texel (as "x,y") where the two differ by more than `slack`
// in a channel, or "" when none does; a size mismatch says so.
std::string FirstDifference(const RgbPicture &got, const RgbPicture &want, int slack = 0);

// The engine in-process with a private directory for picture files;
// every picture the test loads is freed with the list at the end.
class PictureFiles : public SceneScript {
protected:
    // Writes the bytes as a file of the directory.
    void Write(const std::string &name, const std::string &bytes) const { dir.write(name, bytes); }
    // LoadPicture of the file in the directory, with the error code.
    Picture *Load(const std::string &name, int *code = nullptr);
    // Loads the file, reads every texel and frees the picture; false when
    // it does not load.
    bool Texels(const std::string &name, RgbPicture *texels);
    TempDir dir;
};

#endif
