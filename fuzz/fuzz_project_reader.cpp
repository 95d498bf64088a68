// Fuzz target of the project reader: every input is read as a project file
// with every chunk kind selected, into one engine state that is emptied
// again after each input. Crashes, hangs, leaks and out-of-bounds accesses
// are the faults it looks for.
#include "anim/gp_context.h"
#include "core/checked_alloc.h"
#include "core/engine_globals.h"
#include "core/iff.h"
#include "model/class_system.h"
#include "model/material.h"
#include "model/object_tree.h"
#include "model/project_read.h"
#include "model/project_values.h"
#include "model/render_settings.h"
#include "pictures/post_processor.h"
#include "pictures/post_processor_list.h"

#include <cstdio>
#include <cstring>

namespace {

void Quiet(const char *, const char *) {}

GlobalContext g_context;

void StartEngine()
{
    VnSetRequestHandler(Quiet);
    std::memset(&g_context, 0, sizeof g_context);
    g_vorn = &g_context;
    VnNewList(&g_context.materials);
    g_context.renderSettings =
        static_cast<RenderSettings *>(CheckedAlloc("fuzz", __LINE__, sizeof(RenderSettings), 1));
    VnNewList(&g_context.renderSettings->filters);
    VnNewList(&g_context.renderSettings->filterCopies);
    DefaultRenderSettings(g_context.renderSettings);
    GpInit();
    GpSetDefaults();
    VnNewList(&g_context.classLibraries);
    VnNewList(&g_context.pictures);
    VnSetVorn(&g_context);
    InitClassSystem();
}

// Gives back what one input left in the engine.
void EmptyEngine()
{
    ObjFreeList(g_context.sceneRoot);
    g_context.sceneRoot = nullptr;
    g_context.currentObject = nullptr;
    DeleteMaterials();
    FreePostProcessorList(&g_context.renderSettings->filters);
    DefaultRenderSettings(g_context.renderSettings);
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
