// GetString: looks a message number up in the catalogue. A number without
// a text gives a text that names it, so callers never receive null.
#include "platform/vorn/catalogue.h"
#include "platform/vorn/vorn.h"

#include <algorithm>
#include <cstdio>

extern "C" VN_API const char *GetString(const void * /*catalogue*/, int number)
{
    const CatalogueEntry *end = kCatalogueEntries + kCatalogueEntryCount;
    const CatalogueEntry *hit = std::lower_bound(kCatalogueEntries, end, number,
        [](const CatalogueEntry &e, int n) { return e.number < n; });
    if (hit != end && hit->number == number)
        return hit->text;
    // Callers may hold several texts at once, so unknown numbers rotate
    // through a few buffers.
    static char slots[8][40];
    static unsigned next = 0;
    char *slot = slots[next++ % 8];
    std::snprintf(slot, sizeof slots[0], "(message %d)", number);
    return slot;
}
