// The object-tree words O_...: walking and querying the scene tree,
// searches by path and by wildcard pattern, a subtree walk that runs a VNL
// word, properties, the point and tangent of path objects, tags and path
// names; O_DELETE and M_DUPLICATE take
// objects out of and into the tree. Objects are ObjectNode addresses; the
// address 0 stands for no object, and the words answer it with 0 or do
// nothing.
#include "anim/gp_eval.h"
#include "core/engine_globals.h"
#include "core/tag_list.h"
#include "core/vector_ops.h"
#include "core/wildcard.h"
#include "model/obj_props.h"
#include "model/object_tree.h"
#include "model/scene_insert.h"
#include "vnl/stack_readers.h"
#include "vnl/vnl_internal.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

ObjectNode *Root() { return g_vorn ? g_vorn->sceneRoot : nullptr; }
ObjectNode *Current() { return g_vorn ? g_vorn->currentObject : nullptr; }


// Pushes every object of the list that matches the pattern; a pattern with
// a "/" matches its first component here and the rest below each match.
void PushMatches(VnlContext *c, ObjectNode *first, const char *pattern)
{
    const char *slash = std::strchr(pattern, '/');
    std::string head = slash ? std::string(pattern, static_cast<size_t>(slash - pattern)) : std::string(pattern);
    for (ObjectNode *n = first; n; n = n->next) {
        if (!MatchWildcard(n->name, head.c_str()))
            continue;
        if (slash)
            PushMatches(c, n->child, slash + 1);
        else
            VnlPushObject(c, n);
    }
}

struct ScanState {
    VnlContext *ctx;
    VnlCell xt;
};

int ScanVisit(ObjectNode *node, void *user)
{
    auto *s = static_cast<ScanState *>(user);
    VnlPushObject(s->ctx, node);
    VnlExecute(s->ctx, s->xt);
    return VnlPopInt(s->ctx) != 0;
}

// The id of a tag name: its first four characters, only those it has.
uint32_t TagIdOfName(const char *name)
{
    char id[5] = {0, 0, 0, 0, 0};
    std::memcpy(id, name, strnlen(name, 4));
    return TagId(id);
}

void PushVector(VnlContext *c, const V3 &v)
{
    VnlPushFloat(c, v.x);
    VnlPushFloat(c, v.y);
    VnlPushFloat(c, v.z);
}

}  // namespace

void VnlOGetRootWord(VnlContext *c) { VnlPushObject(c, Root()); }
void VnlOGetCurrWord(VnlContext *c) { VnlPushObject(c, Current()); }

void VnlOCurrentWord(VnlContext *c)
{
    ObjectNode *node = VnlPopObject(c);
    VnlPushObject(c, node ? ObjSetCurrent(node) : nullptr);
}

void VnlOGetParWord(VnlContext *c)
{
    ObjectNode *node = VnlPopObject(c);
    VnlPushObject(c, node ? ObjParent(Root(), node) : nullptr);
}

void VnlOGetPrevWord(VnlContext *c)
{
    ObjectNode *node = VnlPopObject(c);
    VnlPushObject(c, node ? ObjPrevious(Root(), node) : nullptr);
}

void VnlOGetNextWord(VnlContext *c)
{
    ObjectNode *node = VnlPopObject(c);
    VnlPushObject(c, node ? node->next : nullptr);
}

void VnlOGetSubWord(VnlContext *c)
{
    ObjectNode *node = VnlPopObject(c);
    VnlPushObject(c, node ? node->child : nullptr);
}

void VnlOFindWord(VnlContext *c) { VnlPushObject(c, ObjFind(VnlPopText(c))); }

void VnlOFindWildWord(VnlContext *c)
{
    std::string pattern = VnlPopText(c);
    VnlPushInt(c, 0);
    if (!Root())
        return;
    if (pattern[0] == '/' || pattern.compare(0, 2, "..") == 0) {
        std::vector<char> absolute(pattern.size() + sizeof g_vorn->currentPath + 2);
        if (!ObjAbsPath(absolute.data(), absolute.size(), pattern.c_str()))
            return;
        const char *p = absolute.data();
        PushMatches(c, Root(), *p == '/' ? p + 1 : p);
        return;
    }
    const char *p = pattern.c_str();
    while (std::strncmp(p, "./", 2) == 0)
        p += 2;
    if (Current())
        PushMatches(c, Current()->child, p);
}

