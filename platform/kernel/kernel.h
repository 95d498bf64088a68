// Kernel calls the engine needs beyond the runtime library. Only the
// platform layers know they run on Linux; the engine calls these.
#ifndef VORN_PLATFORM_KERNEL_H
#define VORN_PLATFORM_KERNEL_H

#include <cstdint>
#include <string>

// Free physical memory and free swap in bytes; false when unknown.
bool KernelMemoryStatus(uint64_t *physicalAvailable, uint64_t *pageFileAvailable);

// Directory holding the running executable (no trailing separator).
const std::string &KernelExecutableDir();

#endif
