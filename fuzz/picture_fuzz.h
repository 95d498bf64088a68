// The body the picture fuzz targets share: each input is written to a file
// of a private directory, loaded through LoadPicture and, when it loads,
// read texel by texel before it is freed. Crashes, hangs, leaks and reads
// outside the picture's storage are the faults looked for.
#ifndef VORN_FUZZ_PICTURE_FUZZ_H
#define VORN_FUZZ_PICTURE_FUZZ_H

#include "core/engine_globals.h"
#include "pictures/picture.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

namespace picture_fuzz {

inline void Quiet(const char *, const char *) {}

inline GlobalContext g_context;

// The directory the inputs are written to, made once and removed at exit.
inline const std::string &InputPath()
{
    static const std::string path = [] {
        static char dir[] = "/tmp/vorn-fuzz-XXXXXX";
        if (!mkdtemp(dir))
            std::abort();
        static std::string file = std::string(dir) + "/input";
        std::atexit([] {
            std::remove(file.c_str());
            rmdir(dir);
        });
        return file;
    }();
    return path;
}

inline int LoadOne(const uint8_t *data, size_t size)
{
    if (!g_vorn) {
        VnSetRequestHandler(Quiet);
        std::memset(&g_context, 0, sizeof g_context);
        g_vorn = &g_context;
        VnNewList(&g_context.pictures);
        VnSetVorn(&g_context);
    }
    FILE *file = std::fopen(InputPath().c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    int code = LOAD_NORMAL;
    Picture *picture = LoadPicture(InputPath().c_str(), &code);
    if (!picture)
        return 0;
    uint32_t sum = 0;
    for (int y = 0; y < picture->height; ++y)
        for (int x = 0; x < picture->width; ++x) {
            uint8_t texel[4] = {0, 0, 0, 0};
            picture->fetch(texel, picture, x, y);
            sum += texel[0] + texel[1] + texel[2] + texel[3];
        }
    uint8_t mean[3];
    PictureAverageColour(picture, mean);
    FreePicture(picture);
    return sum == 0xFFFFFFFF ? 1 : 0;
}

}  // namespace picture_fuzz

#endif
