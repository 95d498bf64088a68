// Hit acceptance on hand-made records and nodes: the chain rule with groups,
// invert flags and masks; the containing node of intersection and union
// levels, inverted and degenerate nodes, with and without outlines; and the
// four callbacks, which clip a hit by its record's chain and, when shaded,
// make the containing CSG member the record's owner.
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/render_record.h"
#include "ren/setup/inside_test.h"
#include "ren/setup/screen_outline.h"
#include "ren/trace/accept_hit.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

namespace {

// The chain and node searches are asked about this one point. Yes() holds there because 0 > -1 in
// its half-space, so the outcome rests on how tests and nodes are combined.
const V3 kOrigin{0, 0, 0};

// Owns hand-made tests and their payloads.
struct Tests {
    // A deque keeps its elements in place while it grows at the end, so pointers handed out by
    // Make() stay valid. A vector could move the tests and break next and payload pointers.
    std::deque<InsideTest> tests;
    std::deque<std::vector<double>> payloads;

    InsideTest *Make(InsideTestKind kind, std::vector<double> payload = {}, uint8_t invert = 0)
    {
        InsideTest &t = tests.emplace_back();
        t.kind = static_cast<uint8_t>(kind);
        t.invert = invert;
        // Kinds without numbers leave the pointer alone; Group() sets it afterwards.
        if (!payload.empty())
            t.payload = payloads.emplace_back(std::move(payload)).data();
        return &t;
    }
    // A test that holds everywhere, or nowhere.
    InsideTest *Yes(uint8_t invert = 0) { return Make(InsideTestKind::HalfSpace, {0, 0, 0, -1}, invert); }
    InsideTest *No(uint8_t invert = 0) { return Make(InsideTestKind::Never, {}, invert); }
    // The half-space z > e.
    InsideTest *Above(double e) { return Make(InsideTestKind::HalfSpace, {0, 0, 1, e}); }
    // The payload holds the squared radius: a ball of radius 2 stores 4.
    InsideTest *Ball(V3 c, double r) { return Make(InsideTestKind::Sphere, {c.x, c.y, c.z, r * r}); }
    // A group's payload is its first member instead of an array of doubles, and the other members
    // follow through next. An empty group has a null payload.
    InsideTest *Group(InsideTestKind kind, std::vector<InsideTest *> members, uint8_t invert = 0)
    {
        InsideTest *g = Make(kind, {}, invert);
        g->payload = Link(members);
        return g;
    }
    // Each test has a single next field, so it can be in only one chain or group at a time. The
    // last test keeps the next it had.
    static InsideTest *Link(const std::vector<InsideTest *> &chain)
    {
        // Written as i + 1 < size() because size() - 1 would wrap to a huge value for an empty
        // chain.
        for (size_t i = 0; i + 1 < chain.size(); ++i)
            chain[i]->next = chain[i + 1];
        return chain.empty() ? nullptr : chain.front();
    }
};

class Acceptance : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = std::make_unique<RenderContext>();
        RenderContext *c = context.get();
        // The callbacks read the candidate's distance from scratchHit and leave the computed point
        // there, so the tests write and read that record.
        c->scratchHit = &c->hits[0];
        c->bestHit = &c->hits[1];
        c->ray.direction = {0, 0, 1};
        // The traced cell is bit 0x10 of byte 1 in a mask. Both masks below are built around this
        // pair, so the three must change together.
        c->cellByte = 1;
        c->cellBit = 0x10;
        // The outlines point into the fixture's own arrays. A copied Outline would still point at
        // the bits of the one it came from.
        covering.outline.mask = covering.bits;
        missing.outline.mask = missing.bits;
        covering.bits[1] = 0x10;
        missing.bits[1] = 0xEF;  // every cell but the traced one
    }
    RenderContext *ctx() { return context.get(); }

    // A mask field as an outline holds it, covering the traced cell or not.
    struct Outline {
        uint8_t bits[4] = {};
        ScreenOutline outline{};
    };
    // Tests refer to a mask through the address of the outline's pointer, not through the pointer
    // itself.
    uint8_t **MaskOf(Outline &o) { return &o.outline.mask; }

    // Links the members through nextVisible in the given order, which decides the answer of unions
    // and intersections. A node can be a member of only one level, so the tests make a new solid
    // for each place.
    RenderNode *Node(NodeKind kind, InsideTest *test = nullptr, std::vector<RenderNode *> members = {},
                     uint8_t flags = 0)
    {
        RenderNode &n = nodes.emplace_back();
        n.kind = static_cast<uint8_t>(kind);
        n.test = test;
        n.flags = flags;
        for (size_t i = 0; i + 1 < members.size(); ++i)
            members[i]->nextVisible = members[i + 1];
        n.visibleMembers = members.empty() ? nullptr : members.front();
        return &n;
    }
    // No centre or radius is filled in: whether the solid contains a point is decided by its test
    // chain alone.
    RenderNode *Solid(InsideTest *test, uint8_t flags = 0) { return Node(NodeKind::Sphere, test, {}, flags); }

    std::unique_ptr<RenderContext> context;
    Tests t;
    std::deque<RenderNode> nodes;
    Outline covering, missing;
};

