// A picture file the program wrote, read back through netpbm's own
// converter (tgatoppm), so that the check does not rest on our reader.
#ifndef VORN_TESTS_SUPPORT_NETPBM_PICTURE_H
#define VORN_TESTS_SUPPORT_NETPBM_PICTURE_H

#include <cstdint>
#include <string>
#include <vector>

struct RgbPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // rows top first
    int R(int i, int j) const { return rgb[3 * (j * width + i)]; }
    int G(int i, int j) const { return rgb[3 * (j * width + i) + 1]; }
    int B(int i, int j) const { return rgb[3 * (j * width + i) + 2]; }
};

// Converts the Targa file to a binary PPM with tgatoppm and reads it;
// false when the converter fails or its output is not a whole picture.
bool ReadTargaWithNetpbm(const std::string &path, RgbPicture *picture);

#endif
