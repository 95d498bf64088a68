// Free memory from the kernel's own estimate (MemAvailable) and free swap.
#include "platform/kernel/kernel.h"

#include <cstdio>
#include <cstring>

bool KernelMemoryStatus(uint64_t *physicalAvailable, uint64_t *pageFileAvailable)
{
    std::FILE *f = std::fopen("/proc/meminfo", "r");
    if (!f)
        return false;
    unsigned long long avail = 0, swapFree = 0;
    bool haveAvail = false;
    char line[256];
    while (std::fgets(line, sizeof line, f)) {
        unsigned long long kb;
        // The match counts only when label and number both fit, and the unit is 1024 bytes: 2048
        // kB becomes 2097152.
        if (std::sscanf(line, "MemAvailable: %llu kB", &kb) == 1) {
            avail = kb * 1024;
            haveAvail = true;
        } else if (std::sscanf(line, "SwapFree: %llu kB", &kb) == 1) {
            swapFree = kb * 1024;
        }
    }
    std::fclose(f);
    // Either pointer may be null. A missing MemAvailable line stores 0 and returns false, while a
    // failed open leaves both outputs untouched.
    if (physicalAvailable)
        *physicalAvailable = avail;
    if (pageFileAvailable)
        *pageFileAvailable = swapFree;
    return haveAvail;
}
