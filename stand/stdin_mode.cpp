// Standard-input mode: lines of any length, the line end removed, each run
// in the main interpreter.
#include "stand/stdin_mode.h"

#include "anim/gp_context.h"
#include "core/engine_globals.h"
#include "core/read_line.h"
#include "stand/exit_engine.h"
#include "vnl/vnl.h"

#include <cstdio>
#include <string>

int InteractiveStdin()
{
    std::string line;
    while (ReadTextLine(stdin, &line)) {
        if (line == "BYE")
            ExitEngine(EXIT_NORMAL, 2194);
        if (!VnlInterpret(g_vorn->gp->interpreter, line.c_str()))
            return 1;
    }
    return 0;
}
