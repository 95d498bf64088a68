// Building and merging the motion-blur scene copy.
//
// The merge pairs the copy with the live tree node by node. When the live
// tree no longer has the shape of the copy (method code made or removed
// objects after the first sub-frame time), a live node is merged only into
// a copy node of its own kind and the copy is never read past its end;
// objects that have no place in the copy are left out of it.
#include "anim/gp_motion.h"

#include "anim/gp_context.h"
#include "model/object_tree.h"

#include <cstring>

namespace {

bool Skipped(const ObjectNode *node)
{
    return node->type == TypeId(ObjectType::Group) || node->type == TypeId(ObjectType::Link);
}

bool HasCopiedChild(const ObjectNode *node)
{
    for (const ObjectNode *c = node->child; c; c = c->next)
        if (!Skipped(c))
            return true;
    return false;
}

ObjectNode *Placeholder()
{
    ObjectNode *node = ObjNew(TypeId(ObjectType::UnionLevel), nullptr);
    if (!node)
        return nullptr;
    std::memset(node->name, 0, sizeof node->name);
    std::memcpy(node->name, "Motion", 6);
    node->flag = OF_MOTION_BLUR;
    return node;
}

bool IsPlaceholder(const ObjectNode *node) { return (node->flag & OF_MOTION_BLUR) != 0; }

}  // namespace

ObjectNode *MotionCopy(ObjectNode *node)
{
    if (!node)
        return nullptr;
    if (node->flag & OF_MOTION_BLUR)
        return Placeholder();
    // The node alone with its primitive, description and tags, every field
    // kept; its children follow by the rules of the motion copy.
    ObjectNode *children = node->child;
    node->child = nullptr;
    ObjectNode *copy = ObjDuplicate(node);
    node->child = children;
    if (!copy)
        return nullptr;
    if (HasCopiedChild(node)) {
        copy->child = MotionCopyList(children);
        if (!copy->child) {
            ObjFree(copy);
            return nullptr;
        }
    }
    return copy;
}

ObjectNode *MotionCopyList(ObjectNode *first)
{
    ObjectNode *head = nullptr;
    ObjectNode **link = &head;
    for (ObjectNode *n = first; n; n = n->next) {
        if (Skipped(n))
            continue;
        ObjectNode *copy = MotionCopy(n);
        if (!copy) {
            ObjFreeList(head);
            return nullptr;
        }
        *link = copy;
        link = &copy->next;
    }
    return head;
}

int MotionMerge(ObjectNode *copy, ObjectNode *live)
{
    if (live->flag & OF_MOTION_BLUR) {
        if (!IsPlaceholder(copy))
            return 1;  // no placeholder here: the tree has changed shape
        ObjectNode *now = ObjDuplicate(live);
        if (!now)
            return 0;
        now->flag &= ~OF_MOTION_BLUR;
        ObjInsert(copy, nullptr, now);
        return 1;
    }
    if (IsPlaceholder(copy) || copy->type != live->type)
        return 1;
    if (live->child)
        return MotionMergeList(copy->child, live->child);
    return 1;
}

int MotionMergeList(ObjectNode *copy, ObjectNode *live)
{
    for (; live; live = live->next) {
        if (Skipped(live))
            continue;
        if (!copy)
            return 1;
        if (!MotionMerge(copy, live))
            return 0;
        copy = copy->next;
    }
    return 1;
}

void MotionFree(ObjectNode *copy) { ObjFree(copy); }

void MotionFreeCopy()
{
    if (GpContext *gp = GpCurrent()) {
        MotionFree(gp->motionCopy);
        gp->motionCopy = nullptr;
    }
}
