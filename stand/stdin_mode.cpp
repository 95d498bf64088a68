// Standard-input mode: lines of any length, the line end removed, each run
// in the main interpreter.
#include "stand/stdin_mode.h"

#include "anim/gp_context.h"
#include "core/engine_globals.h"
#include "stand/exit_engine.h"
#include "vnl/vnl.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// One line of any length without its line end; false at the end of input.
bool ReadLine(std::string *line)
{
    line->clear();
    int ch;
    while ((ch = std::getchar()) != EOF && ch != '\n')
        line->push_back(static_cast<char>(ch));
    if (ch == EOF && line->empty())
        return false;
    while (!line->empty() && line->back() == '\r')
        line->pop_back();
    return true;
}

}  // namespace

int InteractiveStdin()
{
    std::string line;
    while (ReadLine(&line)) {
        if (line == "BYE")
            ExitEngine(EXIT_NORMAL, 2194);
        if (!VnlInterpret(g_vorn->gp->interpreter, line.c_str()))
            return 1;
    }
    return 0;
}
