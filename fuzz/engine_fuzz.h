// The engine state the project-reader and VNL fuzz targets share: one
// GlobalContext with its render settings, animation kernel and classes,
// started once, and the release of the scene, materials and filters one
// input left in it.
#ifndef VORN_FUZZ_ENGINE_FUZZ_H
#define VORN_FUZZ_ENGINE_FUZZ_H

#include "anim/gp_context.h"
#include "core/checked_alloc.h"
#include "core/engine_globals.h"
#include "model/class_system.h"
#include "model/material.h"
#include "model/object_tree.h"
#include "model/render_settings.h"
#include "pictures/post_processor_list.h"

#include <cstring>

namespace engine_fuzz {

inline void Quiet(const char *, const char *) {}

inline GlobalContext g_context;

inline void StartEngine()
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

// Gives back the scene, materials and filters of one input.
inline void EmptyScene()
{
    ObjFreeList(g_context.sceneRoot);
    g_context.sceneRoot = nullptr;
    g_context.currentObject = nullptr;
    DeleteMaterials();
    FreePostProcessorList(&g_context.renderSettings->filters);
    DefaultRenderSettings(g_context.renderSettings);
}

}  // namespace engine_fuzz

#endif
