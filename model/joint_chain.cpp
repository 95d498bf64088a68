// Building, writing back, freeing, searching and binding joint chains:
// lines and point groups form chains of their own points, a render copy's
// link the chain of its target, and any other object the chain its class
// answers to message 140 (skeletons and plug-in classes).
#include "model/joint_chain.h"

#include "core/checked_alloc.h"
#include "core/vector_ops.h"
#include "model/description.h"
#include "model/message_id.h"
#include "model/mod_parts.h"
#include "model/object_node.h"
#include "model/object_tree.h"
#include "model/skeleton_class.h"

#include <cstring>

namespace {

// Turns objects into chains of joints, hangs them in a tree that follows the object hierarchy, and
// carries joint positions back into the objects. The tree starts at a root prepared by
// JointChainInitRoot, which has no object and is therefore passed over by binding, nearest search
// and write-back. Chains are added below it, then bound to the joints of their parents, and
// finally freed with or without writing back. Builders return 0 only for a failure; an object that
// forms no chain gives 1 and a null chain.
constexpr const char *kModule = "res\\skeleton";
constexpr uint32_t kLinkCopy = 0x2000;  // the link copies of a render copy

// The point array of a mesh, triset or line; false for other objects.
bool PointsOf(ObjectNode *o, V3 **points, int *count)
{
    size_t n = 0;
    *points = o ? mod_parts::PointArray(o, &n) : nullptr;
    *count = static_cast<int>(n);
    return *points != nullptr;
}

// New joints are free with full ranges, but for the last, whose ranges stay 0.
void DefaultRanges(Joint *joints, int count)
{
    for (int i = 0; i + 1 < count; ++i) {
        joints[i].aMax = kFullTurn;
        joints[i].bMax = kFullTurn;
        joints[i].cMax = kFullTurn;
    }
}

// Makes a chain with count joints, tied to its object but not yet to a parent. The caller fills in
// positions and lengths; null means that nothing is left allocated.
JointChain *ChainOfPoints(ObjectNode *object, int count)
{
    JointChain *chain = JointChainNew();
    Joint *joints = chain ? SkeletonNewJoints(count) : nullptr;
    if (!joints) {
        if (chain)
            VnFree(kModule, __LINE__, chain, sizeof *chain);
        return nullptr;
    }
    DefaultRanges(joints, count);
    chain->joints = joints;
    chain->count = static_cast<uint16_t>(count);
    chain->last = count - 1;
    chain->object = object;
    return chain;
}

// 1 with *out null when the line forms no chain; 0 when memory fails.
int LineChain(ObjectNode *line, JointChain **out)
{
    V3 *p;
    int n;
    if (!PointsOf(line, &p, &n) || n < 2)
        return 1;
    JointChain *chain = ChainOfPoints(line, n);
    if (!chain)
        return 0;
    // The axis is the normal of the plane through the first three points, shared by all joints but
    // the last. It stays zero for two points or when the three are collinear.
    V3 axis = ZeroV3;
    if (n >= 3) {
        V3 e1, e2;
        VecSub(&e1, &p[0], &p[1]);
        VecSub(&e2, &p[0], &p[2]);
        VecCross(&axis, &e1, &e2);
        VecNormalizeKeepZero(&axis);
    }
    for (int i = 0; i < n; ++i) {
        Joint &j = chain->joints[i];
        j.pos = p[i];
        // A length reaches to the next joint, so the last joint has none: n points give n - 1
        // lengths.
        if (i + 1 < n) {
            j.length = PointDistance(&p[i], &p[i + 1]);
            j.axis = axis;
        }
    }
    *out = chain;
    return 1;
}

// The selected points of a point group form a chain when there are at
// least two and every index lies inside the target's points.
int GroupChain(ObjectNode *group, JointChain **out)
{
    auto *g = group->prim ? static_cast<GroupDsc *>(group->prim->dsc) : nullptr;
    V3 *p;
    int n;
    if (!g || g->count < 2 || !g->index || !PointsOf(ObjFindRef(group), &p, &n))
        return 1;
    // All indices are checked before anything is allocated, so a bad one just means no chain and
    // needs no cleanup.
    for (int i = 0; i < g->count; ++i)
        if (g->index[i] < 0 || g->index[i] >= n)
            return 1;
    JointChain *chain = ChainOfPoints(group, g->count);
    if (!chain)
        return 0;
    for (int i = 0; i < g->count; ++i) {
        Joint &j = chain->joints[i];
        j.pos = p[g->index[i]];
        if (i + 1 < g->count)
            j.length = PointDistance(&j.pos, &p[g->index[i + 1]]);
    }
    *out = chain;
    return 1;
}

int ClassChain(ObjectNode *object, JointChain **out)
{
    if (!VnFindClass(object->type))
        return 1;
    JointChainRequest request{};
    auto *chain = reinterpret_cast<JointChain *>(VnSendMsg(object, MSG_BUILD_CHAIN, reinterpret_cast<intptr_t>(&request)));
    // A null reply alone is no failure, as the class may have no chain to give; only the error
    // field tells the two apart.
    if (request.error)
        return 0;
    *out = chain;
    return 1;
}

// Frees the joints and the chain but not its sub-chains, which must be gone already, and does not
// unlink it from its parent.
void FreeChain(JointChain *chain)
{
    SkeletonFreeJoints(chain->joints, chain->count);
    VnFree(kModule, __LINE__, chain, sizeof *chain);
}

template <class F>
void ForEachSub(JointChain *chain, F &&f)
{
    // The walk ends at the list's closing node, whose succ is null. The cast back to JointChain
    // relies on node being its first member.
    for (VnNode *n = chain->subChains.head; n && n->succ;) {
        // The successor is read before the call, because f may unlink and free the current chain.
        VnNode *next = n->succ;
        f(reinterpret_cast<JointChain *>(n));
        n = next;
    }
}

// Frees the chains below `tree`, each after its own sub-chains, writing
// them back first when asked.
void FreeBelow(JointChain *tree, bool writeBack)
{
    ForEachSub(tree, [&](JointChain *s) {
        FreeBelow(s, writeBack);
        if (writeBack)
            SkeletonWriteBack(s);
        // Unlinking comes before freeing, so the parent's list never holds a freed chain. The
        // tree's own chain is left to the caller.
        VnRemove(&s->node);
        FreeChain(s);
    });
}

void BindOne(JointChain *chain)
{
    JointChain *parent = chain->parent;
    // Chains directly below the root end here, since the root has no object to attach to. The
    // count is tested because joint 0 is read below.
    if (!chain->object || !parent || !parent->object || chain->count < 1)
        return;
    int32_t attach = -1;
    V3 offset{};
    const bool found = TagGet(chain->object->tags, kTagAttachIndex, &attach, kTagAttachOffset, &offset, 0) != 0;
    // An index outside the parent's joints is as good as none.
    if (found && attach >= 0 && attach < parent->count) {
        chain->attach = attach;
        chain->offset = offset;
        return;
    }
    // Without a usable stored attachment the parent joint nearest to the chain's first joint is
    // taken. It is stored in the object's tags, so a later binding finds the same joint even if
    // positions have changed.
    JointNearest(parent, &chain->joints[0].pos, &chain->attach, &chain->offset);
    TagSetMany(&chain->object->tags, kTagAttachIndex, chain->attach, kTagAttachOffset, &chain->offset, 0);
}

}  // namespace

