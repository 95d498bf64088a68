// The instance record of "PPM file" (id 167), which "JPEG file" (id 169)
// extends: its writer sends the rows to a temporary PPM file.
#ifndef VORN_PICTURES_WRITE_PPM_CLASS_H
#define VORN_PICTURES_WRITE_PPM_CLASS_H

#include "pictures/picture_writer.h"

#include <cstdint>
#include <cstdio>

struct PpmFile {
    RenOut base;
    WriterGeometry geometry;
    FILE *file;
    uint8_t *rowBuffer;
    uint32_t rowBytes;  // 3 x width
    int16_t ok;
    char path[256];
    int16_t temporary;  // the temporary this cycle's open made (0: none, or written in place)
};

#endif
