/*
 * Wraps AllocMem so that a failed allocation is reported at the caller's own source position.
 */
#include "core/checked_alloc.h"

#include "core/error.h"
#include "platform/vorn/vorn.h"

void *CheckedAlloc(const char *file, int line, size_t size, int clear)
{
    void *block = AllocMem(size, clear == 1 ? VN_MEM_CLEAR : 0);
    if (!block) {
        SetErrorPos(file, line);
        ShowError(2058);
    }
    return block;
}
