// Dynamic loading of plug-in class libraries with dlopen.
#include "platform/kernel/dynamic_library.h"

#include <cstdlib>
#include <dlfcn.h>
#include <unistd.h>

void *KernelLoadLibrary(const std::string &path)
{
    // A name without a '/' would make dlopen search the library path.
    if (path.find('/') == std::string::npos)
        return nullptr;
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
}

void *KernelLibrarySymbol(void *module, const char *name)
{
    return module ? dlsym(module, name) : nullptr;
}

void KernelFreeLibrary(void *module)
{
    if (module)
        dlclose(module);
}

std::string KernelFullPath(const std::string &path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char *cwd = getcwd(nullptr, 0);
    if (!cwd)
        return path;
    std::string full = std::string(cwd) + (path.empty() ? "" : "/" + path);
    std::free(cwd);
    return full;
}
