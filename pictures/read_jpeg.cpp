// JPEG pictures: the file found is decoded by jpeglib, always to RGB, into
// the temporary PPM file "tmp.ppm" of the engine's private directory, which
// the PPM reader then loads; the temporary file is removed on every path. A
// damaged file fails the load instead of giving a picture or ending the
// program: jpeglib's errors, and its warnings of corrupt or missing data
// (which it would otherwise patch over with grey rows), end the decode the
// moment they are raised, so no more rows are written than the file's data
// carries. A file whose declared size its data cannot carry fails before
// anything is decoded.
#include "pictures/picture.h"
#include "pictures/picture_readers.h"

#include "core/error.h"
#include "pictures/picture_bytes.h"
#include "platform/kernel/kernel.h"

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

namespace {

constexpr const char *kModule = "pictures\\jpeg";
// What jpeglib may allocate for one picture; beyond it the file fails.
constexpr long kJpegMemory = 1L << 30;

struct JpegErrors {
    jpeg_error_mgr base;
    std::jmp_buf escape;
};

// jpeglib ends the program on errors by default; here they end the decode.
[[noreturn]] void LeaveDecode(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegErrors *>(info->err)->escape, 1);
}

// The warnings that say the data is corrupt or missing; the others (an
// unknown JFIF revision or Adobe transform, too many rows asked for) leave
// the picture whole.
bool DataDamaged(int code)
{
    switch (code) {
    case JWRN_ARITH_BAD_CODE:
    case JWRN_BOGUS_PROGRESSION:
    case JWRN_EXTRANEOUS_DATA:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_JPEG_EOF:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL: return true;
    default: return false;
    }
}

// Level -1 is a warning; higher levels are trace messages, never shown.
void NoteWarning(j_common_ptr info, int level)
{
    if (level < 0 && DataDamaged(info->err->msg_code))
        LeaveDecode(info);
}

// Huffman-coded data spends at least one bit on every block of each
// component its first scan holds, and the first scan holds a component
// whole; so a file of n bytes carries no component of more than 8n blocks.
// Arithmetic coding has no such floor.
bool DataCanCarry(const jpeg_decompress_struct &info, int64_t fileLength)
{
    if (info.arith_code)
        return true;
    int64_t fewest = INT64_MAX;
    for (int c = 0; c < info.num_components; ++c) {
        const jpeg_component_info &comp = info.comp_info[c];
        fewest = std::min(fewest, int64_t(comp.width_in_blocks) * comp.height_in_blocks);
    }
    return fileLength < 0 || fewest <= 8 * fileLength;
}

struct FileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};

enum class Decode { DONE, DAMAGED, REFUSED, NOT_WRITTEN };

// Decodes the JPEG stream into a binary PPM file. Only plain data crosses
// the jump out of jpeglib; what needs freeing is freed after it.
Decode DecompressJpegFile(FILE *in, FILE *out)
{
    const int64_t fileLength = PictureFileLength(in);
    jpeg_decompress_struct info;
    JpegErrors errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = LeaveDecode;
    errors.base.emit_message = NoteWarning;
    JSAMPLE *volatile row = nullptr;
    if (setjmp(errors.escape)) {
        jpeg_destroy_decompress(&info);
        delete[] row;
        return Decode::DAMAGED;
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = kJpegMemory;
    jpeg_stdio_src(&info, in);
    jpeg_read_header(&info, TRUE);
    Decode result = Decode::DONE;
    if (!PictureSizeFits(info.image_width, info.image_height)) {
        result = Decode::REFUSED;
    } else if (!DataCanCarry(info, fileLength)) {
        result = Decode::DAMAGED;
    } else {
        info.out_color_space = JCS_RGB;
        jpeg_start_decompress(&info);
        row = new (std::nothrow) JSAMPLE[size_t(info.output_width) * 3];
        if (!row || std::fprintf(out, "P6\n%u %u\n255\n", info.output_width, info.output_height) <= 0)
            result = Decode::NOT_WRITTEN;
    }
    while (result == Decode::DONE && info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(&info, rows, 1);
        if (std::fwrite(row, 3, info.output_width, out) != info.output_width)
            result = Decode::NOT_WRITTEN;
    }
    if (result == Decode::DONE)
        jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    delete[] row;
    if (result == Decode::DONE && std::fflush(out) != 0)
        return Decode::NOT_WRITTEN;
    return result;
}

}  // namespace

int ProbeJpeg(FILE *file)
{
    std::rewind(file);
    const int c = std::fgetc(file);
    std::rewind(file);
    return c == 0xFF ? 1 : 0;
}

int ConvertJpeg(FILE *file, Picture *picture)
{
    const std::string temporary = KernelPrivateFile("tmp.ppm");
    if (temporary.empty()) {
        SetErrorPos(kModule, __LINE__);
        return ShowError(2026);
    }
    Decode decoded = Decode::NOT_WRITTEN;
    if (std::unique_ptr<FILE, FileCloser> out{std::fopen(temporary.c_str(), "wb")})
        decoded = DecompressJpegFile(file, out.get());
    int ok = 0;
    if (decoded == Decode::DONE) {
        std::unique_ptr<FILE, FileCloser> in(std::fopen(temporary.c_str(), "rb"));
        if (in)
            ok = ReadPpm(in.get(), picture);
        else
            decoded = Decode::NOT_WRITTEN;
    }
    if (decoded == Decode::DAMAGED || decoded == Decode::NOT_WRITTEN) {
        SetErrorPos(kModule, __LINE__);
        ShowError(decoded == Decode::DAMAGED ? 2064 : 2026);
    }
    std::remove(temporary.c_str());
    return ok;
}
