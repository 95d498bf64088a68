// Fuzz target of the project reader: every input is read as a project file
// with every chunk kind selected, into one engine state that is emptied
// again after each input. Crashes, hangs, leaks and out-of-bounds accesses
// are the faults it looks for.
#include "fuzz/engine_fuzz.h"

#include "core/iff.h"
#include "model/project_read.h"
#include "model/project_values.h"

#include <cstdio>
#include <cstring>

namespace {

using engine_fuzz::g_context;
using engine_fuzz::StartEngine;

// Gives back what one input left in the engine.
void EmptyEngine()
{
    engine_fuzz::EmptyScene();
    g_context.flags = 0;
    g_viewName[0] = 0;
    g_projectValues = ProjectFileValues{{0, 0, 0, 0}, 0, 0, 1};
    VnSetNative(1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = false;
    if (!started) {
        StartEngine();
        started = true;
    }
    if (size == 0)
        return 0;
    FILE *stream = fmemopen(const_cast<uint8_t *>(data), size, "rb");
    if (!stream)
        return 0;
    LoadRequest request{};
    request.selectMask = kSelectAllChunks;
    VnIffReadFile(stream, ProjectChunkDispatch, &request);
    std::fclose(stream);
    EmptyEngine();
    return 0;
}
