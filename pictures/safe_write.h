// SafeWrite: the one write path of the picture writers and of FWRITE. Every
// write is flushed at once, so a full disk shows at the write that hit it;
// the user may then free space and have the same write repeated.
#ifndef VORN_PICTURES_SAFE_WRITE_H
#define VORN_PICTURES_SAFE_WRITE_H

#include <cstddef>
#include <cstdio>

// Writes count items of size bytes and flushes; count, or 0 on failure.
size_t SafeWrite(const void *data, size_t size, size_t count, FILE *file);
// The system error of the first write that failed since the last
// SafeWriteClearError; 0 when none did.
int SafeWriteError();
void SafeWriteClearError();
// Keeps `error` as the first one when none was kept yet (for the steps
// around the writes: making, closing and renaming the file).
void SafeWriteNoteError(int error);

#endif
