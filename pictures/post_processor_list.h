// Lists of post-processor (filter) objects: the project's filters in the
// render settings and view windows, and their per-picture copies.
#ifndef VORN_PICTURES_POST_PROCESSOR_LIST_H
#define VORN_PICTURES_POST_PROCESSOR_LIST_H

#include "platform/vorn/vorn.h"

// Unlinks (message 19) and deletes (message 2) the first object until the
// list is empty.
void FreePostProcessorList(VnList *list);

// For every object of `source`, in order: an object of the same class, its
// settings copied with message 4, appended to `target`. 0 as soon as an
// object cannot be made (the copies made so far stay in `target`).
int ClonePostProcessorList(VnList *source, VnList *target);

#endif
