// Hit acceptance: a candidate root on a record counts only where the
// record's surface exists. Its clip chain (the other members of a CSG
// intersection, the edges of a planar face, the caps of a finite solid)
// must hold at the hit point and, in the shaded modes, a member of the
// record's CSG tree must contain the point; that member becomes the
// record's owner for shading. The chain rule and the containing-node search
// live here too: media, rays from a point, shadow tests and the point-inside
// contexts use them. The masked forms, used while primary rays are traced
// cell by cell over the coarse grid, count a test or node whose outline
// does not cover the current cell as not containing the point, without
// looking at its geometry.
#include "ren/trace/accept_hit.h"

#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/render_record.h"
#include "ren/setup/inside_test.h"
#include "ren/setup/screen_outline.h"
#include "ren/trace/point_inside.h"

namespace {

inline bool Covers(const RenderContext *context, const uint8_t *mask)
{
    return mask && (mask[context->cellByte] & context->cellBit);
}

// The test's answer before its invert flag.
inline int RawCondition(RenderContext *context, InsideTest *test, const V3 &point)
{
    switch (static_cast<InsideTestKind>(test->kind)) {
    case InsideTestKind::All:
        return TestConditions(context, static_cast<InsideTest *>(test->payload), point);
    case InsideTestKind::Any:
        for (auto *m = static_cast<InsideTest *>(test->payload); m; m = m->next)
            if (TestCondition(context, m, point))
                return 1;
        return 0;
    default:
        return PointInsideNode(context, test, point);
    }
}

inline int RawConditionMasked(RenderContext *context, InsideTest *test, const V3 &point)
{
    if (test->outlineMask && !Covers(context, *test->outlineMask))
        return 0;
    switch (static_cast<InsideTestKind>(test->kind)) {
    case InsideTestKind::All:
        return TestConditionsMasked(context, static_cast<InsideTest *>(test->payload), point);
    case InsideTestKind::Any:
        for (auto *m = static_cast<InsideTest *>(test->payload); m; m = m->next)
            if (TestConditionMasked(context, m, point))
                return 1;
        return 0;
    default:
        return PointInsideNode(context, test, point);
    }
}

// What an inverted node answers when nothing of it contains the point: the
// innermost node along its first visible members (itself for a solid).
RenderNode *InnermostFirstMember(RenderNode *node)
{
    while (node->visibleMembers)
        node = node->visibleMembers;
    return node;
}

inline RenderNode *ApplyInvert(RenderNode *node, RenderNode *result)
{
    if (!(node->flags & NODE_INVERTED))
        return result;
    return result ? nullptr : InnermostFirstMember(node);
}

inline bool OutlineCovers(const RenderContext *context, const RenderNode *node)
{
    return !node->outline || Covers(context, node->outline->mask);
}

template <bool Masked>
RenderNode *ContainingNode(RenderContext *context, RenderNode *node, const V3 &point);

template <bool Masked>
RenderNode *ContainingNodeInList(RenderContext *context, RenderNode *first, const V3 &point)
{
    for (RenderNode *node = first; node; node = node->nextVisible)
        if (RenderNode *found = ContainingNode<Masked>(context, node, point))
            return found;
    return nullptr;
}

template <bool Masked>
RenderNode *ContainingNode(RenderContext *context, RenderNode *node, const V3 &point)
{
    if (!node)
        return nullptr;
    RenderNode *result = nullptr;
    switch (static_cast<NodeKind>(node->kind)) {
    case NodeKind::Intersection:
        // Every visible member must contain the point; the first one's
        // containing node answers.
        if (RenderNode *first = node->visibleMembers) {
            result = ContainingNode<Masked>(context, first, point);
            for (RenderNode *m = first->nextVisible; result && m; m = m->nextVisible)
                if (!ContainingNode<Masked>(context, m, point))
                    result = nullptr;
        }
        break;
    case NodeKind::Union:
        if (!Masked || OutlineCovers(context, node))
            result = ContainingNodeInList<Masked>(context, node->visibleMembers, point);
        break;
    case NodeKind::Degenerate:
        break;
    default:
        if ((!Masked || OutlineCovers(context, node)) && TestConditions(context, node->test, point))
            result = node;
        break;
    }
    return ApplyInvert(node, result);
}

// The accept rules of the quick and shaded modes, given the hit point.
inline int AcceptQuick(RenderContext *context, RenderRecord *record, const V3 &point)
{
    context->scratchHit->point = point;
    return TestConditionsMasked(context, record->tests, point);
}

inline int AcceptShaded(RenderContext *context, RenderRecord *record, const V3 &point)
{
    context->scratchHit->point = point;
    if (!TestConditionsMasked(context, record->tests, point))
        return 0;
    if (!record->csgGroup)
        return 1;
    // Only an accepted candidate names the owner: a rejected one must not
    // take it from the best hit found so far on the same record.
    RenderNode *owner = FindContainingNodeMasked(context, record->csgGroup, point);
    if (!owner)
        return 0;
    record->owner = owner;
    return 1;
}

// Perspective: the eye is the origin, the hit lies t along the ray.
inline V3 PerspectivePoint(const RenderContext *context)
{
    const double t = context->scratchHit->distance;
    const V3 &d = context->ray.direction;
    return V3{t * d.x, t * d.y, t * d.z};
}

// Parallel: the pixel's position on the picture plane with the distance as z.
inline V3 ParallelPoint(const RenderContext *context)
{
    return V3{context->parallelOrigin.x, context->parallelOrigin.y, context->scratchHit->distance};
}

}  // namespace

int AcceptHitQuickPersp(RenderContext *context, RenderRecord *record)
{
    return !record->tests || AcceptQuick(context, record, PerspectivePoint(context));
}

int AcceptHitQuickParallel(RenderContext *context, RenderRecord *record)
{
    return !record->tests || AcceptQuick(context, record, ParallelPoint(context));
}

int AcceptHitShadedPersp(RenderContext *context, RenderRecord *record)
{
    return AcceptShaded(context, record, PerspectivePoint(context));
}

int AcceptHitShadedParallel(RenderContext *context, RenderRecord *record)
{
    return AcceptShaded(context, record, ParallelPoint(context));
}

int TestConditions(RenderContext *context, InsideTest *first, const V3 &point)
{
    for (InsideTest *test = first; test; test = test->next)
        if (!TestCondition(context, test, point))
            return 0;
    return 1;
}

int TestCondition(RenderContext *context, InsideTest *test, const V3 &point)
{
    return RawCondition(context, test, point) ^ (test->invert ? 1 : 0);
}

int TestConditionsMasked(RenderContext *context, InsideTest *first, const V3 &point)
{
    for (InsideTest *test = first; test; test = test->next)
        if (!TestConditionMasked(context, test, point))
            return 0;
    return 1;
}

int TestConditionMasked(RenderContext *context, InsideTest *test, const V3 &point)
{
    return RawConditionMasked(context, test, point) ^ (test->invert ? 1 : 0);
}

RenderNode *FindContainingNode(RenderContext *context, RenderNode *node, const V3 &point)
{
    return ContainingNode<false>(context, node, point);
}

RenderNode *FindContainingNodeInList(RenderContext *context, RenderNode *first, const V3 &point)
{
    return ContainingNodeInList<false>(context, first, point);
}

RenderNode *FindContainingNodeMasked(RenderContext *context, RenderNode *node, const V3 &point)
{
    return ContainingNode<true>(context, node, point);
}

RenderNode *FindContainingNodeInListMasked(RenderContext *context, RenderNode *first, const V3 &point)
{
    return ContainingNodeInList<true>(context, first, point);
}
