// Start-up in its fixed order. Each step that fails ends the program
// through ExitEngine with its status.
#include "stand/engine_main.h"

#include "anim/gp_context.h"
#include "core/checked_alloc.h"
#include "core/engine_globals.h"
#include "core/error.h"
#include "core/lookup_tables.h"
#include "model/class_system.h"
#include "model/ext_classes.h"
#include "model/render_settings.h"
#include "stand/exit_engine.h"
#include "stand/main_window.h"
#include "stand/stop_signals.h"
#include "vnl/vnl.h"
#include "vnl/vnl_sizes.h"

#include "platform/vorn/vorn.h"

#include <cstdio>

namespace {

constexpr const char *kModule = "stand\\rmi";

void AllocateContexts()
{
    g_vorn = static_cast<GlobalContext *>(CheckedAlloc(kModule, __LINE__, sizeof(GlobalContext), 1));
    if (!g_vorn)
        ExitEngine(EXIT_NO_MEMORY, 2058);
    g_vorn->renderSettings =
        static_cast<RenderSettings *>(CheckedAlloc(kModule, __LINE__, sizeof(RenderSettings), 1));
    if (!g_vorn->renderSettings)
        ExitEngine(EXIT_NO_INTERPRETER, 2058);
    VnSetVorn(g_vorn);
    VnNewList(&g_vorn->pictures);
    VnNewList(&g_vorn->materials);
    VnNewList(&g_vorn->classLibraries);
    // The filter lists are walked at exit, whatever happened before.
    VnNewList(&g_vorn->renderSettings->filters);
    VnNewList(&g_vorn->renderSettings->filterCopies);
}

void StartClassSystem()
{
    if (!InitClassSystem())
        ExitEngine(EXIT_BAD_START, 2060);
    // The loader fails only for want of memory.
    if (!LoadExtClasses())
        ExitEngine(EXIT_NO_MEMORY, 2058);
}

void SetDefaultInterpreterSizes()
{
    g_vorn->dataStackCells = kVnlDefaultDataStack;
    g_vorn->returnStackCells = kVnlDefaultReturnStack;
    g_vorn->controlFlowCells = kVnlDefaultControlFlow;
    g_vorn->dictionaryCells = kVnlDefaultDictionary;
    g_vorn->stringSlots = kVnlDefaultStrings;
}

// The animation kernel, the main interpreter in it and the variables they
// share.
void StartInterpreter()
{
    if (!GpInit())
        ExitEngine(EXIT_NO_ANIMATION, 2060);
    GpSetDefaults();
    GpContext *gp = g_vorn->gp;
    gp->interpreter = VnlCreate(static_cast<int>(g_vorn->dataStackCells), static_cast<int>(g_vorn->returnStackCells),
                                static_cast<int>(g_vorn->controlFlowCells), static_cast<int>(g_vorn->dictionaryCells),
                                static_cast<int>(g_vorn->stringSlots));
    if (!gp->interpreter)
        ExitEngine(EXIT_NO_INTERPRETER, 2040);
    char text[512];
    std::snprintf(text, sizeof text,
                  "FVARIABLE T %g T FSTORE VARIABLE Res %ld Res STORE VARIABLE Frm %ld Frm STORE "
                  "VARIABLE Smp %ld Smp STORE FVARIABLE Sec %g Sec FSTORE",
                  gp->time, static_cast<long>(gp->frames), static_cast<long>(gp->currentfrm),
                  static_cast<long>(gp->samples), gp->seconds);
    if (!VnlInterpret(gp->interpreter, text))
        ExitEngine(EXIT_STARTUP_TEXT, 2184);
    if (!GpDefineVariables())
        ExitEngine(EXIT_VARIABLES, 2184);
}

}  // namespace

int EngineMain(const CommandWords &words)
{
    if (!words.empty())
        g_programWord = words[0];
    std::fputs("Vorn Stand Alone Rendering Engine\n", stdout);
    std::fflush(stdout);
    InstallStopSignals();

    AllocateContexts();
    StartClassSystem();
    if (!InitLookupTables())
        ExitEngine(EXIT_NO_MEMORY, 2058);
    SetDefaultInterpreterSizes();
    if (CommandLineFirstPass(words) > 0)
        ExitEngine(EXIT_BAD_START, 14, g_programWord.c_str());
    StartInterpreter();

    // The per-picture filter copies are already an empty list.
    DefaultRenderSettings(g_vorn->renderSettings);
    // Start-up goes on without a window when the user gave up on it.
    CreateMainWindow();
    CommandLineSecondPass(words);
    RunMainLoop();
    ExitEngine(QueueEntryFailed() && WinIsHeadless() ? EXIT_QUEUE_FAILED : EXIT_NORMAL, 2194);
}
