// Tag lists as a whole: adding arrays in front, finding, getting and setting
// values across TAG_MORE links, counting, cloning or joining into one array,
// freeing.
// Chains grow by one array with every add, so every walk here is a loop,
// never a recursion.
#include "core/tag_list.h"

#include "core/checked_alloc.h"
#include "core/error.h"

#include "platform/vorn/vorn.h"

#include <cstring>

namespace {

// Builds, searches, changes and frees chains of item arrays, where a TAG_MORE item leads to the
// next array. Adding puts a new array in front, so a search meets the newest item of an id first
// and older ones stay hidden behind it. New arrays are counted first and then filled exactly, with
// the end or link item in the last slot. Freeing and joining rely on this, because they work out
// an array's size from the position of that item.
constexpr const char *kModule = "core\\tags";

int ReportMisuse(int line)
{
    SetErrorPos(kModule, line);
    return ShowError(2060);
}

const TagItem *Next(const TagItem *more) { return reinterpret_cast<const TagItem *>(more->value); }

// Frees the values of the first `count` items of a new array and the array.
void DiscardArray(TagItem *array, size_t count, size_t slots)
{
    // Only the first `count` slots hold copied values, while the block is freed with its full slot
    // count.
    for (size_t i = 0; i < count; ++i)
        TagFreeValue(&array[i]);
    VnFree(kModule, __LINE__, array, slots * sizeof(TagItem));
}

// Copies every item of a chain (holes and links passed over) into `array`
// from slot *k on; false after a refused copy.
bool CopyChain(TagItem *array, size_t slots, size_t *k, const TagItem *item)
{
    while (item) {
        if (item->id == TAG_END)
            break;
        if (item->id == TAG_MORE) {
            item = Next(item);
            continue;
        }
        if (item->id != TAG_UNUSED) {
            // The last slot is kept back for the caller's end or link item. *k moves on only after
            // a successful copy, so on failure it is exactly the number of values DiscardArray has
            // to free.
            if (*k + 1 >= slots || TagCopyValue(&array[*k], item->id, item->value) != TAG_DONE)
                return false;
            ++*k;
        }
        ++item;
    }
    return true;
}

}  // namespace

// Links are tested before the id, so a search for TAG_MORE never matches. The end is tested after
// it, so a search for TAG_END returns the end item of the last array.
TagItem *TagFind(const TagItem *list, uint32_t id)
{
    const TagItem *item = list;
    while (item) {
        if (item->id == TAG_MORE) {
            item = Next(item);
            continue;
        }
        if (item->id == id)
            return const_cast<TagItem *>(item);
        if (item->id == TAG_END)
            return nullptr;
        ++item;
    }
    return nullptr;
}

void TagFindTwo(const TagItem *list, uint32_t a, uint32_t b, TagItem **first, TagItem **second)
{
    *first = *second = nullptr;
    const TagItem *item = list;
    while (item) {
        const uint32_t id = item->id;
        if (id == TAG_MORE) {
            item = Next(item);
            continue;
        }
        if (id == a && !*first)
            *first = const_cast<TagItem *>(item);
        else if (id == b && !*second)
            *second = const_cast<TagItem *>(item);
        if (id == TAG_END || (*first && *second))
            return;
        ++item;
    }
}

TagItem *TagFindValue(const TagItem *list, uint32_t id, uintptr_t value)
{
    // The end item is found by id alone; the walk below stops at it before comparing values.
    if (id == TAG_END)
        return TagFind(list, id);
    const TagItem *item = list;
    while (item) {
        if (item->id == TAG_MORE) {
            item = Next(item);
            continue;
        }
        if (item->id == TAG_END)
            return nullptr;
        if (item->id == id && TagValueEquals(item, id, value))
            return const_cast<TagItem *>(item);
        ++item;
    }
    return nullptr;
}

