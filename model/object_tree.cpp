// Object tree: node creation and release, the three deep copies, and the
// linking operations. Nodes own their PrimRecord (and through it the
// description), their tag list and their child lists, never their siblings.
#include "model/object_tree.h"

#include "core/checked_alloc.h"
#include "core/engine_globals.h"
#include "core/tag_list.h"
#include "model/description.h"
#include "model/obj_template.h"
#include "model/class_system.h"
#include "model/project_read.h"

#include "platform/vorn/vorn.h"

#include <cstring>

namespace {

// Builds, copies, relinks and frees nodes joined by `child` and `next` pointers. There is no
// parent pointer, so ObjParent and ObjPrevious search down from a given list, and ObjUnlink relies
// on both. The three public copies share CopyNode and differ by mode, and a copy that fails
// halfway is released through ObjFree. Unlinking also keeps the current object and its path text
// in `g_vorn` in step with the tree.
constexpr const char *kModule = "res\\objects";

enum class CopyMode { Plain, Duplicate, Filtered };

void FreePrim(ObjectNode *node)
{
    if (!node->prim)
        return;
    // The description hangs from the PrimRecord, so it must go before the record does.
    FreeDescription(node);
    VnFree(kModule, __LINE__, node->prim, sizeof(PrimRecord));
    node->prim = nullptr;
}

ObjectNode *CopyNode(ObjectNode *src, CopyMode mode);

// Copies the child list of `src` behind `copy`; false when a copy failed
// (the children made so far are then linked to `copy` and go with it).
bool CopyChildren(ObjectNode *copy, ObjectNode *src, CopyMode mode)
{
    ObjectNode **link = &copy->child;
    for (ObjectNode *c = src->child; c; c = c->next) {
        // Leaves out the group together with its subtree. The test is made on children, so a group
        // passed as the top node is still copied.
        if (mode == CopyMode::Filtered && c->type == TypeId(ObjectType::Group))
            continue;
        ObjectNode *cc = CopyNode(c, mode);
        if (!cc)
            return false;
        // Set here, after CopyNode has cleared the same flag in this mode. A link that is itself
        // the top of the copy therefore does not get the mark.
        if (mode == CopyMode::Filtered && c->type == TypeId(ObjectType::Link))
            cc->flag |= OF_NO_MODIFY;
        *link = cc;
        // Each child is linked as soon as it is made, which keeps the source order and lets
        // ObjFree reach the finished ones after a failure.
        link = &cc->next;
    }
    return true;
}

ObjectNode *CopyNode(ObjectNode *src, CopyMode mode)
{
    auto *copy = static_cast<ObjectNode *>(CheckedAlloc(kModule, __LINE__, sizeof(ObjectNode), 0));
    if (!copy)
        return nullptr;
    *copy = *src;
    // The assignment above also copied the source's pointers. They are cleared before anything can
    // fail, or ObjFree on the copy would release blocks the source owns.
    copy->next = nullptr;
    copy->child = nullptr;
    copy->prim = nullptr;
    copy->tags = nullptr;
    if (mode == CopyMode::Plain)
        copy->flag &= ~OF_TRANSIENT;
    else if (mode == CopyMode::Filtered)
        copy->flag &= ~(OF_PROTECTED | OF_NO_MODIFY);

    bool ok = true;
    if (src->prim) {
        copy->prim = static_cast<PrimRecord *>(CheckedAlloc(kModule, __LINE__, sizeof(PrimRecord), 0));
        if (copy->prim) {
            *copy->prim = *src->prim;
            // Same reason as for the node: until the duplicate exists, the record must not point
            // at the source's description.
            copy->prim->dsc = nullptr;
            if (src->prim->dsc) {
                copy->prim->dsc = DuplicateDescription(src);
                ok = copy->prim->dsc != nullptr;
            }
        } else {
            ok = false;
        }
    }
    ok = ok && CopyChildren(copy, src, mode);
    // An empty tag list is not cloned; the copy then has null `tags`, and this does not count as a
    // failure.
    if (ok && src->tags && TagListCount(src->tags) > 0) {
        copy->tags = TagListClone(src->tags);
        ok = copy->tags != nullptr;
    }
    if (!ok) {
        ObjFree(copy);
        return nullptr;
    }
    return copy;
}

// Pairs the two trees by position, not by name. A pair of different types keeps its geometry but
// its children are still visited, and the walk ends with the shorter list: with three children in
// `dst` and two in `src`, the third is left as it is.
void CopyGeometryPair(ObjectNode *dst, ObjectNode *src)
{
    if (dst->type == src->type && dst->prim && src->prim && dst->prim->dsc && src->prim->dsc)
        CopyDescription(dst, src);
    for (ObjectNode *d = dst->child, *s = src->child; d && s; d = d->next, s = s->next)
        CopyGeometryPair(d, s);
}

// Keeps the current path text with the current object.
void SetCurrentPathOf(ObjectNode *node)
{
    // ObjPathName appends to the text it finds, so the old path has to be emptied first.
    g_vorn->currentPath[0] = '\0';
    if (node)
        ObjPathName(g_vorn->currentPath, sizeof g_vorn->currentPath, node);
}

// The current object is the node being unlinked or below it.
bool CurrentMovesWith(ObjectNode *node)
{
    ObjectNode *current = g_vorn->currentObject;
    // The search starts at the node's children; starting at the node would also take in its later
    // siblings, which stay in the tree.
    return current && (current == node || ObjIsInside(node->child, current));
}

void MoveCurrentToRoot()
{
    g_vorn->currentObject = g_vorn->sceneRoot;
    SetCurrentPathOf(g_vorn->sceneRoot);
}

}  // namespace

