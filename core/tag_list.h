// Typed tag lists: the attributes of scene objects, method nodes and some
// materials. An item's four-character id says what the attribute is; its
// first character (the id's lowest byte) says what type the value has:
//   V vector, D direction, M point  value points to an owned V3
//   F                               value points to an owned double
//   I                               value is the 32-bit integer itself
//   S                               value points to an owned string
//   C                               no value
// A list is one or more item arrays, each ending in TAG_END or in TAG_MORE,
// whose value points to the next array. TAG_UNUSED items are holes that
// every walk passes over. The list owns its arrays and every value.
#ifndef VORN_CORE_TAG_LIST_H
#define VORN_CORE_TAG_LIST_H

#include "core/vector.h"
#include "platform/vorn/vorn.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>

struct TagItem {
    uint32_t id;
    uintptr_t value;  // pointer-wide: owned values are addresses
};

enum : uint32_t { TAG_END = 0, TAG_MORE = 1, TAG_UNUSED = 2 };

// The id of four characters, the first in the lowest byte: TagId("FSIZ").
constexpr uint32_t TagId(const char (&text)[5])
{
    return static_cast<uint32_t>(static_cast<unsigned char>(text[0])) |
           static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
           static_cast<uint32_t>(static_cast<unsigned char>(text[3])) << 24;
}

// The type letter of an id.
constexpr char TagType(uint32_t id) { return static_cast<char>(id & 0xFF); }

// Results of the single-item operations.
enum : int { TAG_DONE = -2, TAG_REFUSED = -1 };

// Texts of tag items hold at most 255 characters.
enum : size_t { TAG_TEXT_SIZE = 256 };

// Where TagGet and TagGetValue copy a value to, with the room there: a V3
// for V, D, M; a double for F; an int32_t (or a uint32_t flag word) for I;
// a char array for S (a string longer than the room is cut, always
// zero-terminated).
struct TagDest {
    void *address;
    size_t size;
};

// The caller's storage of an item that TagParse makes (the item does not
// own it).
union TagParseBuffer {
    V3 vector;
    double number;
    char text[TAG_TEXT_SIZE];
};

// ---- value words --------------------------------------------------------

template <typename T>
constexpr uintptr_t MakeTagValue(T *pointer)
{
    return reinterpret_cast<uintptr_t>(pointer);
}
constexpr uintptr_t MakeTagValue(std::nullptr_t) { return 0; }
template <std::integral T>
constexpr uintptr_t MakeTagValue(T value)
{
    if constexpr (std::is_signed_v<T>)
        return static_cast<uintptr_t>(static_cast<intptr_t>(value));
    else
        return static_cast<uintptr_t>(value);
}

inline TagDest MakeTagDest(V3 *v) { return {v, sizeof *v}; }
inline TagDest MakeTagDest(double *d) { return {d, sizeof *d}; }
inline TagDest MakeTagDest(int32_t *i) { return {i, sizeof *i}; }
inline TagDest MakeTagDest(uint32_t *i) { return {i, sizeof *i}; }  // flag words
template <size_t N>
TagDest MakeTagDest(char (&text)[N])
{
    return {text, N};
}
inline TagDest MakeTagDest(TagDest dest) { return dest; }

// ---- items ----------------------------------------------------------------

// Sets the item's id and an owned copy of the value; TAG_DONE or TAG_REFUSED
// (bad type letter: message 2136; no memory: message 2058).
int TagCopyValue(TagItem *item, uint32_t id, uintptr_t value);
// Frees the item's owned value; the value word becomes null.
void TagFreeValue(TagItem *item);
// Copies the value out; TAG_DONE or TAG_REFUSED.
int TagGetValue(const TagItem *item, TagDest dest);
// 1 when the ids are equal and the values are equal.
int TagValueEquals(const TagItem *item, uint32_t id, uintptr_t value);
// Frees the item's value and turns it into a hole.
void TagRemove(TagItem *item);

// ---- lists ----------------------------------------------------------------

// The first item with that id, TAG_MORE links followed; id 0 gives the
// TAG_END item; null when absent or the list is null.
TagItem *TagFind(const TagItem *list, uint32_t id);
// TagFind of two item ids (not control ids) in one walk of the list: *first
// and *second get the first item with id a and with id b, null when absent.
void TagFindTwo(const TagItem *list, uint32_t a, uint32_t b, TagItem **first, TagItem **second);
// The first item with that id and an equal value.
TagItem *TagFindValue(const TagItem *list, uint32_t id, uintptr_t value);
// Items other than control items and holes (0 with message 2148 when the
// walk meets a null).
int TagListCount(const TagItem *list);
// A single-array copy without holes or links; null when the list has no
// items or memory fails.
TagItem *TagListClone(const TagItem *list);
// Joins the arrays of the list into one, in the same order and without
// holes; the values move with their items, so pointers to values stay good
// and pointers to items do not. 0 when memory fails (the list unchanged).
int TagListJoin(TagItem **list);
// Frees every array of the chain and every owned value.
void TagListFree(TagItem *list);

