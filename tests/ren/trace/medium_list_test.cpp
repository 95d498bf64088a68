// Medium lists: the fixed cells of a picture and what happens when they run
// out, the lists of the solids that contain a point (tree order, inversion,
// union and intersection levels, degenerate nodes), leaving and entering a
// record's object, tree order and material comparison.
//
// Most solids here carry an inside test that holds nowhere, so a plain
// solid never contains the point and an inverted one always does; balls
// around the origin hold points near it.
#include "../setup/pool_context_fixture.h"

#include "model/material_instance.h"
#include "platform/vorn/vorn.h"
#include "ren/render_context.h"
#include "ren/render_memory.h"
#include "ren/render_node.h"
#include "ren/render_record.h"
#include "ren/setup/inside_test.h"
#include "ren/trace/medium_list.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The fixture owns every node, test and payload, so lists and trees can hold plain pointers for
// the length of a test. Cells come from the context's free chain. Tests that take cells give them
// back and compare FreeCells() with kMediumCellCount, which shows a cell lost on any path they
// exercised.
class MediumLists : public PoolContext {
public:
    void SetUp() override
    {
        PoolContext::SetUp();
        context_->bestHit = &context_->hits[1];
        context_->scratchHit = &context_->hits[0];
        // A fatal failure here keeps the test body from running, so no test goes on with an
        // unfilled free chain.
        ASSERT_EQ(InitMediumCells(ctx()), 1);
        never_.kind = static_cast<uint8_t>(InsideTestKind::Never);
    }

    // A ball of the radius around the origin.
    RenderNode *Ball(double radius, bool inverted = false)
    {
        // Growing a deque at its end leaves references to its elements valid. The node keeps &t
        // and the test keeps b.payload, so a vector would leave both dangling after a
        // reallocation.
        InsideTest &t = tests_.emplace_back();
        BallData &b = balls_.emplace_back();
        // The squared radius goes last and the centre stays at zero. Ball(0.25) stores 0.0625, so
        // the point (0.5, 0, 0) with squared distance 0.25 lies outside it, while Ball(1) holds
        // that point.
        b.payload[3] = radius * radius;
        t.kind = static_cast<uint8_t>(InsideTestKind::Sphere);
        t.payload = b.payload;
        RenderNode *n = Solid(inverted);
        // Solid() has already set the never-holding test; this replaces it, and the inversion flag
        // set there stays.
        n->test = &t;
        return n;
    }
    // A solid holding the point exactly when it is inverted.
    RenderNode *Solid(bool inverted)
    {
        RenderNode &n = nodes_.emplace_back();
        // The kind only marks the node as a plain solid. Whether it holds a point is decided by
        // the test it refers to, together with NODE_INVERTED.
        n.kind = KindByte(NodeKind::Sphere);
        n.flags = inverted ? NODE_INVERTED : 0;
        // All plain solids share this one test, so changing never_ within a test changes every
        // node made by Solid().
        n.test = &never_;
        return &n;
    }
    // Makes a union or intersection over the members. It relinks them through Chain(), so a node
    // can stand in only one sibling list at a time, and putting it in a second one overwrites its
    // earlier links.
    RenderNode *Level(NodeKind kind, std::vector<RenderNode *> members, bool inverted = false)
    {
        RenderNode &n = nodes_.emplace_back();
        n.kind = KindByte(kind);
        n.flags = inverted ? NODE_INVERTED : 0;
        Chain(members);
        // Both heads name the same first member, since every member counts as visible here. An
        // empty level gets null instead of reading members[0].
        n.members = n.visibleMembers = members.empty() ? nullptr : members[0];
        return &n;
    }
    // Links the nodes as siblings, every one visible.
    static RenderNode *Chain(const std::vector<RenderNode *> &list)
    {
        // Writing i + 1 < size() keeps an empty list out of the loop, where size() - 1 would wrap
        // around. The last node's links are not touched: a fresh node ends the chain, one linked
        // earlier still leads on to its old sibling.
        for (size_t i = 0; i + 1 < list.size(); ++i)
            list[i]->next = list[i]->nextVisible = list[i + 1];
        return list.empty() ? nullptr : list[0];
    }
    // Counts along freeNext, the link of the free chain. Cells in a medium list are linked by next
    // and so are not counted.
    int FreeCells()
    {
        int n = 0;
        for (MediumCell *c = context_->mediumFree; c; c = c->freeNext)
            ++n;
        return n;
    }
    // Turns a list into its nodes in list order, so that one comparison checks membership, order
    // and duplicates together.
    static std::vector<RenderNode *> Nodes(MediumCell *list)
    {
        std::vector<RenderNode *> out;
        for (; list; list = list->next)
            out.push_back(list->node);
        return out;
    }
    // Builds a list by hand in exactly the given order, without any inside test or tree order, so
    // a test can choose its starting state. It needs one free cell for each node.
    MediumCell *List(const std::vector<RenderNode *> &nodes)
    {
        // The tail points at the link to be filled next, first the head and then each cell's next,
        // so the first cell needs no special case. A cell comes with next null, which ends the
        // list.
        MediumCell *head = nullptr, **tail = &head;
        for (RenderNode *n : nodes) {
            MediumCell *c = TakeMediumCell(ctx());
            c->node = n;
            *tail = c;
            tail = &c->next;
        }
        return head;
    }