void VnlOScanWord(VnlContext *c)
{
    ScanState s{c, static_cast<VnlCell>(VnlPopInt(c))};
    ObjectNode *start = VnlPopObject(c);
    VnlPushInt(c, ObjWalk(start, &ScanVisit, &s));
}

void VnlOPropWord(VnlContext *c)
{
    auto flags = static_cast<int32_t>(VnlPopInt(c));
    ObjectNode *node = VnlPopObject(c);
    ObjProps props{};
    props.flags = flags;
    if (node)
        ObjGetProps(&props, node);
    if (flags & kPropCentre)
        PushVector(c, props.centre);
    if (flags & kPropAxes) {
        PushVector(c, props.axes.x);
        PushVector(c, props.axes.y);
        PushVector(c, props.axes.z);
    }
    if (flags & kPropSize)
        VnlPushFloat(c, props.size);
    if (flags & kPropMass)
        VnlPushFloat(c, props.mass);
}

void VnlOEvalWord(VnlContext *c)
{
    V3 time = VnlPopVector(c);
    ObjectNode *node = VnlPopObject(c);
    V3 point = ZeroV3;
    if (!node || !GpEvalPathPoint(&point, node, &time))
        VnlError(c, 2156, node ? node->name : "");
    PushVector(c, point);
}

// The first vector of the tangent frame, as the frame gives it (not made
// unit length).
void VnlODerivWord(VnlContext *c)
{
    EvalRequest request{};
    request.parameter = VnlPopVector(c);
    ObjectNode *node = VnlPopObject(c);
    Axes frame = IdentityAxes;
    if (!node || !GpDerivFrame(&frame, node, &request))
        VnlError(c, 2156, node ? node->name : "");
    PushVector(c, frame.x);
}

void VnlOCreaTagWord(VnlContext *c)
{
    struct ReadList {
        TagItem *list = nullptr;
        ~ReadList() { TagListFree(list); }
    } read;
    VnlPopTags(c, &read.list);
    ObjectNode *node = VnlPopObject(c);
    if (!node) {
        VnlPushInt(c, 0);
        return;
    }
    for (TagItem *item = read.list; item;) {
        if (item->id == TAG_END)
            break;
        if (item->id == TAG_MORE) {
            item = reinterpret_cast<TagItem *>(item->value);
            continue;
        }
        if (item->id != TAG_UNUSED && !TagSetValue(&node->tags, item->id, item->value))
            VnlError(c, 2144);
        ++item;
    }
    VnlPushInt(c, reinterpret_cast<intptr_t>(&node->tags));
}

void VnlOFindTagWord(VnlContext *c)
{
    const char *name = VnlPopText(c);
    ObjectNode *node = VnlPopObject(c);
    // An empty name would find the list's end item.
    TagItem *item = node && name[0] ? TagFind(node->tags, TagIdOfName(name)) : nullptr;
    VnlPushInt(c, reinterpret_cast<intptr_t>(item));
}

void VnlOMakeNameWord(VnlContext *c)
{
    auto buffer = static_cast<VnlCell>(VnlPopInt(c));
    ObjectNode *node = VnlPopObject(c);
    std::vector<char> path(256);
    for (;;) {
        path[0] = '\0';
        if (!node || ObjPathName(path.data(), path.size(), node))
            break;
        path.resize(path.size() * 2);
    }
    // The path is cut to the room the interpreter knows the buffer has.
    VnlCopyBounded(c, buffer, path.data());
}

void VnlODeleteWord(VnlContext *c)
{
    ObjectNode *node = VnlPopObject(c);
    if (!node)
        return;
    if (node == Root()) {
        // The whole scene goes, objects beside the root included.
        ObjectNode *rest = node->next;
        node->next = nullptr;
        ObjUnlink(node);
        ObjFree(node);
        ObjFreeList(rest);
        return;
    }
    ObjUnlink(node);
    ObjFree(node);
}

void VnlMDuplicateWord(VnlContext *c)
{
    ObjectNode *node = VnlPopObject(c);
    ObjectNode *copy = node ? ObjCopyFiltered(node) : nullptr;
    if (copy) {
        ObjectNode *parent = Current() ? Current() : Root();
        if (parent)
            ObjInsert(parent, nullptr, copy);
        else
            SceneInsertNode(nullptr, nullptr, copy);
    }
    VnlPushObject(c, copy);
}

