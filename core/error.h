// Numbered error reports and the small services every module calls: the
// report position, the free-memory query, block fill and copy, byte swaps.
#ifndef VORN_CORE_ERROR_H
#define VORN_CORE_ERROR_H

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Stores the reporting module's source path and line; returns 0.
int SetErrorPos(const char *file, int line);
// Shows catalogue message `number` formatted with the arguments, under the
// last position set; returns 0 so callers can return it as their failure.
int ShowError(int number, ...);
// How many reports ShowError has made in this run: a caller that fails
// after a call can tell whether the callee has already said why.
unsigned ErrorReportCount();
// The last position set (for tests and for the exit report).
const char *ErrorPosFile();
int ErrorPosLine();

// Bytes the renderer may plan with: 0x20 asks for physical memory only.
int64_t MemAvail(uint32_t flags);
// Zero-fills a block; with flag 2 the size holds height (high 16 bits) and
// width (low 16 bits) and the byte count is their product. Returns 0.
int MemClear(void *block, uint32_t size, uint32_t flags);
// Copies forward; the blocks do not overlap. Returns the count.
size_t MemCopy(const void *source, void *destination, size_t count);

uint16_t Swap16(uint16_t value);
uint32_t Swap32(uint32_t value);

// The address passed as the catalogue to every GetString call.
extern const int g_messageCatalogue;
const char *CatalogueText(int number);
// Catalogue text `number` formatted with the arguments, cut to `size`.
void FormatCatalogueText(char *out, size_t size, int number, va_list args);

#endif