TEST_F(Acceptance, ChainRuleWithGroupsAndInvertFlags)
{
    // A chain holds when all its tests hold, so an empty one holds. A group of kind All follows
    // the same rule, while Any needs one member and fails when empty. The invert flag turns the
    // finished result of a test or group: Any over two failing members gives 0, inverted 1.
    const struct {
        const char *what;
        InsideTest *chain;
        int holds;
    } cases[] = {
        {"an empty chain", nullptr, 1},
        {"one test that holds", t.Yes(), 1},
        {"one test that fails", t.No(), 0},
        {"an inverted failing test", t.No(1), 1},
        {"an inverted test that holds", t.Yes(1), 0},
        {"a chain with one failure", Tests::Link({t.Yes(), t.No(), t.Yes()}), 0},
        {"kind 1 without members", t.Group(InsideTestKind::All, {}), 1},
        {"kind 1 without members, inverted", t.Group(InsideTestKind::All, {}, 1), 0},
        {"kind 2 without members", t.Group(InsideTestKind::Any, {}), 0},
        {"kind 2 without members, inverted", t.Group(InsideTestKind::Any, {}, 1), 1},
        {"kind 1 with a failing member", t.Group(InsideTestKind::All, {t.Yes(), t.No()}), 0},
        {"kind 1 whose members all hold", t.Group(InsideTestKind::All, {t.Yes(), t.No(1)}), 1},
        {"kind 2 with one member that holds", t.Group(InsideTestKind::Any, {t.No(), t.Yes(), t.No()}), 1},
        {"kind 2 inverted: none of its members holds", t.Group(InsideTestKind::Any, {t.No(), t.No()}, 1), 1},
        {"kind 2 inverted with a member that holds", t.Group(InsideTestKind::Any, {t.No(), t.Yes()}, 1), 0},
        {"groups in groups", t.Group(InsideTestKind::Any, {t.Group(InsideTestKind::All, {t.Yes(), t.No()}),
                                                           t.Group(InsideTestKind::All, {t.Yes()})}),
         1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TestConditions(ctx(), c.chain, kOrigin), c.holds) << c.what;
        // None of these tests has an outline mask, so the masked form must agree with the plain
        // one.
        EXPECT_EQ(TestConditionsMasked(ctx(), c.chain, kOrigin), c.holds) << c.what << " (masked form, no masks)";
    }
}

TEST_F(Acceptance, MaskedTestsMissingTheCellAreNotInside)
{
    // Changes the test in place and returns it, so it can be used inside the table.
    auto masked = [&](InsideTest *test, Outline &o) {
        test->outlineMask = MaskOf(o);
        return test;
    };
    // A missed cell counts as a failed test before the invert flag is applied. For the inverted
    // Yes the plain form gives 1, turned to 0; with the missing mask it gives 0, turned to 1. The
    // rule holds for groups and their members too.
    const struct {
        const char *what;
        InsideTest *chain;
        int plain, masked;
    } cases[] = {
        {"a test that holds, its outline covering the cell", masked(t.Yes(), covering), 1, 1},
        {"a test that holds, its outline missing the cell", masked(t.Yes(), missing), 1, 0},
        {"an inverted test, its outline missing the cell", masked(t.Yes(1), missing), 0, 1},
        {"a group whose outline misses the cell", masked(t.Group(InsideTestKind::All, {t.Yes()}), missing), 1, 0},
        {"a union whose masked member misses the cell",
         t.Group(InsideTestKind::Any, {t.No(), masked(t.Yes(), missing)}), 1, 0},
        {"an intersection whose inverted member misses the cell",
         t.Group(InsideTestKind::All, {t.Yes(), masked(t.No(1), missing)}), 1, 1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TestConditions(ctx(), c.chain, kOrigin), c.plain) << c.what;
        EXPECT_EQ(TestConditionsMasked(ctx(), c.chain, kOrigin), c.masked) << c.what << " (masked)";
        // Each chain in this table is a single test or group with nothing after it, so testing
        // only its head must give the same answer.
        EXPECT_EQ(TestConditionMasked(ctx(), c.chain, kOrigin), c.masked) << c.what << " (one test)";
    }
}

