// Engine-wide values beside the GlobalContext.
#ifndef VORN_CORE_ENGINE_GLOBALS_H
#define VORN_CORE_ENGINE_GLOBALS_H

#include "platform/vorn/global_context.h"

#include <string>

// The one GlobalContext of the run (null before start-up and after exit).
extern GlobalContext *g_vorn;
// 1: the system counts as the NT line (free memory from the kernel).
extern int g_isWindowsNT;
// Set by -m: a view-window chunk leaves the memory budget alone.
extern int g_memoryBudgetGiven;
// View name from -w or a project's view-window chunk (at most 199 characters).
extern char g_viewName[200];
// The first word of the command line, used in the usage text.
extern std::string g_programWord;

#endif
