// References between objects: a link or point group stands for the nearest
// object of another type with the same "SIDE", or else for the object its
// "SOBJ" path names.
#include "model/description.h"
#include "model/object_tags.h"
#include "model/object_tree.h"

#include "core/engine_globals.h"

#include <cstring>

namespace {

// Tests the children of `list` in order, each then descended, passing over
// the subtree of `skip` (already searched from below).
ObjectNode *SearchSide(ObjectNode *list, ObjectNode *self, const char *side, ObjectNode *skip)
{
    for (ObjectNode *c = list; c; c = c->next) {
        if (c != self && c->type != self->type) {
            const char *text = ObjTagText(c, kTagSide);
            if (text && std::strcmp(text, side) == 0)
                return c;
        }
        if (c != skip)
            if (ObjectNode *found = SearchSide(c->child, self, side, nullptr))
                return found;
    }
    return nullptr;
}

}  // namespace

ObjectNode *ObjFindRef(ObjectNode *node)
{
    if (!node || !g_vorn || !g_vorn->sceneRoot)
        return nullptr;
    ObjectNode *root = g_vorn->sceneRoot;
    if (const char *side = ObjTagText(node, kTagSide)) {
        ObjectNode *skip = nullptr;
        for (ObjectNode *anc = ObjParent(root, node); anc; anc = ObjParent(root, anc)) {
            if (ObjectNode *found = SearchSide(anc->child, node, side, skip))
                return found;
            skip = anc;
        }
    }
    if (const char *sobj = ObjTagText(node, kTagSobj)) {
        ObjectNode *parent = ObjParent(root, node);
        if (ObjectNode *found = ObjFindRelative(root, parent ? parent->child : node, sobj))
            return found;
    }
    return nullptr;
}

int GroupBindTarget(ObjectNode *node)
{
    if (!node || node->type != TypeId(ObjectType::Group) || !node->prim || !node->prim->dsc)
        return 0;
    auto *group = static_cast<GroupDsc *>(node->prim->dsc);
    group->target = ObjFindRef(node);
    return group->target ? 1 : 0;
}