    struct BallData {
        double payload[4] = {0, 0, 0, 0};  // centre, squared radius
    };
    // These are deques because nodes are linked by address while more are still being added.
    std::deque<RenderNode> nodes_;
    std::deque<InsideTest> tests_;
    std::deque<BallData> balls_;
    InsideTest never_{};
};

TEST_F(MediumLists, APictureHasAHundredCellsAndTheHundredAndFirstIsRefused)
{
    std::vector<MediumCell *> taken;
    for (int i = 0; i < kMediumCellCount; ++i) {
        MediumCell *c = TakeMediumCell(ctx());
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->next, nullptr);
        taken.push_back(c);
    }
    EXPECT_EQ(TakeMediumCell(ctx()), nullptr);
    // The free chain works last in, first out: the cell just given back is the next one handed
    // out. The second take also puts taken.back() in use again, so the loop below returns each
    // cell exactly once.
    GiveMediumCell(ctx(), taken.back());
    EXPECT_EQ(TakeMediumCell(ctx()), taken.back());
    for (MediumCell *c : taken)
        GiveMediumCell(ctx(), c);
    EXPECT_EQ(FreeCells(), kMediumCellCount);
}

TEST_F(MediumLists, NoCellsWhenThePoolIsExhausted)
{
    // A separate context whose budget of 100 is too small for the cells. Its pool has to be reset
    // by hand, as the fixture prepares only its own context.
    RenderContext poor{};
    poor.settings.memoryBudget = 100;
    PoolReset(&poor.mainPool);
    EXPECT_EQ(InitMediumCells(&poor), 0);
    // After the failed set-up a take must still answer null, so callers need only the one check
    // for "no cell".
    EXPECT_EQ(TakeMediumCell(&poor), nullptr);
    PoolFreeAll(&poor, &poor.mainPool);
}

