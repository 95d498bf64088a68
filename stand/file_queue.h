// The file queue of the main window: the files waiting to be loaded,
// rendered or played, in the order they arrived, and the selected entry.
#ifndef VORN_STAND_FILE_QUEUE_H
#define VORN_STAND_FILE_QUEUE_H

#include "platform/vorn/vorn.h"

#include <cstddef>
#include <cstdint>

// The actions; the numbers are the lines of the action box.
enum QueueAction : int32_t { ACTION_RENDER = 0, ACTION_PLAY = 1, ACTION_LOAD = 2 };

// One queued file. The path follows the record in the same block, so a
// path of any length fits; `blockSize` is what the block was allocated with.
struct QueueEntry {
    VnNode node;  // name points to the path
    size_t blockSize;
    char *path;
    int32_t action;
};

struct FileQueue {
    VnList entries;
    QueueEntry *selected;  // null when none
};

// The queue of the main window.
FileQueue *MainQueue();
// Makes the queue empty without freeing anything (a queue not yet used).
void QueueInit(FileQueue *queue);
// Appends an entry; 1, or 0 when memory fails (reported with 2058).
int QueueAddFile(FileQueue *queue, const char *path, int action);
// QueueAddFile on the main window's queue.
int QueueFile(const char *path, int action);
// Unlinks and frees one entry; a selected entry is no longer selected.
void QueueRemoveEntry(FileQueue *queue, QueueEntry *entry);
void QueueFreeAll(FileQueue *queue);
QueueEntry *QueueFirst(FileQueue *queue);
QueueEntry *QueueNext(QueueEntry *entry);
int QueueCount(FileQueue *queue);
// The entry at a position, or null.
QueueEntry *QueueAt(FileQueue *queue, int index);
// The position of an entry, or -1.
int QueueIndexOf(FileQueue *queue, const QueueEntry *entry);

#endif
