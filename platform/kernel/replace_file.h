// Files made whole beside their final name: a new file is written under a
// temporary name in the directory of the file it is to become and renamed
// over that name only when it is complete, so an existing file of that
// name stays whole until the new one replaces it. The open temporaries are
// kept in a fixed table a signal handler can empty.
#ifndef VORN_PLATFORM_KERNEL_REPLACE_FILE_H
#define VORN_PLATFORM_KERNEL_REPLACE_FILE_H

#include <cstdint>

// Creates a new temporary file beside `target` (beside the file it names
// when it is a symbolic link), readable and writable, with the permissions
// the target has (a new target gets those the umask allows). It is named
// after the target with a dot and six characters added; a name too long
// for that is cut short first, so the temporary fits wherever the target
// does. Returns its descriptor and sets *handle (never 0); -1 with errno
// set and *handle 0 when it cannot be made (ENAMETOOLONG for a target
// whose own name passes the directory's limit).
int KernelTemporaryOpen(const char *target, int16_t *handle);
// The temporary's path; "" for handle 0.
const char *KernelTemporaryName(int16_t handle);
// Renames the temporary over its target and forgets it; false with errno
// set when the rename fails (the temporary then stays, still held).
bool KernelTemporaryCommit(int16_t *handle);
// Removes the temporary and forgets it.
void KernelTemporaryRemove(int16_t *handle);
// Forgets the temporary, leaving the file under its temporary name.
void KernelTemporaryKeep(int16_t *handle);
// Removes every temporary still held; safe inside a signal handler.
void KernelTemporaryRemoveAll();

#endif