JointChain *JointChainNew()
{
    auto *chain = static_cast<JointChain *>(CheckedAlloc(kModule, __LINE__, sizeof(JointChain), 1));
    if (chain)
        VnNewList(&chain->subChains);
    return chain;
}

// Prepares a root in storage the caller owns. Clearing it leaves object and parent null, and the
// list must be set up after the clearing, not before.
void JointChainInitRoot(JointChain *root)
{
    std::memset(static_cast<void *>(root), 0, sizeof *root);
    VnNewList(&root->subChains);
}

int SkeletonBuildChain(ObjectNode *object, JointChain **out)
{
    *out = nullptr;
    if (!object)
        return 1;
    switch (TypeOf(object)) {
    case ObjectType::Line: return LineChain(object, out);
    case ObjectType::Group: return GroupChain(object, out);
    case ObjectType::Link: {
        ObjectNode *target = (object->flag & kLinkCopy) ? ObjFindRef(object) : nullptr;
        // A link to another link is refused, so the call below goes just one level deep. For a
        // line or group target the chain's object is the target, and write-back changes the
        // target's points.
        if (!target || TypeOf(target) == ObjectType::Link)
            return 1;
        return SkeletonBuildChain(target, out);
    }
    default: return ClassChain(object, out);
    }
}

int SkeletonAddChain(ObjectNode *object, JointChain *parent)
{
    JointChain *chain;
    if (!SkeletonBuildChain(object, &chain))
        return 0;
    // An object without a chain ends the descent: its children are not visited, even if they could
    // form chains.
    if (!chain)
        return 1;
    // The chain is linked before its children are added, so when one of them fails, everything
    // built so far can still be freed from the root.
    VnAddTail(&parent->subChains, &chain->node);
    chain->parent = parent;
    return SkeletonAddChainList(object->child, chain);
}