TEST_F(Acceptance, ContainingNodeOfLevelsAndSolids)
{
    RenderNode *a = Solid(t.Yes()), *a2 = Solid(t.Yes()), *b = Solid(t.No()), *b2 = Solid(t.No());
    RenderNode *openEmpty = Solid(nullptr);
    RenderNode *invertedOut = Solid(t.No(), NODE_INVERTED), *invertedIn = Solid(t.Yes(), NODE_INVERTED);
    // An intersection that contains the point answers with its first member, so a is expected
    // here, not the level itself or a2.
    RenderNode *both = Node(NodeKind::Intersection, nullptr, {a, a2});
    RenderNode *oneMisses = Node(NodeKind::Intersection, nullptr, {Solid(t.Yes()), Solid(t.No())});
    RenderNode *firstMisses = Node(NodeKind::Intersection, nullptr, {Solid(t.No()), Solid(t.Yes())});
    RenderNode *union1 = Node(NodeKind::Union, nullptr, {b, Solid(t.Yes())});
    RenderNode *union0 = Node(NodeKind::Union, nullptr, {b2, Solid(t.No())});
    RenderNode *innerB = Solid(t.No());
    RenderNode *innerUnion = Node(NodeKind::Union, nullptr, {innerB, Solid(t.No())});
    // Nothing in this level holds the point, so the inverted level contains it, yet no member can
    // be named as the container. The search then follows first members down, from the intersection
    // to innerUnion and on to innerB.
    RenderNode *invertedNest = Node(NodeKind::Intersection, nullptr, {innerUnion, Solid(t.No())}, NODE_INVERTED);
    // The second member contains the point, so the union does too, and inverting it leaves no
    // container.
    RenderNode *invertedFull = Node(NodeKind::Union, nullptr, {Solid(t.No()), Solid(t.Yes())}, NODE_INVERTED);
    RenderNode *degenerate = Node(NodeKind::Degenerate);
    RenderNode *withDegenerate = Node(NodeKind::Intersection, nullptr, {Solid(t.Yes()), degenerate});
    // The table compares node pointers, so it checks which node is found as well as whether there
    // is one.
    const struct {
        const char *what;
        RenderNode *node, *want;
    } cases[] = {
        {"a solid whose chain holds", a, a},
        {"a solid whose chain fails", b, nullptr},
        {"a solid without tests", openEmpty, openEmpty},
        {"an inverted solid whose chain fails", invertedOut, invertedOut},
        {"an inverted solid whose chain holds", invertedIn, nullptr},
        {"an intersection of members that all contain the point", both, a},
        {"an intersection with one member missing", oneMisses, nullptr},
        {"an intersection whose first member misses", firstMisses, nullptr},
        {"a union: its first member that contains the point", union1, union1->visibleMembers->nextVisible},
        {"a union of members that all miss", union0, nullptr},
        {"an inverted level that holds nothing: its innermost first member", invertedNest, innerB},
        {"an inverted union that holds the point", invertedFull, nullptr},
        {"a degenerate node", degenerate, nullptr},
        {"an intersection with a degenerate member", withDegenerate, nullptr},
        {"no node", nullptr, nullptr},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FindContainingNode(ctx(), c.node, kOrigin), c.want) << c.what;
        EXPECT_EQ(FindContainingNodeMasked(ctx(), c.node, kOrigin), c.want) << c.what << " (masked, no outlines)";
    }
}

