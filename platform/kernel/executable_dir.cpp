// Where the running program lives: plug-in class libraries and the second
// ini file are looked up there.
#include "platform/kernel/kernel.h"

#include <climits>
#include <unistd.h>

const std::string &KernelExecutableDir()
{
    static const std::string dir = [] {
        char path[PATH_MAX];
        ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
        if (n <= 0)
            return std::string(".");
        std::string full(path, static_cast<size_t>(n));
        size_t slash = full.rfind('/');
        return slash == std::string::npos ? std::string(".") : full.substr(0, slash ? slash : 1);
    }();
    return dir;
}
