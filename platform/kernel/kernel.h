// Kernel calls the engine needs beyond the runtime library. Only the
// platform layers know they run on Linux; the engine calls these.
#ifndef VORN_PLATFORM_KERNEL_H
#define VORN_PLATFORM_KERNEL_H

#include <cstdint>
#include <string>
#include <vector>

// Free physical memory and free swap in bytes; false when unknown.
bool KernelMemoryStatus(uint64_t *physicalAvailable, uint64_t *pageFileAvailable);

// Directory holding the running executable (no trailing separator).
const std::string &KernelExecutableDir();

// Value of `key` in `section` of "vorn.ini" (working directory first, then
// the executable's directory); names match without regard to case. The
// default when neither file has the key.
std::string KernelProfileString(const std::string &section, const std::string &key,
                                const std::string &defaultValue);
// The ini files consulted, for tests: an empty list restores the default.
void KernelSetProfileFiles(const std::vector<std::string> &paths);

// The one path mapper: '\' and '/' both separate; a drive prefix such as
// "C:" becomes the system temporary directory.
std::string KernelMapPath(const std::string &path);
// The system temporary directory (TMPDIR or /tmp), without a trailing '/'.
std::string KernelTempDir();

// One entry of a directory listing.
struct KernelDirEntry {
    std::string name;
    bool isDirectory;
};
// The entries of `dir` whose names match `pattern` ('*' and '?' wildcards,
// letters without regard to case), sorted by name; false when the directory
// cannot be read.
bool KernelFindFiles(const std::string &dir, const std::string &pattern, std::vector<KernelDirEntry> *entries);

// Dynamic libraries. The path is used as given (no search path), with every
// symbol resolved at load so that a library with a missing one fails here.
void *KernelLoadLibrary(const std::string &path);
// An exported symbol, or null.
void *KernelLibrarySymbol(void *module, const char *name);
void KernelFreeLibrary(void *module);
// The absolute form of a path, relative ones taken from the working
// directory; the path itself when it cannot be formed.
std::string KernelFullPath(const std::string &path);

#endif
