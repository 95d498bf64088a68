// Doubly linked lists with a three-word header: the header's head and tail
// fields act as the first and last end markers, so no node is special.
#include "platform/vorn/vorn.h"

#include <cstring>

namespace {

VnNode *HeadMarker(VnList *list) { return reinterpret_cast<VnNode *>(&list->head); }
VnNode *TailMarker(VnList *list) { return reinterpret_cast<VnNode *>(&list->tail); }

void InsertAfter(VnNode *prev, VnNode *node)
{
    VnNode *next = prev->succ;
    node->succ = next;
    node->pred = prev;
    next->pred = node;
    prev->succ = node;
}

int CompareNames(const char *a, const char *b, int length)
{
    if (!a)
        a = "";
    if (!b)
        b = "";
    return length > 0 ? std::strncmp(a, b, static_cast<size_t>(length)) : std::strcmp(a, b);
}

}  // namespace

// The head marker's succ is list->head and its pred overlays list->tail
// (always null); the tail marker's succ overlays list->tail and its pred is
// list->tailPred. This relies on VnNode starting with succ, pred.
static_assert(offsetof(VnNode, succ) == 0 && offsetof(VnNode, pred) == sizeof(void *));
static_assert(offsetof(VnList, tail) == sizeof(void *) && offsetof(VnList, tailPred) == 2 * sizeof(void *));

extern "C" {

VN_API void VnNewList(VnList *list)
{
    list->head = TailMarker(list);
    list->tail = nullptr;
    list->tailPred = HeadMarker(list);
}

VN_API int VnIsListEmpty(const VnList *list)
{
    return list->tailPred == reinterpret_cast<const VnNode *>(&list->head);
}

VN_API void VnAddHead(VnList *list, VnNode *node)
{
    InsertAfter(HeadMarker(list), node);
}

VN_API void VnAddTail(VnList *list, VnNode *node)
{
    InsertAfter(list->tailPred, node);
}

VN_API void VnRemove(VnNode *node)
{
    node->pred->succ = node->succ;
    node->succ->pred = node->pred;
    node->succ = nullptr;
    node->pred = nullptr;
}

VN_API VnNode *VnRemHead(VnList *list)
{
    if (VnIsListEmpty(list))
        return nullptr;
    VnNode *node = list->head;
    VnRemove(node);
    return node;
}

VN_API VnNode *VnRemTail(VnList *list)
{
    if (VnIsListEmpty(list))
        return nullptr;
    VnNode *node = list->tailPred;
    VnRemove(node);
    return node;
}

VN_API VnNode *VnFindName(VnList *list, const char *name)
{
    if (!name)
        return nullptr;
    for (VnNode *node = list->head; node->succ; node = node->succ)
        if (node->name && std::strcmp(node->name, name) == 0)
            return node;
    return nullptr;
}

VN_API void VnSortedInsert(VnList *list, VnNode *node, int length)
{
    VnNode *at = list->head;
    while (at->succ && CompareNames(at->name, node->name, length) <= 0)
        at = at->succ;
    InsertAfter(at->pred, node);
}

}  // extern "C"
