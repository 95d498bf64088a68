// The method-tree walk: the passes of one evaluation, the sibling lists with
// the time each node passes on, the method time of a node, the dispatcher
// and the method counts behind the extra passes.
//
// While the walk runs, a chain of frames on the machine stack names the
// levels from the walk's root down to the level being walked. Once an
// applier or a VNL text has run, a node is trusted only after it has been
// found again by pointer comparison along that chain, so a node that method
// code unlinked or freed is never read.
#include "anim/gp_walk.h"

#include "anim/gp_appliers.h"
#include "anim/gp_context.h"
#include "anim/gp_helpers.h"
#include "core/engine_globals.h"
#include "model/object_tree.h"

#include <algorithm>
#include <cstring>

namespace {

struct WalkFrame {
    const WalkFrame *up;
    ObjectNode *level;
    bool sceneRoot;  // bottom frame only: the level was the scene root
};

const WalkFrame *s_top;
uint32_t s_changes;

bool ChildOf(const ObjectNode *parent, const ObjectNode *node)
{
    for (const ObjectNode *n = parent->child; n; n = n->next)
        if (n == node)
            return true;
    return false;
}

// The frame's level is still where the walk found it.
bool Linked(const WalkFrame *frame)
{
    if (!frame->up)
        return !frame->sceneRoot || (g_vorn && g_vorn->sceneRoot == frame->level);
    return Linked(frame->up) && ChildOf(frame->up->level, frame->level);
}

const WalkFrame *FrameOf(const ObjectNode *level)
{
    for (const WalkFrame *f = s_top; f; f = f->up)
        if (f->level == level)
            return f;
    return nullptr;
}

// A level outside any walk (an applier called on its own) is taken as it is.
bool LevelLinked(const ObjectNode *level)
{
    const WalkFrame *frame = FrameOf(level);
    return !frame || Linked(frame);
}

// Makes `level` the innermost frame unless it already is.
class FrameScope {
public:
    explicit FrameScope(ObjectNode *level)
    {
        if (s_top && s_top->level == level)
            return;
        frame_ = {s_top, level, !s_top && g_vorn && g_vorn->sceneRoot == level};
        s_top = &frame_;
        pushed_ = true;
    }
    ~FrameScope()
    {
        if (pushed_)
            s_top = frame_.up;
    }
    FrameScope(const FrameScope &) = delete;
    FrameScope &operator=(const FrameScope &) = delete;
    const WalkFrame *Frame() const { return pushed_ ? &frame_ : s_top; }

private:
    WalkFrame frame_{};
    bool pushed_ = false;
};

// An evaluation starts a chain of its own, also when method code of an outer
// walk started it.
class WalkScope {
public:
    explicit WalkScope(ObjectNode *root) : saved_(s_top)
    {
        frame_ = {nullptr, root, g_vorn && g_vorn->sceneRoot == root};
        s_top = &frame_;
    }
    ~WalkScope() { s_top = saved_; }
    WalkScope(const WalkScope &) = delete;
    WalkScope &operator=(const WalkScope &) = delete;
    const WalkFrame *Frame() const { return &frame_; }

private:
    const WalkFrame *saved_;
    WalkFrame frame_{};
};

V3 *VectorOf(TagItem *item) { return item ? reinterpret_cast<V3 *>(item->value) : nullptr; }

template <typename Match>
int CountBelow(ObjectNode *node, int count, Match match)
{
    for (ObjectNode *child = node ? node->child : nullptr; child; child = child->next) {
        count = CountBelow(child, count, match);
        if (match(child->tool))
            ++count;
    }
    return count;
}

}  // namespace

void GpNoteTreeChange() { ++s_changes; }
uint32_t GpTreeChanges() { return s_changes; }

int GpEvaluateTree(ObjectNode *root, ObjectNode *first, const V3 *time)
{
    if (!root || !root->child || root->type > 3)
        return 1;
    WalkScope scope(root);
    GpContext *gp = GpCurrent();
    if (gp)
        gp->flags &= ~(GP_SKELETON_PASS | GP_KEYFRAME_PASS | GP_SHRINKMAP_PASS);
    uint32_t changes = s_changes;
    if (!GpApplyTree(root, first, time))
        return 0;
    if (!gp)
        return 1;
    if (changes != s_changes && !Linked(scope.Frame()))
        return 0;
    int passes = 0;
    if (gp->flags & GP_SKELETON_PASS)
        passes = std::max(passes, GpCountMethods(root, 0));
    if (gp->flags & GP_KEYFRAME_PASS)
        passes = std::max(passes, GpCountKeyframeMethods(root, 0));
    if (gp->flags & GP_SHRINKMAP_PASS)
        passes = std::max(passes, GpCountShrinkMapMethods(root, 0));
    for (int i = 0; i < passes; ++i) {
        if (changes != s_changes) {
            // The first node may be gone; the root itself must still be there.
            if (!Linked(scope.Frame()))
                return 0;
            first = root->child;
        }
        if (!GpApplyTree(root, first, time))
            return 0;
    }
    return 1;
}

