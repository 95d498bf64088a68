// The clip-list walk over the render tree. The first member of an
// intersection is cut by all later members; each later member by every
// other later member and, in the preview or inside another intersection,
// by the first (in the shaded modes the tracer finds the containing member
// from the first-member node instead). Members of an inverted union inside
// an intersection cut each other by their complements.
#include "ren/setup/clip_lists.h"

#include "model/object_node.h"
#include "ren/render_abort.h"
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/render_record.h"
#include "ren/setup/inside_test.h"
#include "ren/setup/screen_outline.h"

namespace {

// A run of records under construction, joined in constant time. Append needs the true end of the
// run in l; an empty run leaves the chain as it was.
struct Chain {
    RenderRecord *first = nullptr, *last = nullptr;
    void Append(RenderRecord *f, RenderRecord *l)
    {
        if (!f)
            return;
        (last ? last->next : first) = f;
        last = l;
    }
};

uint32_t AttrFlags(const RenderNode *node) { return node->attr ? node->attr->flags : 0; }

// An inverted node does not count here even when it carries OF_NO_INSIDE.
bool HasNoInside(const RenderNode *node)
{
    return (AttrFlags(node) & OF_NO_INSIDE) && !(AttrFlags(node) & OF_INVERT);
}

// The clip tests of a visible-member list linked into one chain.
int ListClipTests(RenderContext *context, RenderNode *visible, InsideTest **out)
{
    *out = nullptr;
    InsideTest **tail = out;
    for (RenderNode *m = visible; m; m = m->nextVisible) {
        InsideTest *t = nullptr;
        if (!NodeClipTest(context, m, &t))
            return 0;
        // A member without a test adds no restriction and is left out of the chain.
        if (!t)
            continue;
        t->next = nullptr;
        *tail = t;
        tail = &t->next;
    }
    return 1;
}

// The tail is set only on success, and an empty chain gives null just like failed memory, so
// callers must pass at least one test.
InsideTest *CopyChain(RenderContext *context, const InsideTest *chain, InsideTest ***tailOut)
{
    InsideTest *head = nullptr, **tail = &head;
    for (; chain; chain = chain->next) {
        InsideTest *t = CopyTest(context, chain);
        if (!t)
            return nullptr;
        *tail = t;
        tail = &t->next;
    }
    *tailOut = tail;
    return head;
}

InsideTest **ChainTail(InsideTest **head)
{
    while (*head)
        head = &(*head)->next;
    return head;
}

// The sibling's solid turned round clips every record of the chain.
int AttachSiblingClip(RenderContext *context, RenderNode *sibling, RenderRecord *first, RenderRecord *last)
{
    InsideTest *test = nullptr;
    if (!NodeClipTest(context, sibling, &test))
        return 0;
    if (!test)
        return 1;
    // Toggled, not set: a sibling that is itself inverted has invert 1 from NodeClipTest and
    // returns to 0 here.
    test->invert ^= 1;
    for (RenderRecord *r = first; r; r = r->next) {
        // The last record takes the test itself, saving one copy; the earlier ones get theirs
        // before its next is overwritten.
        InsideTest *t = r == last ? test : CopyTest(context, test);
        if (!t)
            return 0;
        t->next = r->tests;
        r->tests = t;
        if (r == last)
            break;
    }
    return 1;
}

void ForEach(RenderRecord *first, RenderRecord *last, auto &&fn)
{
    for (RenderRecord *r = first; r; r = r->next) {
        fn(r);
        if (r == last)
            break;
    }
}

int IntersectionRecords(RenderContext *context, RenderNode *level, Chain *out, uint32_t flags)
{
    RenderNode *F = level->members;
    const bool preview = context->settings.renderMode == RENDER_GREY;
    for (RenderNode *M = F; M; M = M->next) {
        RenderRecord *f = nullptr, *l = nullptr;
        if (M == F) {
            if (int res = BuildNodeRecords(context, M, &f, &l, flags | CLIP_IN_INTERSECTION))
                return res;
        } else {
            // A first member without an inside can contain no part of the later members, so their
            // surfaces are not built at all.
            if (HasNoInside(F))
                break;
            if (int res = BuildNodeRecords(context, M, &f, &l, flags | CLIP_IN_INTERSECTION | CLIP_LATER_MEMBER))
                return res;
            // A record has a single csgGroup, and an enclosing intersection sets it to its own
            // first member. A nested level therefore has to cut by F through real tests; the
            // preview does so as well.
            if ((flags & CLIP_LATER_MEMBER) || preview) {
                if (!AttachClipChain(context, F, f, l))
                    return BUILD_NO_MEMORY;
            } else {
                const bool own = AttrFlags(M) & OF_OWN_MATERIAL;
                ForEach(f, l, [&](RenderRecord *r) {
                    r->csgGroup = F;
                    if (own)
                        r->materialNode = r->owner;
                });
            }
        }
        // For members A, B and C, the records of A get the tests of B and C, those of B get C's,
        // and those of C get B's. The cut by A was settled above.
        for (RenderNode *C = F->next; C; C = C->next)
            if (C != M && !AttachClipChain(context, C, f, l))
                return BUILD_NO_MEMORY;
        out->Append(f, l);
    }
    return BUILD_DONE;
}

}  // namespace