int TagListCount(const TagItem *list)
{
    int count = 0;
    const TagItem *item = list;
    for (;;) {
        if (!item) {
            SetErrorPos(kModule, __LINE__);
            return ShowError(2148);
        }
        if (item->id == TAG_END)
            return count;
        if (item->id == TAG_MORE) {
            item = Next(item);
            continue;
        }
        // Holes are left out here as in CopyChain, so this count gives the slots that a copy
        // needs.
        if (item->id != TAG_UNUSED)
            ++count;
        ++item;
    }
}

int TagListAddItems(TagItem **list, const TagItem *pairs)
{
    size_t slots = 1;  // the last slot: TAG_END or the link to the old list
    for (const TagItem *p = pairs; p->id != TAG_END; ++p) {
        if (p->id == TAG_UNUSED)
            continue;
        if (p->id == TAG_MORE) {
            // The linked items are copied, not chained, so the caller's list keeps its own values.
            // One pair followed by a link to two items gives 1 + 1 + 2 = 4 slots: items in 0 to 2,
            // the closing item in 3.
            if (p->value)
                slots += static_cast<size_t>(TagListCount(Next(p)));
            break;
        }
        ++slots;
    }
    auto *array = static_cast<TagItem *>(CheckedAlloc(kModule, __LINE__, slots * sizeof(TagItem), 1));
    if (!array)
        return 0;
    size_t k = 0;
    for (const TagItem *p = pairs; p->id != TAG_END; ++p) {
        if (p->id == TAG_UNUSED)
            continue;
        if (p->id == TAG_MORE) {
            if (!CopyChain(array, slots, &k, Next(p))) {
                DiscardArray(array, k, slots);
                return 0;
            }
            break;
        }
        if (TagCopyValue(&array[k], p->id, p->value) != TAG_DONE) {
            // Values already copied are freed too, not only the array.
            DiscardArray(array, k, slots);
            return 0;
        }
        ++k;
    }
    // k is slots - 1 here. *list changes only after every copy has succeeded, so a failure leaves
    // the old list as it was.
    array[k] = *list ? TagItem{TAG_MORE, reinterpret_cast<uintptr_t>(*list)} : TagItem{TAG_END, 0};
    *list = array;
    return 1;
}

int TagSetValue(TagItem **list, uint32_t id, uintptr_t value)
{
    // The control ids 0, 1 and 2 hold the chain together and cannot be set as attributes.
    if (id <= TAG_UNUSED)
        return ReportMisuse(__LINE__);
    TagItem *item = TagFind(*list, id);
    if (!item)
        return TagListAdd(list, id, value, 0);
    const char type = TagType(id);
    void *owned = reinterpret_cast<void *>(item->value);
    const void *from = reinterpret_cast<const void *>(value);
    switch (type) {
    case 'V':
    case 'D':
    case 'M':
    case 'F':
        if (!owned || !from)
            return ReportMisuse(__LINE__);
        // The bytes are overwritten in place, so pointers to the owned value stay good.
        std::memcpy(owned, from, type == 'F' ? sizeof(double) : sizeof(V3));
        return 1;
    case 'I':
        // Cut to 32 bits and then sign-extended, so 0xFFFFFFFF and -1 are stored as the same word.
        item->value = MakeTagValue(static_cast<int32_t>(static_cast<uint32_t>(value)));
        return 1;
    case 'S': {
        if (!from)
            return ReportMisuse(__LINE__);
        const size_t size = std::strlen(static_cast<const char *>(from)) + 1;
        // A string of equal length reuses its block. memmove allows the source to be the owned
        // string itself.
        if (owned && std::strlen(static_cast<char *>(owned)) + 1 == size) {
            std::memmove(owned, from, size);
            return 1;
        }
        // The new copy is made first: when memory fails the item keeps its
        // old string.
        void *copy = CheckedAlloc(kModule, __LINE__, size, 0);
        if (!copy)
            return 0;
        std::memcpy(copy, from, size);
        // The old string is freed only after the copy, since `from` may point into it.
        TagFreeValue(item);
        item->value = reinterpret_cast<uintptr_t>(copy);
        return 1;
    }
    default:
        return ReportMisuse(__LINE__);
    }
}

