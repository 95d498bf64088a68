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
    int (*read)(FILE *file, Picture *picture);
    uint32_t format;
};

// The probes in the order they are tried.
const Reader kReaders[] = {
    {ProbeBmp, LoadBmp, PICTURE_BMP},
    {ProbePcx, LoadPcx, PICTURE_PCX},
    {ProbeTiff, RefuseTiff, PICTURE_TIFF},
    {ProbeTarga, ReadTarga, PICTURE_TARGA},
    {ProbePpm, ReadPpm, PICTURE_PPM},
};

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
        ok = reader->read(file.get(), picture);
    }
    file.reset();
    if (!ok) {
        FreePicture(picture);
        *code = PICTURE_LOAD_FAILED;
        return nullptr;
    }
    picture->format = reader->format;
    return picture;
}