TEST_F(MediumLists, ACopyKeepsTheOrderAndStopsShortWhenCellsRunOut)
{
    RenderNode *a = Solid(false), *b = Solid(false), *c = Solid(false);
    MediumCell *list = List({a, b, c});
    MediumCell *copy = nullptr;
    CopyMediumList(ctx(), list, &copy);
    EXPECT_EQ(Nodes(copy), (std::vector<RenderNode *>{a, b, c}));
    // The same variable receives the second copy, so CopyMediumList has to set the head anew and
    // not append to the list freed here.
    FreeMediumList(ctx(), copy);

    // Leave one free cell: the copy holds the first node only.
    std::vector<MediumCell *> hoard;
    // The original list keeps its three cells, so the hoard ends up with kMediumCellCount - 4 and
    // one cell stays free.
    while (FreeCells() > 1)
        hoard.push_back(TakeMediumCell(ctx()));
    CopyMediumList(ctx(), list, &copy);
    // Node a takes the last free cell and b finds none. What was copied is still a properly ended
    // list that can be walked and freed.
    EXPECT_EQ(Nodes(copy), (std::vector<RenderNode *>{a}));
    FreeMediumList(ctx(), copy);
    for (MediumCell *h : hoard)
        GiveMediumCell(ctx(), h);
    FreeMediumList(ctx(), list);
    EXPECT_EQ(FreeCells(), kMediumCellCount);
}

