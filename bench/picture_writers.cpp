// One 640 x 512 shaded picture through each file writer, rows as the render
// sends them, into a file of a private temporary directory. The 8-bit
// writers map and dither every pixel and run-length code (PCX) or place
// (BMP) every row; they should take at most three times what the PPM
// writer takes in the same run.
#include "core/class_calls.h"
#include "core/engine_globals.h"
#include "model/class_system.h"
#include "model/render_settings.h"
#include "pictures/ren_out.h"
#include "platform/kernel/kernel.h"
#include "platform/ui/ui.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640, kHeight = 512;

struct Engine {
    Engine()
    {
        std::memset(&vorn, 0, sizeof vorn);
        g_vorn = &vorn;
        VnSetVorn(&vorn);
        WinInitHeadless();
        InitClassSystem();
        std::string pattern = (std::filesystem::temp_directory_path() / "vorn-bench-XXXXXX").string();
        dir = mkdtemp(pattern.data()) ? pattern : std::string(".");
        std::memset(&settings, 0, sizeof settings);
        settings.width = kWidth;
        settings.height = kHeight;
        settings.ditherMode = 2;
        settings.ditherAmount = 64;
    }
    ~Engine()
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
        KernelRemovePrivateDir();
        // The classes are freed while the global context is still installed. The two pointers to
        // it are cleared last, because vorn ends with this object.
        VnClFree();
        VnSetVorn(nullptr);
        g_vorn = nullptr;
    }
    GlobalContext vorn;
    RenderSettings settings;
    std::string dir;
};

// The static is built on the first call and lives until the program exits, so all the writers
// share one class system and one output directory.
Engine &TheEngine()
{
    static Engine engine;
    return engine;
}

void WritePicture(benchmark::State &state)
{
    // The first call builds the engine; that, the row and the writer's creation all stay ahead of
    // the timed loop.
    Engine &e = TheEngine();
    const auto classId = static_cast<unsigned>(state.range(0));
    std::snprintf(e.settings.fileName, sizeof e.settings.fileName, "%s/picture.%u", e.dir.c_str(), classId);
    std::vector<RenOutPixel> row(kWidth);
    // The first value wraps every 256 columns (x = 300 gives 44), the second climbs to 213 and the
    // third falls from 255 to 96, so neighbouring pixels always differ.
    for (int x = 0; x < kWidth; ++x)
        row[size_t(x)] = RenOutPixel{uint8_t(x), uint8_t(x / 3), uint8_t(255 - x / 4), 255, 1.0, 0, 0};
    void *writer = VnObjCreate(classId, nullptr);
    for (auto _ : state) {
        RenOutGeometry g{};
        g.frameWidth = g.width = kWidth;
        g.frameHeight = g.height = kHeight;
        g.content = RO_CONTENT_SHADED;
        g.aspect = 1.0;
        bool ok = SendMsgTags(writer, RO_ATTACH, RO_GEOMETRY, &g, RO_SETTINGS, &e.settings, 0) == 1 &&
                  SendMsgTags(writer, RO_OPEN, 0) == 1;
        for (int y = 0; ok && y < kHeight; ++y) {
            // Row 300 sets the green of pixel 300 to 44, which is 300 - 256. The mark stays in the
            // row for the rows after it.
            row[size_t(y) % kWidth].green = uint8_t(y);
            ok = SendMsgTags(writer, RO_LINE, RO_ROW, y, RO_PIXELS, row.data(), 0) == 1;
        }
        // The close is sent after a failure too, with RO_SUCCESS 0. ok stands on the right of &&
        // so that an earlier failure cannot skip the message.
        ok = SendMsgTags(writer, RO_CLOSE, RO_SUCCESS, ok ? 1 : 0, 0) && ok;
        if (!ok)
            state.SkipWithError("the writer failed");
    }
    VnSendMsg(writer, 2, 0);
}

BENCHMARK(WritePicture)
    ->ArgName("class")
    ->Arg(CLASS_PPM_FILE)
    ->Arg(CLASS_PCX8_FILE)
    ->Arg(CLASS_BMP8_FILE)
    ->Arg(CLASS_TGA_FILE)
    ->Arg(CLASS_BMP_FILE)
    ->Arg(CLASS_IFF_FILE)
    ->Arg(CLASS_RAW_FILE)
    ->Arg(CLASS_JPEG_FILE)
    ->Unit(benchmark::kMillisecond);

}  // namespace
