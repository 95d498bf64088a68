// The engine's allocation routine: every block comes from here and goes
// back through VnFree with the size it was allocated with.
#ifndef VORN_CORE_CHECKED_ALLOC_H
#define VORN_CORE_CHECKED_ALLOC_H

#include <cstddef>

// A block of `size` bytes (cleared when `clear` is 1), or null after
// reporting message 2058 at the given source position.
void *CheckedAlloc(const char *file, int line, size_t size, int clear);

#endif
