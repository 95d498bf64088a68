// Lines of any length: script files (LOAD) and standard input (-i) are
// read whole, so a line is never cut into pieces that run on their own.
#include "core/read_line.h"

bool ReadTextLine(std::FILE *f, std::string *line)
{
    line->clear();
    int ch;
    // One reader a stream: the unlocked form spares a lock per character
    // of long scripts.
    while ((ch = getc_unlocked(f)) != EOF && ch != '\n')
        line->push_back(static_cast<char>(ch));
    if (ch == EOF && line->empty())
        return false;
    while (!line->empty() && line->back() == '\r')
        line->pop_back();
    return true;
}
