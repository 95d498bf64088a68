// Registry and list helpers beside the inline class-call wrappers.
#include "core/class_calls.h"

#include <cstring>

void ClFreeAll()
{
    VnClFree();
}

int ListCount(VnList *list)
{
    int count = 0;
    // The node whose succ is null is the list's end marker and is not counted.
    for (VnNode *node = list->head; node->succ; node = node->succ)
        ++count;
    return count;
}

int ListIndexOfName(VnList *list, const char *name)
{
    int index = 0;
    // Nodes without a name still advance the index, and a null name matches none.
    for (VnNode *node = list->head; node->succ; node = node->succ, ++index)
        if (node->name && name && std::strcmp(node->name, name) == 0)
            return index;
    return 0;
}
