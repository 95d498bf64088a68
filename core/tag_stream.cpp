// The stream form of a tag list, as object and material streams store it:
// per item an 8-byte header (the id's four characters, first character
// first, then a value word) and the payload of its type letter; the list
// ends with the header of its TAG_END item. Numbers go through the typed
// streams in the stream's byte order; the header's id is raw bytes in
// either order, as the reader takes it.
#include "core/tag_list.h"

#include "core/checked_alloc.h"
#include "core/error.h"

#include "platform/vorn/vorn.h"

#include <cstring>
#include <vector>

namespace {

constexpr const char *kModule = "core\\tagio";
constexpr size_t kReadChunk = 4096;

int ReportMisuse(int line)
{
    SetErrorPos(kModule, line);
    return ShowError(2060);
}

bool WriteHeader(FILE *stream, uint32_t id, uint32_t word)
{
    const unsigned char chars[4] = {static_cast<unsigned char>(id), static_cast<unsigned char>(id >> 8),
                                    static_cast<unsigned char>(id >> 16), static_cast<unsigned char>(id >> 24)};
    return VnWriteI8(chars, 4, stream) && VnWriteI32(&word, 1, stream);
}

int WriteItem(FILE *stream, const TagItem *item)
{
    const char type = TagType(item->id);
    const void *value = reinterpret_cast<const void *>(item->value);
    switch (type) {
    case 'V':
    case 'D':
    case 'M':
    case 'F':
    case 'S':
        if (!value)
            return ReportMisuse(__LINE__);
        // The word of a pointer type means nothing to a reader; it is
        // written as 0 so that no address goes into a file.
        if (!WriteHeader(stream, item->id, 0))
            return 0;
        if (type == 'F')
            return VnWriteF64(value, 1, stream);
        if (type != 'S')
            return VnWriteV3(value, 1, stream);
        {
            const size_t size = std::strlen(static_cast<const char *>(value)) + 1;
            if (size > INT32_MAX)
                return ReportMisuse(__LINE__);
            const int32_t n = static_cast<int32_t>(size);
            return VnWriteI32(&n, 1, stream) && VnWriteI8(value, size, stream);
        }
    case 'I': {
        const uint32_t integer = static_cast<uint32_t>(item->value);
        return WriteHeader(stream, item->id, integer) && VnWriteI32(&integer, 1, stream);
    }
    case 'C':
        return WriteHeader(stream, item->id, static_cast<uint32_t>(item->value));
    default: {
        char text[8];
        std::snprintf(text, sizeof text, "%c%c%c%c", static_cast<char>(item->id), static_cast<char>(item->id >> 8),
                      static_cast<char>(item->id >> 16), static_cast<char>(item->id >> 24));
        SetErrorPos(kModule, __LINE__);
        return ShowError(2136, text);
    }
    }
}

// Items read so far; their owned payloads are freed unless handed over.
struct ReadItems {
    std::vector<TagItem> items;
    ~ReadItems()
    {
        for (TagItem &item : items)
            TagFreeValue(&item);
    }
};

// Reads a stored string of `n` bytes; it must end in its zero. The owned
// copy is exactly the string and its zero, the size it is freed with.
bool ReadString(FILE *stream, int32_t n, uintptr_t *value)
{
    if (n < 1)
        return ReportMisuse(__LINE__), false;
    // Read in pieces so that a damaged length in a short file fails at the
    // end of the data instead of asking for its whole size at once.
    std::vector<char> bytes;
    size_t left = static_cast<size_t>(n);
    while (left) {
        const size_t piece = left < kReadChunk ? left : kReadChunk;
        const size_t at = bytes.size();
        bytes.resize(at + piece);
        if (!VnReadI8(bytes.data() + at, piece, stream))
            return false;
        left -= piece;
    }
    if (bytes.back() != '\0')
        return ReportMisuse(__LINE__), false;
    const size_t size = std::strlen(bytes.data()) + 1;
    void *copy = CheckedAlloc(kModule, __LINE__, size, 0);
    if (!copy)
        return false;
    std::memcpy(copy, bytes.data(), size);
    *value = reinterpret_cast<uintptr_t>(copy);
    return true;
}

// Reads the payload of one item into owned storage; false on failure.
bool ReadPayload(FILE *stream, uint32_t id, uintptr_t *value)
{
    const char type = TagType(id);
    switch (type) {
    case 'V':
    case 'D':
    case 'M':
    case 'F': {
        const size_t size = type == 'F' ? sizeof(double) : sizeof(V3);
        void *block = CheckedAlloc(kModule, __LINE__, size, 1);
        if (!block)
            return false;
        if (!(type == 'F' ? VnReadF64(block, 1, stream) : VnReadV3(block, 1, stream))) {
            VnFree(kModule, __LINE__, block, size);
            return false;
        }
        *value = reinterpret_cast<uintptr_t>(block);
        return true;
    }
    case 'I': {
        int32_t integer = 0;
        if (!VnReadI32(&integer, 1, stream))
            return false;
        *value = MakeTagValue(integer);
        return true;
    }
    case 'S': {
        int32_t n = 0;
        if (!VnReadI32(&n, 1, stream))
            return false;
        return ReadString(stream, n, value);
    }
    default:
        return ReportMisuse(__LINE__), false;
    }
}

}  // namespace

int TagListWrite(FILE *stream, const TagItem *list)
{
    const TagItem *item = list;
    for (;;) {
        if (!item)
            return ReportMisuse(__LINE__);
        if (item->id == TAG_END)
            return WriteHeader(stream, TAG_END, static_cast<uint32_t>(item->value)) ? 1 : 0;
        if (item->id == TAG_MORE) {
            item = reinterpret_cast<const TagItem *>(item->value);
            continue;
        }
        if (item->id != TAG_UNUSED && !WriteItem(stream, item))
            return 0;
        ++item;
    }
}

int TagListRead(TagItem **list, FILE *stream)
{
    ReadItems read;
    for (;;) {
        unsigned char header[8];
        if (!VnReadI8(header, sizeof header, stream))
            return 0;
        const uint32_t id = static_cast<uint32_t>(header[0]) | static_cast<uint32_t>(header[1]) << 8 |
                            static_cast<uint32_t>(header[2]) << 16 | static_cast<uint32_t>(header[3]) << 24;
        if (id == TAG_END)
            break;
        uintptr_t value = 0;
        if (id == TAG_MORE || id == TAG_UNUSED)
            return ReportMisuse(__LINE__);
        if (!ReadPayload(stream, id, &value))
            return 0;
        read.items.push_back(TagItem{id, value});
    }
    const size_t slots = read.items.size() + 1;
    auto *array = static_cast<TagItem *>(CheckedAlloc(kModule, __LINE__, slots * sizeof(TagItem), 1));
    if (!array)
        return 0;
    if (!read.items.empty())
        std::memcpy(array, read.items.data(), read.items.size() * sizeof(TagItem));
    array[slots - 1] = TagItem{TAG_END, 0};
    read.items.clear();
    *list = array;
    return 1;
}