TEST_F(Acceptance, AListAnswersItsFirstVisibleNodeThatContainsThePoint)
{
    RenderNode *missing1 = Solid(t.No()), *emptyUnion = Node(NodeKind::Union, nullptr, {Solid(t.No())});
    RenderNode *inverted = Solid(t.Yes(), NODE_INVERTED), *found = Solid(t.Yes()), *later = Solid(t.Yes());
    // The first three nodes each fail in another way: a failing solid, a union whose member
    // misses, and an inverted solid whose chain holds. The search must pass them all and stop at
    // found before it reaches later.
    missing1->nextVisible = emptyUnion;
    emptyUnion->nextVisible = inverted;
    inverted->nextVisible = found;
    found->nextVisible = later;
    EXPECT_EQ(FindContainingNodeInList(ctx(), missing1, kOrigin), found);
    EXPECT_EQ(FindContainingNodeInListMasked(ctx(), missing1, kOrigin), found);
    // Cutting the list here leaves just the three nodes that do not contain the point.
    inverted->nextVisible = nullptr;
    EXPECT_EQ(FindContainingNodeInList(ctx(), missing1, kOrigin), nullptr);
    EXPECT_EQ(FindContainingNodeInList(ctx(), nullptr, kOrigin), nullptr);
}

TEST_F(Acceptance, MaskedSearchSkipsNodesWhoseOutlineMissesTheCell)
{
    auto outlined = [](RenderNode *n, Outline &o) {
        n->outline = &o.outline;
        return n;
    };
    RenderNode *seen = outlined(Solid(t.Yes()), covering);
    RenderNode *unseen = outlined(Solid(t.Yes()), missing);
    // A missed outline means the point is outside the solid, and outside is what an inverted solid
    // contains. So the masked search finds this node although its chain holds and the plain search
    // rejects it.
    RenderNode *unseenInverted = outlined(Solid(t.Yes(), NODE_INVERTED), missing);
    RenderNode *unseenUnion = outlined(Node(NodeKind::Union, nullptr, {Solid(t.Yes())}), missing);
    RenderNode *member = Solid(t.Yes());
    // The level's own outline does not stop the search. Its members have no outlines, so both
    // contain the point and the first one is the answer.
    RenderNode *unseenIntersection = outlined(Node(NodeKind::Intersection, nullptr, {member, Solid(t.Yes())}), missing);
    const struct {
        const char *what;
        RenderNode *node, *plain, *masked;
    } cases[] = {
        {"a solid whose outline covers the cell", seen, seen, seen},
        {"a solid whose outline misses the cell", unseen, unseen, nullptr},
        {"an inverted solid whose outline misses the cell", unseenInverted, nullptr, unseenInverted},
        {"a union whose outline misses the cell", unseenUnion, unseenUnion->visibleMembers, nullptr},
        {"an intersection is searched whatever its outline", unseenIntersection, member, member},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(FindContainingNode(ctx(), c.node, kOrigin), c.plain) << c.what;
        EXPECT_EQ(FindContainingNodeMasked(ctx(), c.node, kOrigin), c.masked) << c.what << " (masked)";
    }
}

using AcceptFn = int (*)(RenderContext *, RenderRecord *);
// The two flags choose the expected values in the tests below: shaded for the stored hit point,
// parallel for how a distance becomes a point.
const struct {
    const char *name;
    AcceptFn fn;
    bool shaded, parallel;
} kCallbacks[] = {
    {"quick perspective", AcceptHitQuickPersp, false, false},
    {"quick parallel", AcceptHitQuickParallel, false, true},
    {"shaded perspective", AcceptHitShadedPersp, true, false},
    {"shaded parallel", AcceptHitShadedParallel, true, true},
};

TEST_F(Acceptance, EveryCallbackAcceptsARecordWithoutTestsOrCsg)
{
    RenderRecord record{};
    for (const auto &cb : kCallbacks) {
        ctx()->scratchHit->distance = 3;
        // A marker value that no callback would compute here, set again for each one so that a
        // point left by the callback before cannot pass.
        ctx()->scratchHit->point = {-7, -7, -7};
        EXPECT_NE(cb.fn(ctx(), &record), 0) << cb.name;
        // The quick modes have no use for the point of an unclipped hit.
        EXPECT_EQ(ctx()->scratchHit->point.z, cb.shaded ? 3.0 : -7.0) << cb.name;
    }
}

