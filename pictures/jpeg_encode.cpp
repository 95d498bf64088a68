// EncodePpmAsJpeg (see jpeg_encode.h). jpeglib reports errors through a
// callback that must not return; it jumps back to the encoder, which holds
// only plain values across the jump, and no exception crosses the library.
#include "pictures/jpeg_encode.h"

#include "core/checked_alloc.h"
#include "pictures/picture_writer.h"
#include "platform/vorn/vorn.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
// jpeglib.h needs size_t and FILE declared before it.
#include <jpeglib.h>

namespace {

constexpr const char *kModule = "pictures\\jpegenc";

struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

[[noreturn]] void JumpOnError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorJump *>(info->err)->jump, 1);
}

void Silent(j_common_ptr, int) {}

// The size of a "P6" header ending in one white-space byte; false when the
// file is not a PPM of maximum value 255.
bool ReadPpmHeader(FILE *in, int *width, int *height)
{
    char magic[3] = {};
    int maxValue = 0;
    if (std::fscanf(in, "%2s %d %d %d", magic, width, height, &maxValue) != 4)
        return false;
    const int separator = std::fgetc(in);
    return magic[0] == 'P' && magic[1] == '6' && magic[2] == 0 && maxValue == 255 && *width > 0 &&
           *height > 0 && *width <= 65500 && *height <= 65500 &&
           (separator == ' ' || separator == '\n' || separator == '\t' || separator == '\r');
}

}  // namespace

int EncodePpmAsJpeg(const char *ppmPath, const char *jpegPath, int quality)
{
    FILE *in = std::fopen(ppmPath, "rb");
    if (!in)
        return 0;
    int width = 0, height = 0;
    if (!ReadPpmHeader(in, &width, &height)) {
        std::fclose(in);
        return 0;
    }
    int16_t temporary = 0;
    FILE *out = WriterCreateFile(jpegPath, "wb", &temporary);
    const size_t rowBytes = 3 * size_t(width);
    auto *row = out ? static_cast<JSAMPLE *>(CheckedAlloc(kModule, __LINE__, rowBytes, 0)) : nullptr;
    if (!row) {
        std::fclose(in);
        if (out)
            WriterEndFile(&out, false, IncompleteRule::Delete, jpegPath, &temporary);
        return 0;
    }

    jpeg_compress_struct info{};
    ErrorJump error{};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JumpOnError;
    error.manager.emit_message = Silent;
    volatile int ok = 0;
    if (setjmp(error.jump) == 0) {
        jpeg_create_compress(&info);
        jpeg_stdio_dest(&info, out);
        info.image_width = JDIMENSION(width);
        info.image_height = JDIMENSION(height);
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, quality, TRUE);
        jpeg_start_compress(&info, TRUE);
        bool whole = true;
        while (whole && info.next_scanline < info.image_height) {
            whole = std::fread(row, 1, rowBytes, in) == rowBytes;
            if (whole) {
                JSAMPROW rows[1] = {row};
                jpeg_write_scanlines(&info, rows, 1);
            }
        }
        if (whole) {
            jpeg_finish_compress(&info);
            ok = 1;
        }
    }
    jpeg_destroy_compress(&info);
    VnFree(kModule, __LINE__, row, rowBytes);
    std::fclose(in);
    return WriterEndFile(&out, ok != 0, IncompleteRule::Delete, jpegPath, &temporary);
}
