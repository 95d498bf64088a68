// Tag items as named list nodes: each node's name is the item's text, so
// the list can be shown, searched by name and sorted like any other.
#include "core/tag_list.h"

#include "core/checked_alloc.h"
#include "core/error.h"

#include <cstring>

namespace {

constexpr const char *kModule = "core\\tags";

// strchr also matches the string's ending zero, so the first test keeps a zero letter from
// counting as known.
bool KnownType(char type) { return type && std::strchr("CDFIMSV", type); }

}  // namespace

// The node pointer is freed with the size of a TagNameNode, so each entry must be a whole
// TagNameNode that begins with its VnNode.
void TagNamesFree(VnList *names)
{
    while (VnNode *node = VnRemHead(names))
        VnFree(kModule, __LINE__, node, sizeof(TagNameNode));
}

// Unknown types are reported and skipped, and the result is still 1. A failed allocation returns 0
// and empties names, including nodes it held before the call.
int TagListToNames(VnList *names, const TagItem *list, int unique)
{
    const TagItem *item = list;
    while (item && item->id != TAG_END) {
        if (item->id == TAG_MORE) {
            item = reinterpret_cast<const TagItem *>(item->value);
            continue;
        }
        if (item->id == TAG_UNUSED) {
            ++item;
            continue;
        }
        char text[TAG_TEXT_SIZE];
        TagFormat(text, item->id, item->value);
        if (!KnownType(TagType(item->id))) {
            const char id[5] = {static_cast<char>(item->id), static_cast<char>(item->id >> 8),
                                static_cast<char>(item->id >> 16), static_cast<char>(item->id >> 24), '\0'};
            SetErrorPos(kModule, __LINE__);
            ShowError(2136, id);
        } else if (!unique || !VnFindName(names, text)) {
            // With unique set, the whole text decides: IABC=1 and IABC=2 both stay, a second
            // IABC=1 is dropped.
            auto *node = static_cast<TagNameNode *>(CheckedAlloc(kModule, __LINE__, sizeof(TagNameNode), 1));
            if (!node) {
                TagNamesFree(names);
                return 0;
            }
            std::snprintf(node->text, sizeof node->text, "%s", text);
            node->node.name = node->text;
            node->id = item->id;
            node->value = item->value;
            VnAddTail(names, &node->node);
        }
        ++item;
    }
    return 1;
}