InsideTest *CopyTest(RenderContext *context, const InsideTest *test)
{
    if (!test)
        return nullptr;
    InsideTest *copy = PoolNew<InsideTest>(context, &context->mainPool);
    // The copy still carries the source's next, so each caller must relink or clear it.
    if (copy)
        *copy = *test;
    return copy;
}

int NodeClipTest(RenderContext *context, RenderNode *node, InsideTest **out)
{
    *out = nullptr;
    if (AttrFlags(node) & OF_NO_INSIDE)
        return 1;
    InsideTest *test = nullptr;
    // A level has no test of its own: its visible members' tests are grouped, all of them having
    // to accept for an intersection, any one for a union.
    if (node->kind == KindByte(NodeKind::Intersection) || node->kind == KindByte(NodeKind::Union)) {
        InsideTest *chain = nullptr;
        if (!ListClipTests(context, node->visibleMembers, &chain))
            return 0;
        if (!chain)
            return 1;
        const auto kind = node->kind == KindByte(NodeKind::Intersection) ? InsideTestKind::All : InsideTestKind::Any;
        if (!(test = InsideTestGroup(context, kind, chain)))
            return 0;
        // The address of the field is kept, not the mask, so the test follows what AllocMaskBands
        // and FreeMaskBands store there.
        test->outlineMask = node->outline ? &node->outline->mask : nullptr;
    } else {
        if (!node->test)
            return 1;
        if (!(test = CopyTest(context, node->test)))
            return 0;
        test->next = nullptr;
    }
    if (node->flags & NODE_INVERTED)
        test->invert = 1;
    *out = test;
    return 1;
}

int AttachClipChain(RenderContext *context, RenderNode *clipper, RenderRecord *first, RenderRecord *last)
{
    if (!first || !clipper)
        return 1;
    InsideTest *chain = nullptr;
    // A record's chain already demands that every test accepts, so a plain intersection can be
    // spliced in member by member. A union or an inverted intersection cannot be split that way
    // and goes in as one group test.
    const bool allMembers = clipper->kind == KindByte(NodeKind::Intersection) && !(clipper->flags & NODE_INVERTED);
    if (!(allMembers ? ListClipTests(context, clipper->visibleMembers, &chain)
                     : NodeClipTest(context, clipper, &chain)))
        return 0;
    if (!chain)
        return 1;
    // Done before copying, so that every record's copy inherits it. Inverted tests keep their
    // outline mask; groups are changed at the head only, not in their members.
    for (InsideTest *t = chain; t; t = t->next)
        if (t->invert == 0)
            t->outlineMask = nullptr;
    for (RenderRecord *r = first; r; r = r->next) {
        InsideTest *head = chain, **tail;
        // The last record uses the chain itself. That must come last: once its old tests are
        // spliced on, further copies would carry them along.
        if (r == last)
            tail = ChainTail(&head);
        else if (!(head = CopyChain(context, chain, &tail)))
            return 0;
        *tail = r->tests;
        r->tests = head;
        if (r == last)
            break;
    }
    return 1;
}

