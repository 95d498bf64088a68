// Start-up in its fixed order. Each step that fails ends the program
// through ExitEngine with its status.
#include "stand/engine_main.h"

#include "core/error.h"
#include "core/lookup_tables.h"
#include "model/render_settings.h"
#include "stand/checked_alloc.h"
#include "stand/engine_globals.h"
#include "stand/exit_engine.h"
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
    if (!VnInit(g_vorn)) {
        SetErrorPos("oops\\builtin", __LINE__);
        ShowError(2060);
        ExitEngine(EXIT_BAD_START, 2060);
    }
    VnRegisterClient(g_vorn);
}

void SetDefaultInterpreterSizes()
{
    g_vorn->dataStackCells = kVnlDefaultDataStack;
    g_vorn->returnStackCells = kVnlDefaultReturnStack;
    g_vorn->controlFlowCells = kVnlDefaultControlFlow;
    g_vorn->dictionaryCells = kVnlDefaultDictionary;
    g_vorn->stringSlots = kVnlDefaultStrings;
}

}  // namespace

int EngineMain(const CommandWords &words)
{
    if (!words.empty())
        g_programWord = words[0];
    std::fputs("Vorn Stand Alone Rendering Engine\n", stdout);
    std::fflush(stdout);

    AllocateContexts();
    StartClassSystem();
    if (!InitLookupTables())
        ExitEngine(EXIT_NO_MEMORY, 2058);
    SetDefaultInterpreterSizes();
    if (CommandLineFirstPass(words) > 0)
        ExitEngine(EXIT_BAD_START, 14, g_programWord.c_str());

    CommandLineSecondPass(words);
    ExitEngine(EXIT_NORMAL, 2194);
}
