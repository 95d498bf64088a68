// Standard-input mode: lines of at most 255 characters (a longer line is
// read in pieces), the line end removed, each run in the main interpreter.
#include "stand/stdin_mode.h"

#include "anim/gp_context.h"
#include "core/engine_globals.h"
#include "stand/exit_engine.h"
#include "vnl/vnl.h"

#include <cstdio>
#include <cstring>

int InteractiveStdin()
{
    char line[256];
    while (std::fgets(line, sizeof line, stdin)) {
        size_t length = std::strlen(line);
        while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r'))
            line[--length] = '\0';
        if (std::strcmp(line, "BYE") == 0)
            ExitEngine(EXIT_NORMAL, 2194);
        if (!VnlInterpret(g_vorn->gp->interpreter, line))
            return 0;
    }
    return 0;
}
