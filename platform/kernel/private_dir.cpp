// The "Base" directory and the engine's private temporary directory in it
// (see kernel.h). The private directory is made lazily, so runs that never
// convert a JPEG make nothing, and an exit handler removes it; a child
// process that inherits the handler leaves its parent's directory alone.
// Its path and the paths of the files named in it are also kept in fixed
// buffers, so that a signal handler can remove them with plain unlink and
// rmdir.
#include "platform/kernel/kernel.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

constexpr int kNamedFiles = 4;

std::string g_dir;
pid_t g_owner = 0;
bool g_handlerSet = false;

// The copies a signal handler reads: published only once written.
struct HandlerCopy {
    std::atomic<int> published{0};
    char dir[PATH_MAX];
    std::atomic<int> filesUsed{0};
    char files[kNamedFiles][PATH_MAX];
};
HandlerCopy g_copy;

void RemoveAtExit()
{
    if (g_owner == getpid())
        KernelRemovePrivateDir();
}

void Publish(const std::string &dir)
{
    g_copy.published.store(0);
    g_copy.filesUsed.store(0);
    if (dir.size() >= sizeof g_copy.dir)
        return;
    std::memcpy(g_copy.dir, dir.c_str(), dir.size() + 1);
    g_copy.published.store(1);
}

// Notes a file's path for the handler (before the file can exist).
void NoteFile(const std::string &path)
{
    const int used = g_copy.filesUsed.load();
    for (int i = 0; i < used; ++i)
        if (path == g_copy.files[i])
            return;
    if (used >= kNamedFiles || path.size() >= sizeof g_copy.files[0])
        return;
    std::memcpy(g_copy.files[used], path.c_str(), path.size() + 1);
    g_copy.filesUsed.store(used + 1);
}

}  // namespace

std::string KernelBaseDir()
{
    std::string base = KernelMapPath(KernelProfileString("Paths", "Base", "C:"));
    while (base.size() > 1 && base.back() == '/')
        base.pop_back();
    return base.empty() ? std::string(".") : base;
}

const std::string &KernelPrivateDir()
{
    if (!g_dir.empty() && g_owner == getpid())
        return g_dir;
    g_dir.clear();
    std::string pattern = KernelBaseDir() + "/vorn-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return g_dir;
    g_dir = pattern;
    g_owner = getpid();
    Publish(g_dir);
    if (!g_handlerSet)
        g_handlerSet = std::atexit(RemoveAtExit) == 0;
    return g_dir;
}

std::string KernelPrivateFile(const std::string &name)
{
    const std::string &dir = KernelPrivateDir();
    if (dir.empty())
        return std::string();
    std::string path = dir + "/" + name;
    NoteFile(path);
    return path;
}

void KernelRemovePrivateDir()
{
    if (g_dir.empty() || g_owner != getpid())
        return;
    g_copy.published.store(0);
    std::error_code ignored;
    std::filesystem::remove_all(g_dir, ignored);
    g_dir.clear();
}

void KernelRemovePrivateDirNow()
{
    if (!g_copy.published.load() || g_owner != getpid())
        return;
    g_copy.published.store(0);
    const int used = g_copy.filesUsed.load();
    for (int i = 0; i < used; ++i)
        unlink(g_copy.files[i]);
    rmdir(g_copy.dir);
}