int SkeletonAddChainList(ObjectNode *first, JointChain *parent)
{
    for (ObjectNode *o = first; o; o = o->next)
        if (!SkeletonAddChain(o, parent))
            return 0;
    return 1;
}

void SkeletonWriteBack(JointChain *chain)
{
    ObjectNode *o = chain->object;
    if (!o || !chain->joints)
        return;
    V3 *p;
    int n;
    if (TypeOf(o) == ObjectType::Group) {
        auto *g = o->prim ? static_cast<GroupDsc *>(o->prim->dsc) : nullptr;
        if (!g || !g->index || !PointsOf(ObjFindRef(o), &p, &n))
            return;
        // Indices and counts are tested again, since the group or its target may have changed
        // after the chain was built.
        for (int i = 0; i < g->count && i < chain->count; ++i)
            if (g->index[i] >= 0 && g->index[i] < n)
                p[g->index[i]] = chain->joints[i].pos;
    } else if (TypeOf(o) == ObjectType::Line) {
        if (!PointsOf(o, &p, &n))
            return;
        for (int i = 0; i < n && i < chain->count; ++i)
            p[i] = chain->joints[i].pos;
    } else {
        VnSendMsg(o, MSG_TAKE_JOINTS, reinterpret_cast<intptr_t>(chain));
    }
}

void SkeletonWriteBackTree(JointChain *tree)
{
    ForEachSub(tree, [](JointChain *s) { SkeletonWriteBackTree(s); });
    SkeletonWriteBack(tree);
}

// Writes every chain below the tree back to its object and frees it; the tree itself is neither
// written back nor freed.
void SkeletonFreeTree(JointChain *tree) { FreeBelow(tree, true); }

void SkeletonFree(JointChain *tree) { FreeBelow(tree, false); }

// Searches the chain itself first, then its sub-chains in order, and returns null when none
// matches. After a hit the remaining siblings are still walked but no longer searched.
JointChain *SkeletonFindByObject(JointChain *tree, ObjectNode *object)
{
    if (tree->object == object)
        return tree;
    JointChain *found = nullptr;
    ForEachSub(tree, [&](JointChain *s) {
        if (!found)
            found = SkeletonFindByObject(s, object);
    });
    return found;
}

double JointNearest(const JointChain *chain, const V3 *point, int32_t *index, V3 *offset)
{
    // Also the result when no joint is nearer than this; the index then stays at the last joint,
    // or -1 for an empty chain.
    double best = 99999999.0;
    *index = chain->count - 1;
    for (int i = 0; i < chain->count; ++i) {
        const double distance = PointDistance(&chain->joints[i].pos, point);
        // The strict comparison keeps the first of equal joints: distances 5, 2, 2 give index 1.
        if (distance < best) {
            best = distance;
            *index = i;
        }
    }
    // The offset is the joint's position minus the point: a joint at x = 4 and a point at x = 1
    // give 3. For an empty chain it is not written.
    if (*index >= 0 && *index < chain->count)
        VecSub(offset, point, &chain->joints[*index].pos);
    return best;
}

JointChain *SkeletonFindNearest(JointChain *tree, const V3 *point, int32_t *index, V3 *offset)
{
    double best = 99999999.0;
    JointChain *nearest = nullptr;
    // The lambda receives itself as an argument because it cannot name itself to recurse.
    auto visit = [&](auto &self, JointChain *c) -> void {
        if (c->object) {
            int32_t i;
            V3 o;
            const double distance = JointNearest(c, point, &i, &o);
            // An empty chain returns the starting distance and fails this test, so its unset
            // offset is not copied. If no chain passes, index and offset stay untouched and the
            // result is null.
            if (distance < best) {
                best = distance;
                nearest = c;
                *index = i;
                *offset = o;
            }
        }
        ForEachSub(c, [&](JointChain *s) { self(self, s); });
    };
    visit(visit, tree);
    return nearest;
}

void SkeletonBindAttachments(JointChain *tree)
{
    BindOne(tree);
    ForEachSub(tree, [](JointChain *s) { SkeletonBindAttachments(s); });
}
