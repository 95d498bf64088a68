// ExitEngine: releases what start-up made, newest first. Objects of
// plug-in classes (the render settings' filters and output) go before the
// class libraries are unloaded, while their code is still there.
#include "stand/exit_engine.h"

#include "anim/gp_context.h"
#include "core/engine_globals.h"
#include "core/error.h"
#include "core/lookup_tables.h"
#include "model/ext_classes.h"
#include "model/material.h"
#include "model/render_settings.h"
#include "pictures/picture.h"
#include "pictures/post_processor_list.h"
#include "stand/scene_view.h"
#include "vnl/vnl.h"

#include "platform/vorn/vorn.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

void FreeSettingsObjects(RenderSettings *settings)
{
    if (!settings)
        return;
    if (settings->filters.head)
        FreePostProcessorList(&settings->filters);
    if (settings->filterCopies.head)
        FreePostProcessorList(&settings->filterCopies);
    if (settings->outputObject) {
        VnSendMsg(settings->outputObject, 2, 0);
        settings->outputObject = nullptr;
    }
}

}  // namespace

void ReleaseEngine()
{
    GlobalContext *vorn = g_vorn;
    if (!vorn)
        return;
    FreeSettingsObjects(vorn->renderSettings);
    // A scene that -c texts or a LOAD entry left goes with its materials.
    SceneClear();
    FreeAllPictures();
    if (vorn->gp) {
        VnlFree(vorn->gp->interpreter);
        vorn->gp->interpreter = nullptr;
        GpFree();
    }
    FreeExtClasses();
    VnClFree();
    if (vorn->renderSettings) {
        VnFree("stand\\rmi", __LINE__, vorn->renderSettings, sizeof(RenderSettings));
        vorn->renderSettings = nullptr;
    }
    FreeLookupTables();
    VnSetVorn(nullptr);
    VnFree("stand\\rmi", __LINE__, vorn, sizeof(GlobalContext));
    g_vorn = nullptr;
}

void ExitEngine(int status, int number, ...)
{
    // A failed queue entry has said why already.
    if (g_vorn && status != EXIT_NORMAL && status != EXIT_QUEUE_FAILED) {
        char text[200];
        va_list args;
        va_start(args, number);
        FormatCatalogueText(text, sizeof text, number, args);
        va_end(args);
        SetErrorPos("stand\\rmi", __LINE__);
        ShowError(2202, text);
    }
    ReleaseEngine();
    std::fflush(stdout);
    std::exit(status);
}
