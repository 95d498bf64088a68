// EngineMain: the whole run, from the banner to the end of the main loop.
#ifndef VORN_STAND_ENGINE_MAIN_H
#define VORN_STAND_ENGINE_MAIN_H

#include "stand/command_line.h"

// Returns only when start-up ends early on purpose; otherwise the program
// ends inside ExitEngine.
int EngineMain(const CommandWords &words);

#endif