ObjectNode *ObjNew(uint16_t type, ObjTemplate *templ)
{
    auto *node = static_cast<ObjectNode *>(CheckedAlloc(kModule, __LINE__, sizeof(ObjectNode), 1));
    if (!node)
        return nullptr;
    node->type = type;
    if (templ) {
        // The node is cleared, so the name stays zero-padded and terminated.
        std::memcpy(node->name, templ->name, strnlen(templ->name, sizeof node->name - 1));
        node->flag = templ->flags;
        node->tool = static_cast<int16_t>(templ->tool);
        node->tags = templ->tags;
        // The list now belongs to the node; clearing the template's pointer keeps it from having
        // two owners.
        templ->tags = nullptr;
    } else {
        std::strcpy(node->name, "root");
    }
    return node;
}

void ObjFree(ObjectNode *node)
{
    if (!node)
        return;
    FreePrim(node);
    if (node->tags) {
        TagListFree(node->tags);
        node->tags = nullptr;
    }
    // Recursion goes down the levels, while siblings are handled by the loop in ObjFreeList.
    ObjFreeList(node->child);
    node->child = nullptr;
    VnFree(kModule, __LINE__, node, sizeof(ObjectNode));
}

void ObjFreeList(ObjectNode *first)
{
    while (first) {
        // Must be read before ObjFree releases the node that holds it.
        ObjectNode *next = first->next;
        ObjFree(first);
        first = next;
    }
}

ObjectNode *ObjCopy(ObjectNode *node)
{
    return node ? CopyNode(node, CopyMode::Plain) : nullptr;
}

ObjectNode *ObjDuplicate(ObjectNode *node)
{
    return node ? CopyNode(node, CopyMode::Duplicate) : nullptr;
}

ObjectNode *ObjCopyFiltered(ObjectNode *node)
{
    return node ? CopyNode(node, CopyMode::Filtered) : nullptr;
}

void ObjCopyGeometry(ObjectNode *dst, ObjectNode *src)
{
    if (dst && src)
        CopyGeometryPair(dst, src);
}

// The node must already be out of its old list, because its `next` is overwritten here. `link`
// points at the pointer to change, so the front of the list needs no case of its own.
void ObjInsert(ObjectNode *parent, ObjectNode *before, ObjectNode *node)
{
    if (!parent || !node)
        return;
    ObjectNode **link = &parent->child;
    while (*link && *link != before)
        link = &(*link)->next;
    // `before` null or not a child: *link is the end of the list.
    node->next = *link;
    *link = node;
}

