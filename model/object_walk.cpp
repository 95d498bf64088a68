// Walks and searches over the object tree: the post-order walk with an
// early stop, and the pre-order searches by flag, type and string tag.
#include "model/object_tags.h"
#include "model/object_tree.h"

#include "core/tag_list.h"

#include <cstring>

namespace {

// Pre-order over the node's subtree (the node itself first, its siblings
// not searched).
template <class Match>
ObjectNode *FindInSubtree(ObjectNode *node, const Match &match)
{
    if (!node)
        return nullptr;
    if (match(node))
        return node;
    for (ObjectNode *c = node->child; c; c = c->next)
        if (ObjectNode *found = FindInSubtree(c, match))
            return found;
    return nullptr;
}

// Pre-order over a whole sibling list.
template <class Match>
ObjectNode *FindInList(ObjectNode *first, const Match &match)
{
    for (ObjectNode *n = first; n; n = n->next)
        if (ObjectNode *found = FindInSubtree(n, match))
            return found;
    return nullptr;
}

ObjectNode *FindByText(ObjectNode *node, uint32_t id, const char *text)
{
    if (!text)
        return nullptr;
    return FindInSubtree(node, [&](ObjectNode *n) {
        const char *t = ObjTagText(n, id);
        return t && std::strcmp(t, text) == 0;
    });
}

}  // namespace

const char *ObjTagText(const ObjectNode *node, uint32_t id)
{
    if (!node || !node->tags)
        return nullptr;
    TagItem *item = TagFind(node->tags, id);
    return item ? reinterpret_cast<const char *>(item->value) : nullptr;
}

int ObjWalk(ObjectNode *node, ObjVisitFn fn, void *user)
{
    if (!node)
        return 1;
    if (!ObjWalkList(node->child, fn, user))
        return 0;
    return fn(node, user) ? 1 : 0;
}

int ObjWalkList(ObjectNode *first, ObjVisitFn fn, void *user)
{
    while (first) {
        ObjectNode *next = first->next;  // the visit may unlink the node
        if (!ObjWalk(first, fn, user))
            return 0;
        first = next;
    }
    return 1;
}

ObjectNode *ObjFindFlag(ObjectNode *node, uint32_t mask)
{
    return FindInSubtree(node, [&](ObjectNode *n) { return (n->flag & mask) != 0; });
}

ObjectNode *ObjFindType(ObjectNode *first, uint16_t type)
{
    return FindInList(first, [&](ObjectNode *n) { return n->type == type; });
}

ObjectNode *ObjFindPrimitive(ObjectNode *first, uint16_t type)
{
    return FindInList(first, [&](ObjectNode *n) { return !ObjIsLevel(n) && (type == 0 || n->type == type); });
}

ObjectNode *ObjFindByMaterial(ObjectNode *node, const char *name)
{
    return FindByText(node, kTagSmat, name);
}

ObjectNode *ObjFindBySSID(ObjectNode *node, const char *text)
{
    return FindByText(node, kTagSsid, text);
}

ObjectNode *ObjFindSide(ObjectNode *node, const char *text)
{
    return FindByText(node, kTagSide, text);
}