TEST_F(MediumLists, PointListsFollowTreeOrderInversionAndLevels)
{
    struct Case {
        const char *name;
        // builds the sibling chain and names the nodes expected in the list
        std::function<RenderNode *(MediumLists &, std::vector<RenderNode *> &)> build;
        // The inside state the walk starts with; each inversion on the way down flips it.
        int parity;
    };
    const Case cases[] = {
        {"plain solids are outside, inverted ones inside, in tree order",
         [](MediumLists &f, std::vector<RenderNode *> &want) {
             // With parity 0 an inverted solid answers 0 ^ 1 = 1 and a plain one 0 ^ 0 = 0, so a
             // and c are listed and b is passed over.
             RenderNode *a = f.Solid(true), *b = f.Solid(false), *c = f.Solid(true);
             want = {a, c};
             return Chain({a, b, c});
         },
         0},
        {"start parity 1 flips every answer",
         [](MediumLists &f, std::vector<RenderNode *> &want) {
             // With parity 1 the inverted solid gives 1 ^ 1 = 0 and the plain one 0 ^ 1 = 1, so
             // only b is listed.
             RenderNode *a = f.Solid(true), *b = f.Solid(false);
             want = {b};
             return Chain({a, b});
         },
         1},
        {"a union contributes each member that holds the point",
         [](MediumLists &f, std::vector<RenderNode *> &want) {
             // The union node itself never appears in the list, only its members that hold the
             // point. The walk then goes on to the union's sibling c.
             RenderNode *a = f.Solid(true), *b = f.Solid(false), *c = f.Solid(true);
             RenderNode *u = f.Level(NodeKind::Union, {a, b});
             want = {a, c};
             return Chain({u, c});
         },
         0},
        {"an inverted union flips its members",
         [](MediumLists &f, std::vector<RenderNode *> &want) {
             // The level's inversion combines with the member's own: a gives 1 ^ 1 = 0 and b gives
             // 0 ^ 1 = 1.
             RenderNode *a = f.Solid(true), *b = f.Solid(false);
             RenderNode *u = f.Level(NodeKind::Union, {a, b}, true);
             want = {b};
             return u;
         },
         0},
        {"an intersection whose later members miss the point adds nothing",
         [](MediumLists &f, std::vector<RenderNode *> &want) {
             // The first member holds the point, but the clip does not, so the point is outside
             // the intersection and first must not be listed.
             RenderNode *first = f.Solid(true), *clip = f.Solid(false);
             want = {};
             return f.Level(NodeKind::Intersection, {first, clip});
         },
         0},
        {"an inverted intersection whose later members miss the point lets the first decide",
         [](MediumLists &f, std::vector<RenderNode *> &want) {
             // The clip misses, so the point is outside the intersection and therefore inside its
             // inverse. The first member's answer is flipped as well, 0 ^ 1 = 1, and it is the
             // medium listed.
             RenderNode *first = f.Solid(false), *clip = f.Solid(false);
             want = {first};
             return f.Level(NodeKind::Intersection, {first, clip}, true);
         },
         0},
        {"a degenerate node adds nothing and the walk goes on",
         [](MediumLists &f, std::vector<RenderNode *> &want) {
             // Made directly and not through Solid(), so no inside test is set on it. The walk has
             // to go by the kind and pass on to the next sibling.
             RenderNode &d = f.nodes_.emplace_back();
             d.kind = KindByte(NodeKind::Degenerate);
             RenderNode *a = f.Solid(true);
             want = {a};
             return Chain({&d, a});
         },
         0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RenderNode *> want;
        // The build also fills want, so it has to run before the comparison below.
        RenderNode *first = c.build(*this, want);
        MediumCell *list = nullptr;
        EXPECT_EQ(BuildMediumList(ctx(), V3{0, 0, 0}, first, &list, c.parity), 1);
        EXPECT_EQ(Nodes(list), want);
        FreeMediumList(ctx(), list);
        // Checked after every case, so a cell lost by one shape of tree is reported under that
        // case's name.
        EXPECT_EQ(FreeCells(), kMediumCellCount);
    }
}

TEST_F(MediumLists, NestedBallsAndIntersectionsHoldThePointWhereTheirTestsDo)
{
    // The squared distance from the origin is 0.25, to be compared with the squared radii used
    // below: 0.0625 for radius 0.25, 1 for radius 1 and 4 for radius 2.
    const V3 point{0.5, 0, 0};
    struct Case {
        const char *name;
        std::function<RenderNode *(MediumLists &, std::vector<RenderNode *> &)> build;
    };
    const Case cases[] = {
        {"two nested balls, in tree order: the earlier one dominates",
         [](MediumLists &f, std::vector<RenderNode *> &want) {
             RenderNode *inner = f.Ball(1), *outer = f.Ball(2), *far = f.Ball(0.25);
             want = {inner, outer};
             return Chain({inner, far, outer});
         }},
        {"an inverted ball holds what lies outside it",
         [](MediumLists &f, std::vector<RenderNode *> &want) {
             // The point is outside the small ball, so its inverse holds it. It is inside the unit
             // ball, so that inverse does not.
             RenderNode *hole = f.Ball(0.25, true), *ball = f.Ball(1, true);
             want = {hole};
             return Chain({hole, ball});
         }},
        {"an intersection counts when every later member holds the point; then the first decides",
         [](MediumLists &f, std::vector<RenderNode *> &want) {
             // The clip's 4 exceeds 0.25, so the first member is asked, and its 1 exceeds 0.25
             // too. The clip only limits and is not listed as a medium.
             RenderNode *first = f.Ball(1), *clip = f.Ball(2);
             want = {first};
             return f.Level(NodeKind::Intersection, {first, clip});
         }},
        {"the first member of a holding intersection may still miss",
         [](MediumLists &f, std::vector<RenderNode *> &want) {
             // The clip holds the point, but 0.25 exceeds the first member's 0.0625, so passing
             // the clips alone is not enough.
             RenderNode *first = f.Ball(0.25), *clip = f.Ball(2);
             want = {};
             return f.Level(NodeKind::Intersection, {first, clip});
         }},
        {"an inverted intersection that holds the point adds nothing",
         [](MediumLists &f, std::vector<RenderNode *> &want) {
             RenderNode *first = f.Ball(1), *clip = f.Ball(2);
             want = {};
             return f.Level(NodeKind::Intersection, {first, clip}, true);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RenderNode *> want;
        RenderNode *first = c.build(*this, want);
        MediumCell *list = nullptr;
        EXPECT_EQ(BuildMediumList(ctx(), point, first, &list, 0), 1);
        EXPECT_EQ(Nodes(list), want);
        FreeMediumList(ctx(), list);
    }
}

TEST_F(MediumLists, RunningOutOfCellsWhileBuildingAnswersZeroAndKeepsWhatFitted)
{
    std::vector<RenderNode *> solids;
    // Five more solids than cells, each holding the point, so the walk must run dry before the end
    // of the chain.
    for (int i = 0; i < kMediumCellCount + 5; ++i)
        solids.push_back(Solid(true));
    MediumCell *list = nullptr;
    EXPECT_EQ(BuildMediumList(ctx(), V3{1, 2, 3}, Chain(solids), &list, 0), 0);
    const std::vector<RenderNode *> got = Nodes(list);
    // Fatal on a mismatch, because front() and back() below are undefined on an empty vector.
    ASSERT_EQ(got.size(), static_cast<size_t>(kMediumCellCount));
    EXPECT_EQ(got.front(), solids.front());
    EXPECT_EQ(got.back(), solids[kMediumCellCount - 1]);
    EXPECT_EQ(TakeMediumCell(ctx()), nullptr);
    // The partial list belongs to the caller even when the answer is 0, and its cells are lost
    // unless it is freed.
    FreeMediumList(ctx(), list);
    EXPECT_EQ(FreeCells(), kMediumCellCount);
}

TEST_F(MediumLists, LeavingAnObjectRemovesTheMediaItStandsFor)
{
    RenderNode *outer = Solid(true), *a = Solid(true), *b = Solid(true), *other = Solid(true);
    RenderNode *u = Level(NodeKind::Union, {a, b});
    Chain({outer, u, other});
    struct Case {
        const char *name;
        // The node that was hit and the group it was hit through; a null group means the owner
        // stands alone.
        RenderNode *owner, *csg;
        std::vector<RenderNode *> left;
    };
    // The group takes precedence over the owner. In the second case the owner is b, yet a goes as
    // well because both are members of u. In the third only the intersection's first member goes.
    const Case cases[] = {
        {"a solid owner goes", a, nullptr, {outer, b, other}},
        {"a union group takes all its members", b, u, {outer, other}},
        {"an intersection group stands for its first member",
         other, Level(NodeKind::Intersection, {other, Solid(false)}), {outer, a, b}},
        {"an owner not in the list changes nothing", Solid(true), nullptr, {outer, a, b, other}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The removal edits the list in place, so every case starts from a new one.
        MediumCell *list = List({outer, a, b, other});
        RenderRecord record{};
        record.owner = c.owner;
        record.csgGroup = c.csg;
        RemoveRecordMedia(ctx(), &list, &record);
        EXPECT_EQ(Nodes(list), c.left);
        FreeMediumList(ctx(), list);
        EXPECT_EQ(FreeCells(), kMediumCellCount);
    }
}

TEST_F(MediumLists, EnteringAnObjectInsertsItsMediaInTreeOrder)
{
    RenderNode *a = Solid(true), *b = Solid(true), *c = Solid(true), *d = Solid(true);
    RenderNode *u = Level(NodeKind::Union, {b, c});
    // The record carries no position in the tree; the order comes from the context's visible
    // chain. Seen through the union it reads a, b, c, d, which is the order every expected list
    // below follows.
    context_->visible = Chain({a, u, d});

    struct Case {
        const char *name;
        std::vector<RenderNode *> before;
        RenderNode *owner, *csg;
        std::vector<RenderNode *> after;
    };
    // The solids are all inverted, so each holds the hit point wherever it is. The group case can
    // therefore expect both b and c although its owner is only b.
    const Case cases[] = {
        {"into an empty list", {}, c, nullptr, {c}},
        {"between earlier and later media", {a, d}, c, nullptr, {a, c, d}},
        {"in front of every later medium", {d}, a, nullptr, {a, d}},
        {"a union group brings each member that holds the hit point", {a, d}, b, u, {a, b, c, d}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        MediumCell *list = List(k.before);
        RenderRecord record{};
        record.owner = k.owner;
        record.csgGroup = k.csg;
        EXPECT_EQ(AddRecordMedia(ctx(), &list, &record), 1);
        EXPECT_EQ(Nodes(list), k.after);
        FreeMediumList(ctx(), list);
        EXPECT_EQ(FreeCells(), kMediumCellCount);
    }
}

TEST_F(MediumLists, EnteringWithoutFreeCellsAnswersZeroAndLeavesTheListWhole)
{
    RenderNode *a = Solid(true), *b = Solid(true), *c = Solid(true);
    RenderNode *u = Level(NodeKind::Union, {b, c});
    context_->visible = Chain({a, u});
    // This list takes its cell before the hoard empties the free chain; taken afterwards there
    // would be none for it.
    MediumCell *list = List({a});
    std::vector<MediumCell *> hoard;
    while (MediumCell *h = TakeMediumCell(ctx()))
        hoard.push_back(h);

    RenderRecord solid{};
    solid.owner = b;
    EXPECT_EQ(AddRecordMedia(ctx(), &list, &solid), 0);
    EXPECT_EQ(Nodes(list), (std::vector<RenderNode *>{a}));

    // With one cell the union's walk fills it and fails on the second
    // member; what it built goes back.
    GiveMediumCell(ctx(), hoard.back());
    // The cell just given back must leave the hoard, or the final loop would put it into the free
    // chain a second time.
    hoard.pop_back();
    RenderRecord group{};
    group.owner = b;
    group.csgGroup = u;
    EXPECT_EQ(AddRecordMedia(ctx(), &list, &group), 0);
    EXPECT_EQ(Nodes(list), (std::vector<RenderNode *>{a}));
    // The one cell is free again, so the half-built union list was returned and not spliced into
    // the caller's list.
    EXPECT_EQ(FreeCells(), 1);

    for (MediumCell *h : hoard)
        GiveMediumCell(ctx(), h);
    FreeMediumList(ctx(), list);
    EXPECT_EQ(FreeCells(), kMediumCellCount);
}

TEST_F(MediumLists, AnObjectEnteredWithoutFreeCellsTakesTheCellsOfTheWeakestMedia)
{
    RenderNode *a = Solid(true), *b = Solid(true), *c = Solid(true), *d = Solid(true);
    RenderNode *u = Level(NodeKind::Union, {b, c});
    context_->visible = Chain({a, u, d});
    std::vector<MediumCell *> hoard;
    // Two cells stay in the list and the loop below takes all the rest, so any new medium can only
    // get a cell from the list itself.
    MediumCell *list = List({a, d});
    while (MediumCell *h = TakeMediumCell(ctx()))
        hoard.push_back(h);

    struct Case {
        const char *name;
        RenderNode *owner, *csg;
        std::vector<RenderNode *> after;
    };
    // Media late in tree order are given up first. Entering c costs d its cell and leaves a, c.
    // Entering the union needs two cells, so first d and then a must go, leaving b, c.
    const Case cases[] = {
        {"a solid gets the last medium's cell", c, nullptr, {a, c}},
        {"a union group takes as many cells as it needs", b, u, {b, c}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        // Freeing first is what lets List() succeed: the old list's two cells are the only ones
        // available, and the new list uses both.
        FreeMediumList(ctx(), list);
        list = List({a, d});
        RenderRecord record{};
        record.owner = k.owner;
        record.csgGroup = k.csg;
        EXPECT_EQ(EnterRecordMedia(ctx(), &list, &record), 1);
        EXPECT_EQ(Nodes(list), k.after);
        EXPECT_EQ(FreeCells(), 0);
    }

    // Not even an empty list has room: nothing is entered.
    FreeMediumList(ctx(), list);
    list = nullptr;
    // Takes the two cells just freed from the list, so that neither the free chain nor the list
    // has one to offer.
    for (MediumCell *cell = TakeMediumCell(ctx()); cell; cell = TakeMediumCell(ctx()))
        hoard.push_back(cell);
    RenderRecord solid{};
    solid.owner = c;
    EXPECT_EQ(EnterRecordMedia(ctx(), &list, &solid), 0);
    EXPECT_EQ(list, nullptr);

    for (MediumCell *h : hoard)
        GiveMediumCell(ctx(), h);
    EXPECT_EQ(FreeCells(), kMediumCellCount);
}

TEST_F(MediumLists, TreeOrderLooksThroughLevels)
{
    RenderNode *a = Solid(false), *b = Solid(false), *c = Solid(false), *d = Solid(false), *e = Solid(false);
    RenderNode *clip = Solid(false);
    RenderNode *u = Level(NodeKind::Union, {b, c});
    RenderNode *x = Level(NodeKind::Intersection, {d, clip});
    RenderNode *first = Chain({a, u, x, e});
    struct Case {
        RenderNode *p, *q;
        // 1 when p comes before q, -1 when it comes after, 0 when neither has a place in the
        // order.
        int order;
    };
    // The order seen from first is a, b, c, d, e, since unions count through their members and an
    // intersection through its first. Where just one of the two nodes is found, that one counts as
    // the earlier.
    const Case cases[] = {
        {a, b, 1}, {b, a, -1}, {b, c, 1}, {c, d, 1}, {e, d, -1},
        {a, clip, 1},   // the clip member is no place of the order
        {clip, a, -1},
        {clip, Solid(false), 0},
    };
    for (const Case &k : cases)
        EXPECT_EQ(CompareNodeOrder(k.p, k.q, first), k.order);
    // Asked at u, which holds c but not a, the answer is that c comes first, although from the
    // head of the chain a would. The next line does the same with d at x.
    EXPECT_EQ(CompareNodeOrderAt(c, a, u), 1);
    EXPECT_EQ(CompareNodeOrderAt(d, a, x), 1);
}

TEST_F(MediumLists, NodeWithinFollowsDecidingMembers)
{
    RenderNode *a = Solid(false), *b = Solid(false), *clip = Solid(false);
    RenderNode *u = Level(NodeKind::Union, {a, b});
    RenderNode *x = Level(NodeKind::Intersection, {u, clip});
    EXPECT_EQ(NodeWithin(a, a), 1);
    EXPECT_EQ(NodeWithin(a, b), 0);
    EXPECT_EQ(NodeWithin(b, u), 1);
    // The path leads through two levels: u is the deciding first member of x, and b is a member of
    // u. The clip is a member of x as well but decides nothing, so it is not within it.
    EXPECT_EQ(NodeWithin(b, x), 1);
    EXPECT_EQ(NodeWithin(clip, x), 0);
    // The list is the sibling chain starting at a. It reaches b and ends there, so clip, which
    // follows u on another chain, is not found.
    EXPECT_EQ(NodeWithinList(b, a), 1);
    EXPECT_EQ(NodeWithinList(clip, a), 0);
}

TEST_F(MediumLists, SameMaterialComparesTheFirstLayersInstances)
{
    // Both instances have equal contents, so only their identity can tell them apart.
    MaterialInstance glass{}, water{};
    MaterialInstance *glassRef = &glass, *waterRef = &water;
    // The two glass cells are separate objects that refer to one instance, so comparing the cells'
    // addresses would wrongly call g1 and g2 different.
    LayerCell glass1{nullptr, &glassRef}, glass2{nullptr, &glassRef}, water1{nullptr, &waterRef};
    RenderNode *bare1 = Solid(false), *bare2 = Solid(false);
    RenderNode *g1 = Solid(false), *g2 = Solid(false), *w = Solid(false);
    g1->layers = &glass1;
    g2->layers = &glass2;
    w->layers = &water1;
    // Two nodes without layers count as the same material, while a node with layers never matches
    // one without, whichever comes first.
    EXPECT_EQ(SameMaterial(bare1, bare2), 1);
    EXPECT_EQ(SameMaterial(g1, g2), 1);
    EXPECT_EQ(SameMaterial(g1, w), 0);
    EXPECT_EQ(SameMaterial(g1, bare1), 0);
    EXPECT_EQ(SameMaterial(bare1, w), 0);
}

}  // namespace
