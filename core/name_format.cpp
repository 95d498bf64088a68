// VnFormatName (see name_format.h).
#include "core/name_format.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Walks a format once and hands a conversion to snprintf only after SpecLength has matched it
// against the next letter of `kinds`, so the format alone cannot make va_arg read an argument that
// was not announced. What does not match stays as literal text. VnNameFormatTakes makes the same
// walk without arguments, so both loops must keep the same matching rules.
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
    // A fourth digit refuses the whole spec: "100d" gives length 4, "1000d" gives 0.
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
    // `conv` is tested before strchr, which would also find the terminating zero.
    bool suits = kind == 's' ? conv == 's' : (kind == 'd' && conv && std::strchr("diuxXo", conv));
    return suits ? i + 1 : 0;
}

template <class T>
void AppendFormatted(std::string &text, const char *spec, T value)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::snprintf(nullptr, 0, spec, value);
    if (n <= 0)
        return;
    const size_t at = text.size();
    // One byte more than the text, for the zero that snprintf writes; the last resize drops it
    // again.
    text.resize(at + size_t(n) + 1);
    std::snprintf(text.data() + at, size_t(n) + 1, spec, value);
#pragma GCC diagnostic pop
    text.resize(at + size_t(n));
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
        // This lands on the conversion letter; the loop's own ++p steps past it.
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
            // Only the '%' is copied and `next` stays put, so the argument waits for a later
            // conversion that suits it.
            text += *p++;
            continue;
        }
        std::string spec(p, length + 1);
        // A string goes in whole, however long: the cut is made once, below.
        if (*next == 's')
            AppendFormatted(text, spec.c_str(), va_arg(args, const char *));
        else
            AppendFormatted(text, spec.c_str(), va_arg(args, int));
        ++next;
        p += length + 1;
    }
    va_end(args);
    // One byte is kept for the zero: 8 characters into size 8 copy 7 and return 0.
    size_t n = text.size() < size ? text.size() : size - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
    return n == text.size();
}
