// Pictures read back through independent tools: a command that writes a
// binary PPM (P6, maximum 255) to standard output, such as netpbm's
// tgatoppm or ImageMagick's convert ... ppm:-, and the picture it wrote.
#ifndef VORN_TESTS_SUPPORT_PPM_PIPE_H
#define VORN_TESTS_SUPPORT_PPM_PIPE_H

#include <cstdint>
#include <string>
#include <vector>

struct RgbPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // rows top first, three bytes a pixel
    const uint8_t *at(int x, int y) const { return &rgb[3 * (static_cast<size_t>(y) * width + x)]; }
    int R(int x, int y) const { return at(x, y)[0]; }
    int G(int x, int y) const { return at(x, y)[1]; }
    int B(int x, int y) const { return at(x, y)[2]; }
};

// Runs the command (through the shell: give it only our own paths) and
// reads the PPM it prints; false when it fails or prints something else.
bool ReadPpmFromCommand(const std::string &command, RgbPicture *picture);
// The Targa file as netpbm's tgatoppm decodes it.
bool ReadTargaWithNetpbm(const std::string &path, RgbPicture *picture);
// True when the program is on the PATH.
bool HaveCommand(const std::string &name);

#endif
