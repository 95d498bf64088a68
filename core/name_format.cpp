// VnFormatName (see name_format.h).
#include "core/name_format.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Length of a conversion spec at `p` (after the '%') that suits `kind`, or
// 0 when it does not.
size_t SpecLength(const char *p, char kind)
{
    size_t i = 0;
    while (p[i] && std::strchr("-+ #0", p[i]) && i < 5)
        ++i;
    size_t digits = 0;
    while (IsDigit(p[i]) && digits < 3)
        ++i, ++digits;
    if (IsDigit(p[i]))
        return 0;
    if (p[i] == '.') {
        ++i;
        digits = 0;
        while (IsDigit(p[i]) && digits < 3)
            ++i, ++digits;
        if (IsDigit(p[i]))
            return 0;
    }
    char conv = p[i];
    bool suits = kind == 's' ? conv == 's' : (kind == 'd' && conv && std::strchr("diuxXo", conv));
    return suits ? i + 1 : 0;
}

}  // namespace

int VnNameFormatTakes(const char *format, const char *kinds)
{
    const char *next = kinds ? kinds : "";
    for (const char *p = format ? format : ""; *p; ++p) {
        if (*p != '%')
            continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        size_t length = *next ? SpecLength(p + 1, *next) : 0;
        if (length == 0)
            return 0;
        ++next;
        p += length;
    }
    return *next == '\0';
}

int VnFormatName(char *out, size_t size, const char *format, const char *kinds, ...)
{
    if (!out || size == 0)
        return 0;
    std::string text;
    va_list args;
    va_start(args, kinds);
    const char *next = kinds ? kinds : "";
    for (const char *p = format ? format : ""; *p;) {
        if (*p != '%') {
            text += *p++;
            continue;
        }
        if (p[1] == '%') {
            text += '%';
            p += 2;
            continue;
        }
        size_t length = *next ? SpecLength(p + 1, *next) : 0;
        if (length == 0) {
            text += *p++;
            continue;
        }
        std::string spec(p, length + 1);
        char piece[1100];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        if (*next == 's')
            std::snprintf(piece, sizeof piece, spec.c_str(), va_arg(args, const char *));
        else
            std::snprintf(piece, sizeof piece, spec.c_str(), va_arg(args, int));
#pragma GCC diagnostic pop
        text += piece;
        ++next;
        p += length + 1;
    }
    va_end(args);
    size_t n = text.size() < size ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return n == text.size();
}
