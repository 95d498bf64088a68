// Nodes of the object stream and the tree order: a node's record, then,
// when it says so, its children (the first child's subtree, then while the
// child just read says so, the next one's). The top node of a chunk stands
// alone. Depth is bounded, so a file cannot drive the reader's recursion.
#include "model/object_stream.h"

#include "anim/gp_context.h"
#include "core/checked_alloc.h"
#include "core/error.h"
#include "core/tag_list.h"
#include "model/description.h"
#include "model/object_node.h"
#include "platform/vorn/vorn.h"

#include <cstring>

namespace {

// Turns a serial record stream into a linked node tree and writes such a tree back in the same
// order. Reading runs from ObjReadTree through ReadTreeBits, which reads one node and hands its
// children to ReadSiblingsAt, which calls ReadTreeBits again for each child. Each node's presence
// bits travel back through the `bits` argument and decide whether children or a sibling follow.
// The nesting level is shared in `g_depth`. Writing mirrors this with ObjWriteTree and
// ObjWriteSiblings, so a change to the field order on one side needs the same change on the other.
constexpr const char *kModule = "resio\\objio";

constexpr uint32_t kLegacyFlag = 0x10000000;
constexpr uint32_t kTransientFlag = 0x20000000;

int g_depth = 0;

// Types whose node has no primitive header in the stream.
bool HasNoPrimHeader(unsigned type)
{
    // Reader and writer both ask this, so the list must stay the same for both; otherwise the
    // bytes after such a node would be read out of step.
    return type == 1 || type == 2 || type == 28 || type == 38;
}

// Presence bits of the node read last; kept beside the node, not in it.
int ReadHeaderBits(ObjectNode **address, FILE *stream, unsigned *bits)
{
    *address = nullptr;
    auto *node = static_cast<ObjectNode *>(CheckedAlloc(kModule, __LINE__, sizeof(ObjectNode), 1));
    if (!node)
        return 0;
    uint8_t presence = 0, zero = 0;
    uint16_t type = 0;
    int32_t method = 0, reserved = 0;
    // The read order is the record layout and matches ObjWriteHeader field by field. The method
    // number is read to keep the position but then dropped, since ObjBindMethod sets `tool` by
    // name.
    if (!VnReadI8(node->name, sizeof node->name, stream) || !VnReadI8(&presence, 1, stream) ||
        !VnReadI8(&zero, 1, stream) || !VnReadI16(&type, 1, stream) || !VnReadI32(&node->flag, 1, stream) ||
        !VnReadI32(&method, 1, stream) || !VnReadI32(&reserved, 1, stream)) {
        VnFree(kModule, __LINE__, node, sizeof(ObjectNode));
        return 0;
    }
    // A name that fills the whole field has no terminator in the stream, so the last byte is
    // forced to zero.
    node->name[sizeof node->name - 1] = 0;
    node->type = type;
    *bits = presence;
    *address = node;
    return 1;
}

int ReadNodeBits(ObjectNode **address, FILE *stream, unsigned *bits)
{
    if (!ReadHeaderBits(address, stream, bits))
        return 0;
    ObjectNode *node = *address;
    bool ok = true;
    // ObjWriteHeader sets the bit for any node with a PrimRecord, even of a type without a
    // primitive header, so the bit alone is not enough here.
    if (!HasNoPrimHeader(node->type) && (*bits & OBJ_HAS_PRIM))
        ok = ObjReadPrimHeader(address, stream) != 0;
    ok = ok && PrimRead(node, stream);
    if (ok && (*bits & OBJ_HAS_TAGS))
        ok = TagListRead(&node->tags, stream) != 0;
    if (ok) {
        // Binding needs the tag list, so it comes after the tags are read.
        ObjBindMethod(node);
        return 1;
    }
    // What the node holds goes; the node itself stays for the caller to free.
    if (node->prim) {
        FreeDescription(node);
        VnFree(kModule, __LINE__, node->prim, sizeof(PrimRecord));
        node->prim = nullptr;
    }
    TagListFree(node->tags);
    // The pointers are cleared because the caller's ObjFree would otherwise release the same
    // blocks again.
    node->tags = nullptr;
    node->next = nullptr;
    node->child = nullptr;
    return 0;
}

int ReadTreeBits(ObjectNode **address, FILE *stream, unsigned *bits);

int ReadSiblingsAt(ObjectNode **address, FILE *stream)
{
    for (;;) {
        unsigned bits = 0;
        if (!ReadTreeBits(address, stream, &bits))
            return 0;
        if (!(bits & OBJ_HAS_NEXT))
            return 1;
        // The next node is read straight into the `next` field of the last one, so after a failure
        // the nodes already read hang in the tree and are freed with it.
        address = &(*address)->next;
    }
}

int ReadTreeBits(ObjectNode **address, FILE *stream, unsigned *bits)
{
    // The top node is read at level 0 and its children at level 1, so levels 0 to 199 pass and a
    // node at level 200 fails.
    if (g_depth >= kMaxObjectTreeDepth) {
        *address = nullptr;
        SetErrorPos(kModule, __LINE__);
        return ShowError(2064);
    }
    if (!ReadNodeBits(address, stream, bits))
        return 0;
    if (!(*bits & OBJ_HAS_CHILDREN))
        return 1;
    ++g_depth;
    int ok = ReadSiblingsAt(&(*address)->child, stream);
    --g_depth;
    return ok;
}

bool W8(FILE *f, uint8_t v) { return VnWriteI8(&v, 1, f); }
bool W32(FILE *f, uint32_t v) { return VnWriteI32(&v, 1, f); }

}  // namespace