int BuildNodeRecords(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                     uint32_t flags)
{
    *first = *last = nullptr;
    const uint32_t attr = AttrFlags(node);
    Chain out;
    if ((attr & OF_NOT_SEEN) && context->settings.renderMode == RENDER_GREY)
        return BUILD_DONE;
    if (attr & OF_NO_INSIDE)
        flags |= CLIP_NO_INSIDE;
    // Toggled so that an inversion within an inversion cancels out; outside an intersection the
    // flag is left alone.
    if ((attr & OF_INVERT) && (flags & CLIP_IN_INTERSECTION))
        flags ^= CLIP_INVERTED_UNION;
    if (attr & OF_UNION_UNCLIPPED)
        flags |= CLIP_UNION_UNCLIPPED;
    if (node->kind == KindByte(NodeKind::Intersection)) {
        if (int res = IntersectionRecords(context, node, &out, flags))
            return res;
    } else if (node->kind == KindByte(NodeKind::Union)) {
        // Asks BuildClipLists to number the copies of this one union; the flag is cleared there
        // and does not reach nested unions.
        const uint32_t blur = (attr & OF_MOTION_BLUR) ? uint32_t{CLIP_NUMBER_MEMBERS} : 0u;
        if (int res = BuildClipLists(context, node->members, &out.first, &out.last, flags | blur))
            return res;
    } else {
        if (RenderSetupAborted(context))
            return BUILD_ABORTED;
        // A fade of 255 yields no records, yet the node still counts as done.
        if (node->fade != 255) {
            // The walk flags go to the builders unchanged: bits 0x4, 0x8 and 0x10 have matching
            // BUILD_ values, so the two enums must stay in step.
            if (int res = BuildRenderRecords(context, node, &out.first, &out.last, flags))
                return res;
            // The default number, which a motion-blurred union above overwrites with the copy's
            // position.
            ForEach(out.first, out.last, [](RenderRecord *r) { r->memberNumber = r->kind; });
        }
    }
    // Remembers the node's run, null when it is empty. Later appends may link further records
    // behind lastRecord, so a walk must stop there.
    if (node->attr) {
        node->attr->firstRecord = out.first;
        node->attr->lastRecord = out.last;
    }
    *first = out.first;
    *last = out.last;
    return BUILD_DONE;
}

int BuildClipLists(RenderContext *context, RenderNode *list, RenderRecord **first, RenderRecord **last,
                   uint32_t flags)
{
    Chain out;
    bool numbering = false;
    if (flags & CLIP_NUMBER_MEMBERS) {
        // Without sub-samples there is nothing to spread the copies over, so they stay unnumbered
        // and are seen by every sample.
        if (context->settings.subSamples != 0) {
            context->jitter = 1;
            numbering = true;
        }
        flags &= ~CLIP_NUMBER_MEMBERS;
    }
    uint8_t position = 0;
    for (RenderNode *node = list; node; node = node->next, ++position) {
        RenderRecord *f = nullptr, *l = nullptr;
        // On failure the caller gets the members finished so far, without the one that failed.
        if (int res = BuildNodeRecords(context, node, &f, &l, flags)) {
            *first = out.first;
            *last = out.last;
            return res;
        }
        if (!f)
            continue;
        // The complement of A or B is what lies outside both, so A's surface counts only outside B
        // and B's only outside A; each member is cut by all its siblings.
        if ((flags & CLIP_INVERTED_UNION) && !(flags & CLIP_UNION_UNCLIPPED))
            for (RenderNode *s = list; s; s = s->next)
                if (s != node && !AttachSiblingClip(context, s, f, l)) {
                    *first = out.first;
                    *last = out.last;
                    return BUILD_NO_MEMORY;
                }
        // Members without records still use up a position: if the second of three yields none, the
        // third has memberNumber 2 and blurCopy 3. Numbers from a nested union are overwritten by
        // this outer one.
        if (numbering)
            ForEach(f, l, [&](RenderRecord *r) {
                r->memberNumber = position;
                // The copy number also gets a field of its own: a number equal
                // to a render kind must not read as "no copy".
                r->blurCopy = static_cast<uint16_t>(position + 1);
            });
        out.Append(f, l);
    }
    *first = out.first;
    *last = out.last;
    return BUILD_DONE;
}
