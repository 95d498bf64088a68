// Kernel calls the engine needs beyond the runtime library. Only the
// platform layers know they run on Linux; the engine calls these.
#ifndef VORN_PLATFORM_KERNEL_H
#define VORN_PLATFORM_KERNEL_H

#include <cstdint>
#include <string>
#include <vector>

// Free physical memory and free swap in bytes; false when unknown.
bool KernelMemoryStatus(uint64_t *physicalAvailable, uint64_t *pageFileAvailable);

// Processor time (user and system) the process has used, in seconds.
double KernelCpuSeconds();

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

// The "Base" directory of "vorn.ini" [Paths] (default "C:", the system
// temporary directory), without a trailing '/'; "." when it is empty.
std::string KernelBaseDir();

// The engine's own directory for its temporary files ("tmp.ppm" of the JPEG
// conversions): made with mkdtemp inside the "Base" directory of "vorn.ini"
// on first use, so two engines never share one, and removed with what it
// holds when the process exits. Empty when it cannot be made.
const std::string &KernelPrivateDir();
// `name` inside the private directory; empty when there is none.
std::string KernelPrivateFile(const std::string &name);
// Removes the private directory and its files now; the next use makes a
// new one.
void KernelRemovePrivateDir();
// The same for a process about to end by a signal: safe inside a signal
// handler, it removes the files named through KernelPrivateFile and the
// directory with plain system calls.
void KernelRemovePrivateDirNow();

#endif
