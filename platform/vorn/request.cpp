// The requester and the start-up diagnostics. With a display the window
// layer shows a box; without one the text goes to standard error and the
// call returns at once, so no run without a display can block here.
#include "platform/vorn/vorn.h"

#include <cstdio>
#include <string>

namespace {

VnRequestHandler g_handler = nullptr;
char g_errFile[80] = "";
int g_errLine = 0;

std::string FormatV(const char *format, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (n < 0)
        return format;
    std::string text(static_cast<size_t>(n), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, args);
    return text;
}

void Show(const char *caption, const std::string &text)
{
    if (g_handler) {
        g_handler(caption ? caption : "", text.c_str());
        return;
    }
    std::fflush(stdout);
    if (caption && *caption)
        std::fprintf(stderr, "%s: %s\n", caption, text.c_str());
    else
        std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

}  // namespace

extern "C" {

VN_API void VnSetRequestHandler(VnRequestHandler handler)
{
    g_handler = handler;
}

VN_API void VornRequestV(const char *caption, const char *format, va_list args)
{
    Show(caption, format ? FormatV(format, args) : std::string());
}

VN_API void VornRequest(const char *caption, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    VornRequestV(caption, format, args);
    va_end(args);
}

VN_API void VnWinErrPos(const char *file, int line)
{
    std::snprintf(g_errFile, sizeof g_errFile, "%s", file ? file : "");
    g_errLine = line;
}

VN_API void VnWinError(const char *format, ...)
{
    // The diagnostic text is cut at 255 characters.
    char text[256];
    va_list args;
    va_start(args, format);
    if (format)
        std::vsnprintf(text, sizeof text, format, args);
    else
        text[0] = '\0';
    va_end(args);
    VornRequest("Vorn", "%s(%d): %s", g_errFile, g_errLine, text);
}

}  // extern "C"
