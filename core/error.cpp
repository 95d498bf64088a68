// The two-step error report: SetErrorPos notes where, ShowError says what,
// in the engine's requester with the position label and caption of the
// catalogue.
#include "core/error.h"

#include "platform/vorn/vorn.h"

#include <cstdarg>
#include <cstdio>

const int g_messageCatalogue = 0;

namespace {

char g_file[80] = "";
int g_line = 0;
unsigned g_reports = 0;

}  // namespace

const char *CatalogueText(int number)
{
    return GetString(&g_messageCatalogue, number);
}

int SetErrorPos(const char *file, int line)
{
    // Longer paths are cut at the record's 79 characters.
    std::snprintf(g_file, sizeof g_file, "%s", file ? file : "");
    g_line = line;
    return 0;
}

const char *ErrorPosFile() { return g_file; }
unsigned ErrorReportCount() { return g_reports; }
int ErrorPosLine() { return g_line; }

void FormatCatalogueText(char *out, size_t size, int number, va_list args)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::vsnprintf(out, size, CatalogueText(number), args);
#pragma GCC diagnostic pop
}

int ShowError(int number, ...)
{
    char text[200];
    va_list args;
    va_start(args, number);
    FormatCatalogueText(text, sizeof text, number, args);
    va_end(args);
    ++g_reports;
    VornRequest(CatalogueText(2002), "%s \n%s %ld\n%s", CatalogueText(2272), g_file, static_cast<long>(g_line), text);
    return 0;
}