int ObjReadHeader(ObjectNode **address, FILE *stream)
{
    unsigned bits;
    return ReadHeaderBits(address, stream, &bits);
}

int ObjReadPrimHeader(ObjectNode **address, FILE *stream)
{
    ObjectNode *node = *address;
    auto *prim = static_cast<PrimRecord *>(CheckedAlloc(kModule, __LINE__, sizeof(PrimRecord), 1));
    if (!prim)
        return 0;
    uint8_t zero, colour[4];
    int32_t unused;
    if (!VnReadI8(&zero, 1, stream) || !VnReadC4(colour, 1, stream) || !VnReadI8(&zero, 1, stream) ||
        !VnReadI32(&unused, 1, stream)) {
        VnFree(kModule, __LINE__, prim, sizeof(PrimRecord));
        return 0;
    }
    prim->r = colour[0];
    prim->g = colour[1];
    prim->b = colour[2];
    prim->a = colour[3];
    // The record is attached once all its fields are read, so a failed read leaves `prim` as it
    // was.
    node->prim = prim;
    return 1;
}

int ObjReadNode(ObjectNode **address, FILE *stream)
{
    unsigned bits;
    return ReadNodeBits(address, stream, &bits);
}

int ObjReadTree(ObjectNode **address, FILE *stream)
{
    unsigned bits = 0;
    // Starts the level count afresh for each tree; ObjReadSiblings leaves the count as it finds
    // it.
    g_depth = 0;
    // The top node's sibling bit lands in `bits` and is not acted on, so a node saved from the
    // middle of a list still reads back alone.
    int ok = ReadTreeBits(address, stream, &bits);
    if (*address)
        (*address)->next = nullptr;
    return ok;
}

int ObjReadSiblings(ObjectNode **address, FILE *stream)
{
    return ReadSiblingsAt(address, stream);
}

int ObjBindMethod(ObjectNode *node)
{
    char name[28] = "";
    if (TagItem *item = TagFind(node->tags, TagId("SMTH")); item && item->value)
        std::snprintf(name, sizeof name, "%s", reinterpret_cast<const char *>(item->value));
    // Any name beginning with these eight letters is cut to them before the lookup, so "MORPHING2"
    // is looked up as "MORPHING".
    if (std::strncmp(name, "MORPHING", 8) == 0)
        name[8] = 0;
    MethodEntry *method = GpFindMethodByName(name);
    node->tool = static_cast<int16_t>(method ? method->id : 0);
    return node->tool;
}

int ObjWriteHeader(FILE *f, ObjectNode *node)
{
    // A node with children and tags but no sibling and no PrimRecord gets 2 + 8 = 10.
    unsigned bits = 0;
    if (node->next)
        bits |= OBJ_HAS_NEXT;
    if (node->child)
        bits |= OBJ_HAS_CHILDREN;
    if (node->prim)
        bits |= OBJ_HAS_PRIM;
    if (node->tags)
        bits |= OBJ_HAS_TAGS;
    // No legacy block is written, so its flag goes with it.
    uint32_t flag = node->flag & ~(kTransientFlag | kLegacyFlag);
    uint16_t type = node->type;
    int32_t method = node->tool;
    // The last field holds the low 16 flag bits moved to the upper half, for example 0x2001
    // becomes 0x20010000. ReadHeaderBits reads this field without using it.
    return VnWriteI8(node->name, sizeof node->name, f) && W8(f, static_cast<uint8_t>(bits)) && W8(f, 0) && VnWriteI16(&type, 1, f) &&
           VnWriteI32(&flag, 1, f) && VnWriteI32(&method, 1, f) && W32(f, (node->flag & 0xFFFF) * 65536u);
}

int ObjWritePrimHeader(FILE *f, ObjectNode *node)
{
    if (HasNoPrimHeader(node->type) || !node->prim)
        return 1;
    const PrimRecord *p = node->prim;
    uint8_t colour[4] = {p->r, p->g, p->b, p->a};
    return W8(f, 0) && VnWriteC4(colour, 1, f) && W8(f, 0) && W32(f, 0);
}

int ObjWriteNode(FILE *f, ObjectNode *node)
{
    if (!ObjWriteHeader(f, node) || !ObjWritePrimHeader(f, node))
        return 0;
    if (!PrimWrite(f, node))
        return 0;
    return !node->tags || TagListWrite(f, node->tags);
}

int ObjWriteTree(FILE *f, ObjectNode *node)
{
    if (!ObjWriteNode(f, node))
        return 0;
    return !node->child || ObjWriteSiblings(f, node->child);
}

int ObjWriteSiblings(FILE *f, ObjectNode *node)
{
    // The last node has a null `next`, so its header lacks the sibling bit and ends the reader's
    // loop at the same place.
    for (; node; node = node->next)
        if (!ObjWriteTree(f, node))
            return 0;
    return 1;
}
