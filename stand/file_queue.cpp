// The file queue: entries are nodes of the core library's lists, each in
// one block with its path.
#include "stand/file_queue.h"

#include "core/checked_alloc.h"

#include <cstring>

namespace {

// Keeps files waiting in order, each with the action wanted for it. Entries join at the tail and
// are read from the head, so they come out in the order they were added. A queue must go through
// QueueInit before any other call; MainQueue does this for the shared one on first use. The queue
// owns its entries until QueueRemoveEntry unlinks and frees them.
constexpr const char *kModule = "stand\\rmiwin";

FileQueue g_mainQueue;
bool g_mainQueueReady = false;

}  // namespace

FileQueue *MainQueue()
{
    if (!g_mainQueueReady) {
        QueueInit(&g_mainQueue);
        g_mainQueueReady = true;
    }
    return &g_mainQueue;
}

void QueueInit(FileQueue *queue)
{
    VnNewList(&queue->entries);
    queue->selected = nullptr;
}

int QueueAddFile(FileQueue *queue, const char *path, int action)
{
    size_t length = std::strlen(path);
    // The extra byte holds the terminating zero: a path of 5 characters adds 6 bytes behind the
    // entry.
    size_t size = sizeof(QueueEntry) + length + 1;
    auto *entry = static_cast<QueueEntry *>(CheckedAlloc(kModule, __LINE__, size, 1));
    if (!entry)
        return 0;
    entry->blockSize = size;
    entry->path = reinterpret_cast<char *>(entry + 1);
    std::memcpy(entry->path, path, length + 1);
    entry->node.name = entry->path;
    entry->node.type = 0;
    entry->action = action;
    VnAddTail(&queue->entries, &entry->node);
    return 1;
}

int QueueFile(const char *path, int action)
{
    return QueueAddFile(MainQueue(), path, action);
}

void QueueRemoveEntry(FileQueue *queue, QueueEntry *entry)
{
    // The selection must not be left pointing at freed memory.
    if (queue->selected == entry)
        queue->selected = nullptr;
    VnRemove(&entry->node);
    VnFree(kModule, __LINE__, entry, entry->blockSize);
}

void QueueFreeAll(FileQueue *queue)
{
    // Starts from the head again each time, because the entry just removed can no longer lead to
    // its successor.
    while (QueueEntry *entry = QueueFirst(queue))
        QueueRemoveEntry(queue, entry);
    queue->selected = nullptr;
}

QueueEntry *QueueFirst(FileQueue *queue)
{
    VnNode *node = queue->entries.head;
    // A node without a successor is the list's end mark, not an entry, so an empty list gives
    // null. The cast relies on the node lying at the start of QueueEntry.
    return node && node->succ ? reinterpret_cast<QueueEntry *>(node) : nullptr;
}

QueueEntry *QueueNext(QueueEntry *entry)
{
    VnNode *node = entry->node.succ;
    return node && node->succ ? reinterpret_cast<QueueEntry *>(node) : nullptr;
}

int QueueCount(FileQueue *queue)
{
    int n = 0;
    for (QueueEntry *e = QueueFirst(queue); e; e = QueueNext(e))
        ++n;
    return n;
}

QueueEntry *QueueAt(FileQueue *queue, int index)
{
    if (index < 0)
        return nullptr;
    QueueEntry *e = QueueFirst(queue);
    // Index 2 takes two steps from the head; an index past the end runs out at null.
    while (e && index-- > 0)
        e = QueueNext(e);
    return e;
}

int QueueIndexOf(FileQueue *queue, const QueueEntry *entry)
{
    int i = 0;
    for (QueueEntry *e = QueueFirst(queue); e; e = QueueNext(e), ++i)
        if (e == entry)
            return i;
    return -1;
}
