// The blocks that MEM_ALLOC handed out and MEM_FREE has not taken back,
// with their sizes: the room of an address inside one, and the check that
// MEM_FREE gets a live block, and their release at the end of the run.
// Blocks belong to the run, not to a context.
#include "vnl/vnl_internal.h"

#include "core/checked_alloc.h"

#include <map>

namespace {

constexpr const char *kModule = "vnl/words_support";

std::map<uintptr_t, size_t> &Blocks()
{
    static std::map<uintptr_t, size_t> blocks;
    return blocks;
}

}  // namespace

void VnlNoteBlock(const void *block, size_t size) { Blocks()[reinterpret_cast<uintptr_t>(block)] = size; }

bool VnlTakeBlock(const void *block, size_t *size)
{
    auto it = Blocks().find(reinterpret_cast<uintptr_t>(block));
    if (it == Blocks().end())
        return false;
    *size = it->second;
    Blocks().erase(it);
    return true;
}

size_t VnlBlockRoom(VnlCell address)
{
    const auto p = static_cast<uintptr_t>(address);
    auto it = Blocks().upper_bound(p);
    if (it == Blocks().begin())
        return SIZE_MAX;
    --it;
    if (p - it->first < it->second)
        return it->second - (p - it->first);
    return SIZE_MAX;
}

void VnlFreeBlocks()
{
    for (const auto &[block, size] : Blocks())
        VnFree(kModule, __LINE__, reinterpret_cast<void *>(block), size);
    Blocks().clear();
}