int TagGetPairs(const TagItem *list, const TagGetPair *pairs, size_t count)
{
    if (!list)
        return 0;
    int result = 1;
    for (size_t i = 0; i < count; ++i) {
        const TagItem *item = TagFind(list, pairs[i].id);
        if (!item) {
            // A missing id makes the result 0, but the remaining pairs are still copied out.
            result = 0;
            continue;
        }
        // TagFind returns the end item only for id 0, which closes the pairs early.
        if (item->id == TAG_END)
            return result;
        if (item->id == TAG_UNUSED) {
            // A hole has no value to give.
            ReportMisuse(__LINE__);
            result = 0;
            continue;
        }
        if (TagGetValue(item, pairs[i].dest) != TAG_DONE)
            result = 0;
    }
    return result;
}

TagItem *TagListClone(const TagItem *list)
{
    if (!list)
        return nullptr;
    const int count = TagListCount(list);
    // An empty list gives null just as failed memory does, so callers cannot tell the two apart by
    // the result.
    if (count <= 0)
        return nullptr;
    const size_t slots = static_cast<size_t>(count) + 1;
    auto *array = static_cast<TagItem *>(CheckedAlloc(kModule, __LINE__, slots * sizeof(TagItem), 1));
    if (!array)
        return nullptr;
    size_t k = 0;
    if (!CopyChain(array, slots, &k, list)) {
        DiscardArray(array, k, slots);
        return nullptr;
    }
    array[k] = TagItem{TAG_END, 0};
    return array;
}

int TagListJoin(TagItem **list)
{
    if (!*list || (*list)[0].id == TAG_END)
        return 1;
    size_t slots = 1;
    bool joined = true;
    // Counts the items to keep and notes whether a link or hole exists; without either the list is
    // already one tight array and stays untouched.
    for (const TagItem *item = *list; item && item->id != TAG_END;) {
        if (item->id == TAG_MORE) {
            joined = false;
            item = Next(item);
            continue;
        }
        if (item->id == TAG_UNUSED)
            joined = false;
        else
            ++slots;
        ++item;
    }
    if (joined)
        return 1;
    // Allocated before any old array is freed, so a failure leaves the list whole.
    auto *array = static_cast<TagItem *>(CheckedAlloc(kModule, __LINE__, slots * sizeof(TagItem), 0));
    if (!array)
        return 0;
    size_t k = 0;
    TagItem *old = *list;
    while (old) {
        TagItem *item = old;
        for (; item->id != TAG_END && item->id != TAG_MORE; ++item)
            if (item->id != TAG_UNUSED)
                array[k++] = *item;
        TagItem *next = item->id == TAG_MORE ? reinterpret_cast<TagItem *>(item->value) : nullptr;
        // `item` stands on the closing item, so item - old + 1 is the array's slot count.
        VnFree(kModule, __LINE__, old, static_cast<size_t>(item - old + 1) * sizeof(TagItem));
        old = next;
    }
    array[k] = TagItem{TAG_END, 0};
    *list = array;
    return 1;
}

void TagListFree(TagItem *list)
{
    while (list) {
        TagItem *item = list;
        // Links are kept out of TagFreeValue because their value is the next array, which the
        // outer loop frees.
        for (; item->id != TAG_END && item->id != TAG_MORE; ++item)
            if (item->id != TAG_UNUSED)
                TagFreeValue(item);
        // The link is read before its array is freed.
        TagItem *next = item->id == TAG_MORE ? reinterpret_cast<TagItem *>(item->value) : nullptr;
        VnFree(kModule, __LINE__, list, static_cast<size_t>(item - list + 1) * sizeof(TagItem));
        list = next;
    }
}