int GpApplyTree(ObjectNode *level, ObjectNode *first, const V3 *time)
{
    if (!level)
        return 1;
    FrameScope scope(level);
    V3 passed = *time;
    ObjectNode *previous = nullptr;
    ObjectNode *node = first;
    while (node) {
        uint32_t changes = s_changes;
        if (!GpApplyNode(level, node, &passed))
            return 0;
        bool changed = changes != s_changes;
        if (changed && !Linked(scope.Frame()))
            return 1;  // the level itself has left the tree
        bool present = !changed || ChildOf(level, node);
        // "IINH" 0 gives the siblings after the node the level's own time
        // again; while the time passed on is still that one, bit for bit,
        // there is nothing to undo and the tag need not be looked for.
        int32_t inherit = 1;
        if (present && std::memcmp(&passed, time, sizeof passed) != 0)
            TagGet(node->tags, kTagIinh, &inherit, 0);
        if (inherit == 0)
            passed = *time;
        if (present) {
            previous = node;
            node = node->next;
        } else if (!previous) {
            node = level->child;  // nothing before it was walked yet
        } else if (ChildOf(level, previous)) {
            node = previous->next;
        } else {
            node = nullptr;  // no node left to go on from
        }
    }
    return 1;
}

int GpApplyNode(ObjectNode *level, ObjectNode *node, V3 *time)
{
    int id = node->tool;
    if (id != 0) {
        V3 prev, local;
        if (!GpMethodTime(level, node, &prev, time, &local))
            return 0;
        uint32_t changes = s_changes;
        // TRANSFORM remaps the time the node's children and later siblings see.
        if (!GpApplyMethod(level, node, &prev, id == 10 ? time : &local, id))
            return 0;
        if (changes != s_changes && !(LevelLinked(level) && ChildOf(level, node)))
            return 1;
    }
    if (node->child)
        return GpApplyTree(node, node->child, time);
    return 1;
}

int GpMethodTime(ObjectNode *level, ObjectNode *node, V3 *prev, V3 *b, V3 *c)
{
    (void)level;
    V3 start{0.0, 0.0, 0.0}, end{1.0, 1.0, 1.0}, phase{0.0, 0.0, 0.0}, frequency{1.0, 1.0, 1.0};
    TagGet(node->tags, kTagVtis, &start, kTagVtie, &end, kTagVphs, &phase, kTagVfrq, &frequency, 0);
    if (V3 *incoming = VectorOf(TagFind(node->tags, kTagVtip)))
        *incoming = *b;
    int32_t compress = 0;
    TagGet(node->tags, kTagItrf, &compress, 0);
    GpWindowTime(b, c, &start, &end, &phase, &frequency, compress);
    if (V3 *last = VectorOf(TagFind(node->tags, kTagVtim))) {
        *prev = *last;
        *last = *c;
        return 1;
    }
    *prev = *b;
    return TagListAdd(&node->tags, kTagVtim, c, 0);
}

int GpApplyMethod(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c, int id)
{
    if (GpContext *gp = GpCurrent()) {
        if (id == 8)
            gp->flags |= GP_KEYFRAME_PASS;
        else if (id == 14 || id == 15)
            gp->flags |= GP_SKELETON_PASS;
        else if (id == 27)
            gp->flags |= GP_SHRINKMAP_PASS;
    }
    if (id == 0)
        return 1;
    GpNoteTreeChange();
    if (id > 0 && id < kGpBuiltinMethods)
        return GpBuiltinApplier(id)(level, node, prev, c);
    return GpApplyVnlDefined(level, node, prev, c);
}

int GpCountMethods(ObjectNode *node, int count)
{
    return CountBelow(node, count, [](int id) { return id == 14 || id == 15; });
}

int GpCountKeyframeMethods(ObjectNode *node, int count)
{
    return CountBelow(node, count, [](int id) { return id == 8; });
}

int GpCountShrinkMapMethods(ObjectNode *node, int count)
{
    return CountBelow(node, count, [](int id) { return id == 27; });
}

void GpStartObjects(GpObjectCursor *cursor, ObjectNode *level, ObjectNode *method)
{
    *cursor = {level, method, nullptr, nullptr, s_changes};
}

ObjectNode *GpNextObject(GpObjectCursor *cursor)
{
    if (!cursor->level)
        return nullptr;
    ObjectNode *from = cursor->sibling;  // go on after it; null: from the first child
    if (cursor->changes != s_changes) {
        cursor->changes = s_changes;
        bool gone = !LevelLinked(cursor->level) || (cursor->method && !ChildOf(cursor->level, cursor->method));
        if (!gone && from && !ChildOf(cursor->level, from)) {
            if (!cursor->previous)
                from = nullptr;
            else if (ChildOf(cursor->level, cursor->previous))
                from = cursor->previous;
            else
                gone = true;
        }
        if (gone) {
            cursor->level = nullptr;
            return nullptr;
        }
    }
    for (ObjectNode *n = from ? from->next : cursor->level->child; n; n = n->next) {
        if (n->tool != 0)
            continue;
        if (ObjectNode *object = GpResolveLink(n)) {
            cursor->previous = from;
            cursor->sibling = n;
            return object;
        }
    }
    cursor->level = nullptr;
    return nullptr;
}

int GpStillInTree(ObjectNode *object)
{
    const WalkFrame *bottom = s_top;
    if (!bottom)
        return 1;
    while (bottom->up)
        bottom = bottom->up;
    if (!Linked(bottom))
        return 0;
    return object == bottom->level || ObjIsInside(bottom->level->child, object);
}
