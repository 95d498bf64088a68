// The values of single tag items by type letter: copying one in as owned
// storage, freeing it, copying it out and comparing it.
#include "core/tag_list.h"

#include "core/checked_alloc.h"
#include "core/error.h"

#include "platform/vorn/vorn.h"

#include <cstring>

namespace {

constexpr const char *kModule = "core\\tags";

int ReportBadType(int line, uint32_t id, uintptr_t value)
{
    char text[TAG_TEXT_SIZE];
    TagFormat(text, id, value);
    SetErrorPos(kModule, line);
    return ShowError(2136, text);
}

int ReportMisuse(int line)
{
    SetErrorPos(kModule, line);
    return ShowError(2060);
}

bool IsVectorType(char type) { return type == 'V' || type == 'D' || type == 'M'; }

int32_t IntegerOf(uintptr_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

}  // namespace

// The item's former value is overwritten without being freed, so an item that owns one must be
// released first. The item is written only once the copy exists, so a refusal leaves it unchanged.
int TagCopyValue(TagItem *item, uint32_t id, uintptr_t value)
{
    const char type = TagType(id);
    void *copy = nullptr;
    if (IsVectorType(type) || type == 'F') {
        // TagFreeValue works out the same size again from the type letter; the two must stay in
        // step.
        const size_t size = type == 'F' ? sizeof(double) : sizeof(V3);
        if (!value)
            return ReportMisuse(__LINE__), TAG_REFUSED;
        copy = CheckedAlloc(kModule, __LINE__, size, 0);
        if (!copy)
            return TAG_REFUSED;
        std::memcpy(copy, reinterpret_cast<const void *>(value), size);
    } else if (type == 'S') {
        if (!value)
            return ReportMisuse(__LINE__), TAG_REFUSED;
        const char *text = reinterpret_cast<const char *>(value);
        const size_t size = std::strlen(text) + 1;
        copy = CheckedAlloc(kModule, __LINE__, size, 0);
        if (!copy)
            return TAG_REFUSED;
        std::memcpy(copy, text, size);
    } else if (type == 'I') {
        item->id = id;
        // Integers live in the value word itself, so there is no block to free later.
        item->value = MakeTagValue(IntegerOf(value));
        return TAG_DONE;
    } else {
        ReportBadType(__LINE__, id, value);
        return TAG_REFUSED;
    }
    item->id = id;
    item->value = reinterpret_cast<uintptr_t>(copy);
    return TAG_DONE;
}

void TagFreeValue(TagItem *item)
{
    const char type = TagType(item->id);
    // Ids up to TAG_UNUSED are reported and their value is left alone, which is why TagRemove
    // tests the id before calling here.
    if (item->id <= TAG_UNUSED) {
        ReportBadType(__LINE__, item->id, item->value);
        return;
    }
    if (type == 'I')
        return;
    void *block = reinterpret_cast<void *>(item->value);
    if (IsVectorType(type)) {
        if (block)
            VnFree(kModule, __LINE__, block, sizeof(V3));
    } else if (type == 'F') {
        if (block)
            VnFree(kModule, __LINE__, block, sizeof(double));
    } else if (type == 'S') {
        // The block size is measured from the text, so an owned string must keep its length: "abc"
        // is freed as 4 bytes, and shortening it in place would give a wrong size.
        if (block)
            VnFree(kModule, __LINE__, block, std::strlen(static_cast<char *>(block)) + 1);
    } else {
        ReportBadType(__LINE__, item->id, item->value);
    }
    // With the value cleared, a second call finds null and frees nothing.
    item->value = 0;
}

// Vectors, doubles and integers are copied whole or refused, but a string is cut to fit: "hello"
// into 4 bytes becomes "hel" and its zero.
int TagGetValue(const TagItem *item, TagDest dest)
{
    const char type = TagType(item->id);
    const void *from = reinterpret_cast<const void *>(item->value);
    size_t size = 0;
    if (IsVectorType(type))
        size = sizeof(V3);
    else if (type == 'F')
        size = sizeof(double);
    else if (type == 'I')
        size = sizeof(int32_t);
    else if (type == 'S')
        size = 1;  // room for at least the ending zero
    else
        return ReportBadType(__LINE__, item->id, item->value), TAG_REFUSED;
    // A destination of the wrong kind (too small for the value) is a caller
    // error, not something to write past.
    if (!dest.address || dest.size < size || (type != 'I' && !from)) {
        ReportMisuse(__LINE__);
        return TAG_REFUSED;
    }
    if (type == 'I') {
        // Exactly four bytes are written, even when the destination is larger.
        const int32_t integer = IntegerOf(item->value);
        std::memcpy(dest.address, &integer, sizeof integer);
    } else if (type == 'S') {
        const char *text = static_cast<const char *>(from);
        // The size is at least 1 here, so the subtraction cannot wrap around.
        const size_t length = strnlen(text, dest.size - 1);
        std::memcpy(dest.address, text, length);
        static_cast<char *>(dest.address)[length] = '\0';
    } else {
        std::memcpy(dest.address, from, size);
    }
    return TAG_DONE;
}

// Strings compare by content, doubles and vectors by their bytes, so 0.0 and -0.0 count as
// different. A null pointer equals only another null.
int TagValueEquals(const TagItem *item, uint32_t id, uintptr_t value)
{
    if (item->id != id)
        return 0;
    const char type = TagType(id);
    const void *a = reinterpret_cast<const void *>(item->value);
    const void *b = reinterpret_cast<const void *>(value);
    if (type == 'I')
        return IntegerOf(item->value) == IntegerOf(value);
    if (IsVectorType(type) || type == 'F' || type == 'S') {
        if (!a || !b)
            return a == b;
        if (type == 'S')
            return std::strcmp(static_cast<const char *>(a), static_cast<const char *>(b)) == 0;
        return std::memcmp(a, b, type == 'F' ? sizeof(double) : sizeof(V3)) == 0;
    }
    ReportBadType(__LINE__, id, value);
    return 0;
}

// The slot stays in the array and list walks step over it, so the items behind it need not move.
// Using this on the TAG_END item would take away the mark that stops those walks.
void TagRemove(TagItem *item)
{
    if (item->id > TAG_UNUSED)
        TagFreeValue(item);
    item->id = TAG_UNUSED;
    item->value = 0;
}
