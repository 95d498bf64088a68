// The one wildcard matcher, for names of objects and of files. It keeps
// one position to go back to (the last '*'), so its time is bounded by the
// product of the two lengths whatever the pattern.
#include "platform/kernel/directory.h"

#include <cctype>
#include <cstring>

namespace {

bool Same(char a, char b, bool ignoreCase)
{
    if (ignoreCase)
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    return a == b;
}

}  // namespace

int KernelMatchWildcard(const char *text, const char *pattern, bool ignoreCase)
{
    if (!text || !pattern)
        return 0;
    const size_t tlen = std::strlen(text), plen = std::strlen(pattern);
    size_t t = 0, p = 0;
    size_t starP = 0, starT = 0;
    bool haveStar = false;
    for (;;) {
        if (p < plen && pattern[p] == '*') {
            if (p + 1 == plen)
                return 1;  // a last '*' takes whatever is left
            // Another '*' tries the rest of the pattern from here on, but
            // never from the end of the text.
            if (t == tlen)
                return 0;
            haveStar = true;
            starP = p;
            starT = t;
            ++p;
            continue;
        }
        if (p == plen && t == tlen)
            return 1;
        if (p < plen && t < tlen && (pattern[p] == '?' || Same(pattern[p], text[t], ignoreCase))) {
            ++p;
            ++t;
            continue;
        }
        // Mismatch: let the last '*' take one character more, when the rest
        // can still start before the end of the text.
        if (!haveStar || starT + 1 >= tlen)
            return 0;
        ++starT;
        t = starT;
        p = starP + 1;
    }
}
