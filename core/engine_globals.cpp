// Storage of the engine-wide values.
#include "core/engine_globals.h"

GlobalContext *g_vorn = nullptr;
int g_isWindowsNT = 1;
int g_memoryBudgetGiven = 0;
char g_viewName[200] = "";
std::string g_programWord = "vorn";
