// LoadPicture: finds a picture file along the texture directories, picks
// its reader by probing the first bytes in a fixed order, and hands back
// the loaded Picture with the error code of a failure. The first probe that
// matches decides; a file no probe knows is an unsupported format.
#include "pictures/picture.h"

#include "core/error.h"
#include "core/file_search.h"
#include "pictures/picture_readers.h"
#include "platform/kernel/kernel.h"

#include <cstring>
#include <memory>

namespace {

constexpr const char *kModule = "pictures\\picload";

struct FileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};
using FileHandle = std::unique_ptr<FILE, FileCloser>;

struct Reader {
    int (*probe)(FILE *file);
    int (*read)(FILE *file, Picture *picture, int mode);
    uint32_t format;
};

// The probes in the order they are tried.
const Reader kReaders[] = {
    {ProbeIlbm, ReadIlbm, PICTURE_ILBM},
    {ProbeBmp, [](FILE *f, Picture *p, int) { return LoadBmp(f, p); }, PICTURE_BMP},
    {ProbePcx, [](FILE *f, Picture *p, int) { return LoadPcx(f, p); }, PICTURE_PCX},
    {ProbeTiff, [](FILE *f, Picture *p, int) { return RefuseTiff(f, p); }, PICTURE_TIFF},
    {ProbeTarga, [](FILE *f, Picture *p, int) { return ReadTarga(f, p); }, PICTURE_TARGA},
    {ProbePpm, [](FILE *f, Picture *p, int) { return ReadPpm(f, p); }, PICTURE_PPM},
    {ProbeJpeg, [](FILE *f, Picture *p, int) { return ConvertJpeg(f, p); }, PICTURE_PPM},
};

// Small pictures are worth a 32-bit buffer in load mode 1.
constexpr int kSmallPicture = 1000;

int NotFound(const char *name, int *code)
{
    SetErrorPos(kModule, __LINE__);
    ShowError(2066, name ? name : "");
    *code = PICTURE_NOT_FOUND;
    return 0;
}

}  // namespace

Picture *LoadPicture(const char *name, int *code)
{
    // A name the record cannot hold whole would never be found again
    // under the name it was asked for.
    if (!name || !name[0] || std::strlen(name) >= sizeof(Picture::fileName)) {
        NotFound(name, code);
        return nullptr;
    }
    const std::string directories =
        KernelProfileString("Paths", "TexturesPaths", ".\\textures;.\\bumpmaps;.\\matprev");
    PathSearch search;
    FileHandle file(OpenOnSearchPath(directories.c_str(), name, "rb", &search));
    if (!file) {
        NotFound(name, code);
        return nullptr;
    }
    Picture *picture = NewPicture();
    if (!picture) {
        *code = PICTURE_LOAD_FAILED;
        return nullptr;
    }
    std::strcpy(picture->fileName, name);
    const Reader *reader = nullptr;
    for (const Reader &r : kReaders)
        if (r.probe(file.get())) {
            reader = &r;
            break;
        }
    int ok = 0;
    if (!reader) {
        SetErrorPos(kModule, __LINE__);
        ShowError(2026);
    } else {
        ok = reader->read(file.get(), picture, *code);
    }
    file.reset();
    if (!ok) {
        FreePicture(picture);
        *code = PICTURE_LOAD_FAILED;
        return nullptr;
    }
    if (reader->format == PICTURE_ILBM && *code == LOAD_SMALL_TO_RGBA && !picture->rgba &&
        int(picture->width) * picture->height < kSmallPicture)
        ToRgbaBuffer(picture);
    picture->format = reader->format;
    return picture;
}