ObjectNode *ObjUnlink(ObjectNode *node)
{
    if (!node || !g_vorn)
        return nullptr;
    ObjectNode *root = g_vorn->sceneRoot;
    // Unlinking the root leaves no scene: the root, the current object and the path text are all
    // emptied. The node itself is not freed.
    if (node == root) {
        g_vorn->sceneRoot = nullptr;
        g_vorn->currentObject = nullptr;
        SetCurrentPathOf(nullptr);
        return nullptr;
    }
    bool movesCurrent = CurrentMovesWith(node);
    ObjectNode *parent = ObjParent(root, node);
    ObjectNode *previous = ObjPrevious(root, node);
    // A node standing beside the root has a previous sibling but no parent, so the two are tested
    // separately; such a node is taken out and null is returned.
    if (previous)
        previous->next = node->next;
    else if (parent && parent->child == node)
        parent->child = node->next;
    node->next = nullptr;
    // Done after the links are changed, so the new path text is made from the tree without the
    // node.
    if (movesCurrent)
        MoveCurrentToRoot();
    return parent;
}

void ObjInsertAfter(ObjectNode *parent, ObjectNode *previous, ObjectNode *node)
{
    if (!parent || !node)
        return;
    // `previous` is taken on trust: it is not checked to be a child of `parent`.
    ObjectNode **link = previous ? &previous->next : &parent->child;
    node->next = *link;
    *link = node;
}

void ObjUnlinkChild(ObjectNode *parent, ObjectNode *previous, ObjectNode *node)
{
    if (!parent || !node || !g_vorn)
        return;
    bool movesCurrent = CurrentMovesWith(node);
    (previous ? previous->next : parent->child) = node->next;
    node->next = nullptr;
    if (movesCurrent)
        MoveCurrentToRoot();
}

ObjectNode *ObjParent(ObjectNode *root, ObjectNode *node)
{
    // The nodes of the starting list are tried as parents, not as matches, which is why one of
    // them gives null. Each node's own children are compared before the search goes deeper.
    for (ObjectNode *n = root; n && node; n = n->next) {
        for (ObjectNode *c = n->child; c; c = c->next)
            if (c == node)
                return n;
        if (ObjectNode *found = ObjParent(n->child, node))
            return found;
    }
    return nullptr;
}

ObjectNode *ObjPrevious(ObjectNode *root, ObjectNode *node)
{
    for (ObjectNode *n = root; n && node; n = n->next) {
        if (n->next == node)
            return n;
        if (ObjectNode *found = ObjPrevious(n->child, node))
            return found;
    }
    return nullptr;
}

int ObjIsInside(ObjectNode *first, ObjectNode *node)
{
    for (ObjectNode *n = first; n && node; n = n->next)
        if (n == node || ObjIsInside(n->child, node))
            return 1;
    return 0;
}

ObjectNode *ObjAncestor(ObjectNode *node, int n)
{
    if (!g_vorn || !g_vorn->sceneRoot || !ObjIsInside(g_vorn->sceneRoot, node))
        return nullptr;
    // With `n` of 0 or less the node itself comes back. For a grandchild of the root, 2 gives the
    // root, and 5 gives the root as well.
    for (; n > 0; --n) {
        ObjectNode *parent = ObjParent(g_vorn->sceneRoot, node);
        if (!parent)
            break;
        node = parent;
    }
    return node;
}

int ObjIsLive(const ObjectNode *node)
{
    // The order of the tests matters: small numbers are turned away first, then the block size is
    // asked for, and `type` is read only when the block can hold a node.
    if (reinterpret_cast<uintptr_t>(node) < 65536 || VnBlockSize(node) < sizeof(ObjectNode))
        return 0;
    const uint16_t type = node->type;
    const auto t = static_cast<ObjectType>(type);
    return type <= TypeId(ObjectType::Level3) || (t >= ObjectType::Rectangle && t <= ObjectType::Triset) ||
           (t >= ObjectType::Skeleton && t <= ObjectType::Attribute) || ClassDerivesFrom(type, CLASS_OBJECT);
}
