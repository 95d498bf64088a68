// The status line. Until the main window takes the texts over, each one is
// written as one line of standard output (the headless window's form):
// line ends at the end of a text are dropped and one line feed is added.
#include "stand/status_line.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

void SetStatusText(const char *text)
{
    if (!text)
        text = "";
    size_t length = std::strlen(text);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
        --length;
    std::fwrite(text, 1, length, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void StatusPrintf(const char *format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    SetStatusText(text);
}
