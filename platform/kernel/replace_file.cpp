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

// The longest file name the directory of `path` takes.
size_t NameLimit(const char *path, size_t directoryBytes)
{
    char directory[PATH_MAX];
    if (directoryBytes == 0) {
        std::memcpy(directory, ".", 2);
    } else {
        std::memcpy(directory, path, directoryBytes);
        directory[directoryBytes] = '\0';
    }
    const long limit = pathconf(directory, _PC_NAME_MAX);
    return limit > 0 ? size_t(limit) : size_t(NAME_MAX);
}

// The temporary's name pattern beside `target`: its name and the suffix,
// the name cut short (at a character's start) where that would pass the
// directory's name limit, so a temporary fits whenever the target does.
bool TemporaryPattern(const char *target, char *out)
{
    const size_t length = std::strlen(target);
    const char *slash = std::strrchr(target, '/');
    const size_t directoryBytes = slash ? size_t(slash - target) + 1 : 0;
    const size_t limit = NameLimit(target, directoryBytes);
    size_t name = length - directoryBytes;
    if (name > limit) {
        errno = ENAMETOOLONG;
        return false;
    }
    const size_t room = limit > sizeof kSuffix - 1 ? limit - (sizeof kSuffix - 1) : 0;
    if (name > room) {
        name = room;
        while (name > 0 && (static_cast<unsigned char>(target[directoryBytes + name]) & 0xC0) == 0x80)
            --name;
    }
    std::memcpy(out, target, directoryBytes + name);
    std::memcpy(out + directoryBytes + name, kSuffix, sizeof kSuffix);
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
    if (!TemporaryPattern(slot.target, slot.temporary)) {
        slot.state.store(kFree);
        return -1;
    }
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
