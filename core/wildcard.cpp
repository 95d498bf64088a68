// MatchWildcard: the case-sensitive form of the one matcher of the kernel
// layer (whose directory listings use it without regard to case).
#include "core/wildcard.h"

#include "platform/kernel/directory.h"

int MatchWildcard(const char *text, const char *pattern)
{
    return KernelMatchWildcard(text, pattern, false);
}
