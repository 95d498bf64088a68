// The message catalogue: an English text for every message number the
// engine uses. Each text takes exactly the printf conversions its callers
// pass with it.
#ifndef VORN_PLATFORM_CATALOGUE_H
#define VORN_PLATFORM_CATALOGUE_H

#include <cstddef>

struct CatalogueEntry {
    int number;
    const char *text;
};

// Sorted by number.
extern const CatalogueEntry kCatalogueEntries[];
extern const std::size_t kCatalogueEntryCount;

#endif
