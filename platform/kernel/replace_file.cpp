// The temporaries of files made whole beside their final name (see
// replace_file.h). Each held temporary has a slot with its own path and its
// target's; a slot is published only once its file exists, so the signal
// handler's removal never touches a name this module did not make.
#include "platform/kernel/replace_file.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kSlots = 8;
constexpr const char kSuffix[] = ".XXXXXX";

enum SlotState : int { kFree = 0, kClaimed = 1, kHeld = 2 };

struct Slot {
    std::atomic<int> state;
    char temporary[PATH_MAX + sizeof kSuffix];
    char target[PATH_MAX];
};

Slot g_slots[kSlots];

int ClaimSlot()
{
    for (int i = 0; i < kSlots; ++i) {
        int expected = kFree;
        if (g_slots[i].state.compare_exchange_strong(expected, kClaimed))
            return i;
    }
    return -1;
}

Slot *SlotOf(int16_t handle)
{
    if (handle < 1 || handle > kSlots || g_slots[handle - 1].state.load() != kHeld)
        return nullptr;
    return &g_slots[handle - 1];
}

// The permissions a newly made file gets: what the umask leaves of 0666.
mode_t NewFileMode()
{
    static const mode_t mode = [] {
        const mode_t mask = umask(022);
        umask(mask);
        return mode_t(0666 & ~mask);
    }();
    return mode;
}

// The name the temporary finally takes: the target, or the file a symbolic
// link target names (so the link keeps pointing at the picture).
bool ResolveTarget(const char *target, char (&out)[PATH_MAX])
{
    struct stat st {};
    if (lstat(target, &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(target, resolved)) {
            std::memcpy(out, resolved, sizeof out);
            return true;
        }
    }
    const size_t length = std::strlen(target);
    if (length >= sizeof out) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(out, target, length + 1);
    return true;
}

}  // namespace

int KernelTemporaryOpen(const char *target, int16_t *handle)
{
    *handle = 0;
    // A name without a file part names no file to replace.
    const size_t length = std::strlen(target);
    if (length == 0 || target[length - 1] == '/') {
        errno = length == 0 ? ENOENT : EISDIR;
        return -1;
    }
    const int index = ClaimSlot();
    if (index < 0) {
        errno = EMFILE;
        return -1;
    }
    Slot &slot = g_slots[index];
    if (!ResolveTarget(target, slot.target)) {
        slot.state.store(kFree);
        return -1;
    }
    const size_t resolved = std::strlen(slot.target);
    std::memcpy(slot.temporary, slot.target, resolved);
    std::memcpy(slot.temporary + resolved, kSuffix, sizeof kSuffix);
    const int fd = mkstemp(slot.temporary);
    if (fd < 0) {
        const int error = errno;
        slot.state.store(kFree);
        errno = error;
        return -1;
    }
    slot.state.store(kHeld);
    struct stat st {};
    const mode_t mode = stat(slot.target, &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : NewFileMode();
    if (fchmod(fd, mode) != 0) {
        const int error = errno;
        close(fd);
        int16_t made = int16_t(index + 1);
        KernelTemporaryRemove(&made);
        errno = error;
        return -1;
    }
    *handle = int16_t(index + 1);
    return fd;
}

const char *KernelTemporaryName(int16_t handle)
{
    const Slot *slot = SlotOf(handle);
    return slot ? slot->temporary : "";
}

bool KernelTemporaryCommit(int16_t *handle)
{
    Slot *slot = SlotOf(*handle);
    if (!slot)
        return true;
    if (std::rename(slot->temporary, slot->target) != 0)
        return false;
    slot->state.store(kFree);
    *handle = 0;
    return true;
}

void KernelTemporaryRemove(int16_t *handle)
{
    if (Slot *slot = SlotOf(*handle)) {
        // Unpublished first, so a signal arriving now removes nothing twice.
        slot->state.store(kClaimed);
        unlink(slot->temporary);
        slot->state.store(kFree);
    }
    *handle = 0;
}

void KernelTemporaryKeep(int16_t *handle)
{
    if (Slot *slot = SlotOf(*handle))
        slot->state.store(kFree);
    *handle = 0;
}

void KernelTemporaryRemoveAll()
{
    for (Slot &slot : g_slots)
        if (slot.state.load() == kHeld)
            unlink(slot.temporary);
}
