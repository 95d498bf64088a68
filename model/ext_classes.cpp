// Plug-in class libraries: the directory scan (each library name taken
// once, so a.so and a.x.so make one library), loading with the kernel's
// dynamic loader, the entry call and the release at exit. Libraries stay
// loaded until the end, also when their entry failed.
#include "model/ext_classes.h"

#include "core/checked_alloc.h"
#include "core/engine_globals.h"
#include "core/error.h"

#include "platform/kernel/directory.h"
#include "platform/kernel/dynamic_library.h"
#include "platform/kernel/kernel.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr const char *kModule = "res\\extclass";

std::string g_directory;  // empty: "classes" beside the executable

std::string ClassesDirectory()
{
    return g_directory.empty() ? KernelExecutableDir() + "/classes" : g_directory;
}

// Makes a record for the file; false only when memory fails. Files whose
// name or path does not fit a record are reported and passed over.
bool AddLibrary(VnList *list, const std::string &dir, const std::string &file)
{
    std::string name = file.substr(0, file.find('.'));
    if (VnFindName(list, name.c_str()))
        return true;
    std::string path = dir + (dir.empty() || dir.back() == '/' || dir.back() == ':' ? "" : "/") + file;
    if (name.size() >= sizeof ClassLibrary::name || path.size() >= sizeof ClassLibrary::path) {
        SetErrorPos(kModule, __LINE__);
        ShowError(2070, path.c_str());
        return true;
    }
    auto *lib = static_cast<ClassLibrary *>(CheckedAlloc(kModule, __LINE__, sizeof(ClassLibrary), 1));
    if (!lib)
        return false;
    std::memcpy(lib->path, path.c_str(), path.size() + 1);
    std::memcpy(lib->name, name.c_str(), name.size() + 1);
    lib->node.name = lib->name;
    VnAddTail(list, &lib->node);
    return true;
}

void LoadLibrary(ClassLibrary *lib)
{
    std::string full = KernelFullPath(lib->path);
    lib->module = KernelLoadLibrary(full);
    if (!lib->module) {
        SetErrorPos(kModule, __LINE__);
        ShowError(2070, full.c_str());
        return;
    }
    auto init = reinterpret_cast<VnExtClInitFn>(KernelLibrarySymbol(lib->module, "VnExtClInit"));
    if (!init || !init(g_vorn)) {
        SetErrorPos(kModule, __LINE__);
        ShowError(2228, full.c_str());
    }
}

}  // namespace

void ExtClassesSetDirectory(const char *dir)
{
    g_directory = dir ? dir : "";
}

int LoadExtClasses()
{
    VnList *list = &g_vorn->classLibraries;
    VnNewList(list);
    std::string dir = ClassesDirectory();
    std::vector<KernelDirEntry> entries;
    if (!KernelListDirectory(dir, "*.so", &entries))
        return 1;
    for (const KernelDirEntry &e : entries) {
        if (e.kind == KernelFileKind::Directory)
            continue;
        if (!AddLibrary(list, dir, e.name))
            return 0;
    }
    for (VnNode *n = list->head; n->succ; n = n->succ)
        LoadLibrary(reinterpret_cast<ClassLibrary *>(n));
    return 1;
}

void FreeExtClasses()
{
    if (!g_vorn || !g_vorn->classLibraries.head)
        return;
    while (VnNode *n = VnRemHead(&g_vorn->classLibraries)) {
        auto *lib = reinterpret_cast<ClassLibrary *>(n);
        if (lib->module) {
            if (auto done = reinterpret_cast<VnExtClFreeFn>(KernelLibrarySymbol(lib->module, "VnExtClFree")))
                done();
            KernelFreeLibrary(lib->module);
        }
        VnFree(kModule, __LINE__, lib, sizeof(ClassLibrary));
    }
}
