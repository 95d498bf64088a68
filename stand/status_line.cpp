// The status line for VNL output: each text goes to the main window's
// status line (headless, or without a window, also as one line of standard
// output). Line ends (and blanks after them) at the end of a text are
// dropped.
#include "stand/status_line.h"

#include "stand/status_display.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

void SetStatusText(const char *text)
{
    if (!text)
        text = "";
    size_t length = std::strlen(text);
    // Blanks after a line end belong to no line.
    size_t end = length;
    while (end > 0 && text[end - 1] == ' ')
        --end;
    if (end > 0 && (text[end - 1] == '\n' || text[end - 1] == '\r'))
        length = end;
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r'))
        --length;
    StatusLineShow(std::string(text, length).c_str());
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