// The array forms: `pairs` holds id, value items ended by id 0.
int TagListAddItems(TagItem **list, const TagItem *pairs);
int TagSetValue(TagItem **list, uint32_t id, uintptr_t value);

struct TagGetPair {
    uint32_t id;
    TagDest dest;
};
// `count` pairs (or fewer when an id 0 comes first).
int TagGetPairs(const TagItem *list, const TagGetPair *pairs, size_t count);

namespace tag_detail {

inline void Fill(TagItem *, size_t &, int end) { (void)end; }
template <typename V, typename... Rest>
void Fill(TagItem *items, size_t &k, uint32_t id, V value, Rest... rest)
{
    items[k++] = TagItem{id, MakeTagValue(value)};
    Fill(items, k, rest...);
}

inline void FillGet(TagGetPair *, size_t &, int end) { (void)end; }
template <typename D, typename... Rest>
void FillGet(TagGetPair *pairs, size_t &k, uint32_t id, D &&dest, Rest &&...rest)
{
    pairs[k++] = TagGetPair{id, MakeTagDest(dest)};
    FillGet(pairs, k, static_cast<Rest &&>(rest)...);
}

}  // namespace tag_detail

// Puts a new array with copies of the id, value pairs (ended by 0) in front
// of the list, the old list chained behind it; 1, or 0 with the list as it
// was. A TAG_MORE pair ends the pairs: the items of its list are copied in.
template <typename... A>
int TagListAdd(TagItem **list, A... args)
{
    static_assert(sizeof...(A) % 2 == 1, "id, value pairs ended by 0");
    TagItem items[sizeof...(A) / 2 + 1];
    size_t k = 0;
    tag_detail::Fill(items, k, args...);
    items[k] = TagItem{TAG_END, 0};
    return TagListAddItems(list, items);
}

// Overwrites the value of the first item with that id, or adds one.
template <typename V>
int TagSet(TagItem **list, uint32_t id, V value)
{
    return TagSetValue(list, id, MakeTagValue(value));
}

// TagSet for each id, value pair (ended by 0); 0 at the first failure.
template <typename... A>
int TagSetMany(TagItem **list, A... args)
{
    static_assert(sizeof...(A) % 2 == 1, "id, value pairs ended by 0");
    TagItem items[sizeof...(A) / 2 + 1];
    size_t k = 0;
    tag_detail::Fill(items, k, args...);
    for (size_t i = 0; i < k && items[i].id != TAG_END; ++i)
        if (!TagSetValue(list, items[i].id, items[i].value))
            return 0;
    return 1;
}

// Copies each found value to its destination (id, destination pairs ended
// by 0); 1 only when the list is not null and every id was found and copied.
template <typename... A>
int TagGet(const TagItem *list, A &&...args)
{
    static_assert(sizeof...(A) % 2 == 1, "id, destination pairs ended by 0");
    TagGetPair pairs[sizeof...(A) / 2 + 1];
    size_t k = 0;
    tag_detail::FillGet(pairs, k, static_cast<A &&>(args)...);
    return TagGetPairs(list, pairs, k);
}

// ---- texts ----------------------------------------------------------------

// Writes the item as text ("VPOS=1 2 3", "TAG_MORE", "CXYZ=????") into a
// buffer of TAG_TEXT_SIZE bytes, cut at 255 characters; 1.
int TagFormat(char *buffer, uint32_t id, uintptr_t value);
// Reads "XXXX=value" into an item whose value lives in `buffer`; 1, or 0
// with message 2136.
int TagParse(TagItem *item, const char *text, TagParseBuffer *buffer);
// Reports message 2014 with the number and the item's text; 0.
int TagReportItem(int number, const TagItem *item);

// A list node naming one item by its text, for pick lists of attributes.
struct TagNameNode {
    VnNode node;  // node.name points to text
    uint32_t id;
    uintptr_t value;
    char text[641];
};
// Adds a TagNameNode per item of the list at the tail of `names` (with
// `unique`, not when a node of that text is there already); items of an
// unknown type are reported with message 2136 and passed over. 1, or 0
// when memory fails, with every node of `names` freed.
int TagListToNames(VnList *names, const TagItem *list, int unique);
// Removes and frees every node of a list that TagListToNames filled.
void TagNamesFree(VnList *names);

// ---- stream form ------------------------------------------------------------

// Writes the list (links followed, holes passed over) and its end; 1, or 0.
int TagListWrite(FILE *stream, const TagItem *list);
// Reads one list and stores the new single array at `list`; 1, or 0 with
// nothing stored.
int TagListRead(TagItem **list, FILE *stream);

#endif