TEST_F(Acceptance, TheClipChainDecidesAtTheHitPoint)
{
    RenderRecord record{};
    record.tests = t.Above(5);  // z > 5
    // A unit direction with simple numbers: a distance of 7.5 gives (4.5, 0, 6), which passes z >
    // 5, and 6 gives z = 4.8, which does not. In parallel mode the distance is z itself, so 5.5
    // passes and 4.5 fails.
    ctx()->ray.direction = {0.6, 0, 0.8};
    ctx()->parallelOrigin = {1, 2, 0};
    for (const auto &cb : kCallbacks) {
        // Perspective points lie t along the ray, parallel ones at (x, y, t).
        const double accepted = cb.parallel ? 5.5 : 7.5, rejected = cb.parallel ? 4.5 : 6.0;
        ctx()->scratchHit->distance = rejected;
        EXPECT_EQ(cb.fn(ctx(), &record), 0) << cb.name;
        ctx()->scratchHit->distance = accepted;
        EXPECT_NE(cb.fn(ctx(), &record), 0) << cb.name;
        const V3 want = cb.parallel ? V3{1, 2, 5.5} : V3{4.5, 0, 6};
        EXPECT_DOUBLE_EQ(ctx()->scratchHit->point.x, want.x) << cb.name;
        EXPECT_DOUBLE_EQ(ctx()->scratchHit->point.y, want.y) << cb.name;
        EXPECT_DOUBLE_EQ(ctx()->scratchHit->point.z, want.z) << cb.name;
    }
    // A clip test whose outline misses the traced cell rejects the hit
    // unless it is inverted.
    record.tests->outlineMask = MaskOf(missing);
    for (const auto &cb : kCallbacks) {
        // At this distance z is 80 in perspective and 100 in parallel mode. Both pass z > 5, so a
        // rejection can only come from the outline.
        ctx()->scratchHit->distance = 100;
        // Set back for each callback, because the round before left the flag at 1.
        record.tests->invert = 0;
        EXPECT_EQ(cb.fn(ctx(), &record), 0) << cb.name;
        record.tests->invert = 1;
        EXPECT_NE(cb.fn(ctx(), &record), 0) << cb.name;
    }
}

TEST_F(Acceptance, ShadedHitsTakeTheContainingCsgMemberAsOwner)
{
    // The CSG group: a union of two balls of radius 1 at x = 0 and x = 3.
    RenderNode *left = Solid(t.Ball({0, 0, 0}, 1)), *right = Solid(t.Ball({3, 0, 0}, 1));
    RenderNode *group = Node(NodeKind::Union, nullptr, {left, right});
    RenderRecord record{};
    record.csgGroup = group;
    record.tests = t.Above(-0.5);
    ctx()->parallelOrigin = {3, 0, 0};
    // The squared distances to the ball centres decide: 0.25 is inside the right ball, while (1.5,
    // 0, 0) is 2.25 from both and outside. The last point is inside the left ball with 0.5625 but
    // has z = -0.75, below the clip at -0.5.
    const struct {
        const char *what;
        V3 ray;  // parallel position x, y and the distance
        int accepted;
        RenderNode *owner;
    } cases[] = {
        {"inside the right ball", {3, 0, 0.5}, 1, right},
        // a rejected candidate leaves the owner of the last accepted one
        {"between the balls", {1.5, 0, 0}, 0, right},
        {"inside the left ball", {0, 0.5, 0}, 1, left},
        {"inside a ball but clipped away", {0, 0, -0.75}, 0, left},  // the owner stays as it was
    };
    // The cases share one record and must run in this order, since a rejected case expects the
    // owner set by the accepted one before it.
    for (const auto &c : cases) {
        ctx()->parallelOrigin = {c.ray.x, c.ray.y, 0};
        ctx()->scratchHit->distance = c.ray.z;
        EXPECT_EQ(AcceptHitShadedParallel(ctx(), &record) != 0, c.accepted != 0) << c.what;
        EXPECT_EQ(record.owner, c.owner) << c.what;
    }
    // The quick modes do not look for an owner.
    record.owner = nullptr;
    // This point lies in neither ball, and the shaded callback rejected it above. The quick one
    // accepts it because z = 0 passes the clip chain and the group is not searched.
    ctx()->parallelOrigin = {1.5, 0, 0};
    ctx()->scratchHit->distance = 0;
    EXPECT_NE(AcceptHitQuickParallel(ctx(), &record), 0);
    EXPECT_EQ(record.owner, nullptr);
    // With masks: a member whose outline misses the cell owns nothing there.
    right->outline = &missing.outline;
    // The first case accepted this same point. Now the right ball is skipped for its outline and
    // the left one is too far away, with 9.25 against 1, so the hit is rejected and the owner
    // stays null.
    ctx()->parallelOrigin = {3, 0, 0};
    ctx()->scratchHit->distance = 0.5;
    EXPECT_EQ(AcceptHitShadedParallel(ctx(), &record), 0);
    EXPECT_EQ(record.owner, nullptr);
}

}  // namespace
