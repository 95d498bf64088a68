// The "Base" directory and the engine's private temporary directory in it
// (see kernel.h). The private directory is made lazily, so runs that never
// convert a JPEG make nothing, and an exit handler removes it; a child
// process that inherits the handler leaves its parent's directory alone.
#include "platform/kernel/kernel.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace {

std::string g_dir;
pid_t g_owner = 0;
bool g_handlerSet = false;

void RemoveAtExit()
{
    if (g_owner == getpid())
        KernelRemovePrivateDir();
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
    if (!g_handlerSet)
        g_handlerSet = std::atexit(RemoveAtExit) == 0;
    return g_dir;
}

std::string KernelPrivateFile(const std::string &name)
{
    const std::string &dir = KernelPrivateDir();
    return dir.empty() ? std::string() : dir + "/" + name;
}

void KernelRemovePrivateDir()
{
    if (g_dir.empty() || g_owner != getpid())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(g_dir, ignored);
    g_dir.clear();
}
