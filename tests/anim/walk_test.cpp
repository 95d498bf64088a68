// The method-tree walk: time windows, the local and previous times a method
// node sees, how a node's narrowing passes to the nodes after it, the method
// counts behind extra passes, and a walk that method code changes under it.
#include "anim/gp_error.h"
#include "anim/gp_walk.h"
#include "tests/anim/anim_fixture.h"

#include <cmath>

namespace {

TEST(TimeWindow, StretchesTheWindowOfEachUnitToTheWholeUnit)
{
    struct Case {
        double x, s, e, expected;
    } cases[] = {
        {0.25, 0, 1, 0.25},           // default window
        {1.0, 0, 1, 1.0},             // whole part 1, fraction 0
        {0.1, 0.2, 0.8, 0.0},         // before the window: the unit's start
        {0.5, 0.2, 0.8, 0.5},
        {0.9, 0.2, 0.8, 1.0},         // after it: the unit's end
        {1.3, 0.2, 0.8, 1.0 + 0.1 / 0.6},  // cycle 1 keeps counting
        {2.0, 0.2, 0.8, 2.0},
        {0.7, 0.3, 0.3, 0.4},         // no width: counts as 1
        {0.2, 0.3, 0.30005, 0.0},
        {0.5, 0.8, 0.2, 0.0},         // reversed window: width |e - s|
        {0.9, 0.8, 0.2, 0.1 / 0.6},
        {-0.3, 0, 1, 0.0},            // negative: stays at the whole part
        {-1.5, 0, 1, -1.0},
        {NAN, 0, 1, NAN},
    };
    for (const Case &c : cases) {
        double x = c.x;
        GpWindowComponent(&x, c.s, c.e);
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(x));
        else
            EXPECT_NEAR(x, c.expected, 1e-12) << c.x << " in [" << c.s << ", " << c.e << "]";
    }
}

class Walk : public AnimFixture {
protected:
    void SetUp() override
    {
        AnimFixture::SetUp();
        // The method word logs the node, its local time t, previous time fx
        // and time step dt of every call.
        ASSERT_EQ(Run("VARIABLE calls 0 calls STORE CREATE log 8192 ALLOT "
                      ": SLOT log calls FETCH 32 * + ; "
                      ": LOGGER o1 FETCH SLOT STORE t FFETCH SLOT 8 + FSTORE fx FFETCH SLOT 16 + FSTORE "
                      "  dt FFETCH SLOT 24 + FSTORE calls FETCH 1 + calls STORE 1 ; "
                      "& LOGGER \"LOGGER\" MTH_CREATE"),
                  1)
            << out;
        logger = static_cast<int>(reinterpret_cast<MethodEntry *>(VnlPopInt(vnl))->id);
        gp->frames = 40;
    }

    struct Call {
        ObjectNode *node;
        double t, prev, dt;
    };
    int Calls() { return static_cast<int>(Integer("calls FETCH")); }
    Call CallAt(int k)
    {
        std::string slot = "log " + std::to_string(k * 32) + " + ";
        Call c;
        c.node = reinterpret_cast<ObjectNode *>(Integer(slot + "FETCH"));
        c.t = Float(slot + "8 + FFETCH");
        c.prev = Float(slot + "16 + FFETCH");
        c.dt = Float(slot + "24 + FFETCH");
        return c;
    }
    void SetVector(ObjectNode *node, const char (&id)[5], V3 v) { TagSet(&node->tags, TagId(id), &v); }
    V3 Vector(ObjectNode *node, const char (&id)[5])
    {
        V3 v{-99, -99, -99};
        TagGet(node->tags, TagId(id), &v, 0);
        return v;
    }

    static void Remove(ObjectNode *node)
    {
        ObjUnlink(node);
        ObjFree(node);
    }

    int logger = 0;
};

TEST_F(Walk, WindowPhaseFrequencyAndCompressionNarrowTheLocalTime)
{
    struct Case {
        V3 start, end, phase, frequency;
        int compress;
        double t, local, passed;  // the node's local time, what later nodes see
    } cases[] = {
        {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, 0, 0.25, 0.25, 0.25},
        {{0.2, 0, 0}, {0.8, 1, 1}, {0, 0, 0}, {1, 1, 1}, 0, 0.5, 0.5, 0.5},
        {{0.2, 0, 0}, {0.8, 1, 1}, {0, 0, 0}, {2, 1, 1}, 0, 0.65, 1.5, 1.5},
        {{0, 0, 0}, {1, 1, 1}, {0.1, 0, 0}, {1, 1, 1}, 0, 0.5, 0.6, 0.6},
        // Compression touches the local time only, before the phase.
        {{0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, 1, 1.0, 0.975, 1.0},
        {{0, 0, 0}, {1, 1, 1}, {0.5, 0, 0}, {1, 1, 1}, 1, 1.0, 1.475, 1.5},
    };
    for (const Case &c : cases) {
        ObjectNode *node = AddMethod(root, logger, "windowed");
        SetVector(node, "VTIS", c.start);
        SetVector(node, "VTIE", c.end);
        SetVector(node, "VPHS", c.phase);
        SetVector(node, "VFRQ", c.frequency);
        TagSet(&node->tags, TagId("ITRF"), c.compress);
        ObjectNode *after = AddMethod(root, logger, "after");
        int first = Calls();
        ASSERT_EQ(GpEvaluateAt(c.t), 1);
        EXPECT_NEAR(CallAt(first).t, c.local, 1e-12) << c.t;
        EXPECT_NEAR(CallAt(first + 1).t, c.passed, 1e-12) << c.t;
        EXPECT_NEAR(Vector(node, "VTIM").x, c.local, 1e-12);
        Remove(node);
        Remove(after);
    }
}

TEST_F(Walk, APreviousTimeIsTheLastLocalTimeAndTheFirstIsTheNarrowedTime)
{
    ObjectNode *node = AddMethod(root, logger, "mover");
    TagSet(&node->tags, TagId("ITRF"), 1);
    SetVector(node, "VTIP", V3{0, 0, 0});
    gp->seconds = 2.0;
    ASSERT_EQ(GpEvaluateAt(0.5), 1);
    Call first = CallAt(0);
    // First evaluation: prev is the narrowed time before the compression.
    EXPECT_DOUBLE_EQ(first.t, 0.5 * 0.975);
    EXPECT_DOUBLE_EQ(first.prev, 0.5);
    EXPECT_DOUBLE_EQ(first.dt, (0.5 * 0.975 - 0.5) * 2.0);
    EXPECT_DOUBLE_EQ(Vector(node, "VTIP").x, 0.5);

    ASSERT_EQ(GpEvaluateAt(1.0), 1);
    Call second = CallAt(1);
    EXPECT_DOUBLE_EQ(second.prev, 0.5 * 0.975);
    EXPECT_DOUBLE_EQ(second.t, 0.975);
    EXPECT_DOUBLE_EQ(second.dt, (0.975 - 0.5 * 0.975) * 2.0);
    EXPECT_DOUBLE_EQ(Vector(node, "VTIP").x, 1.0);

    // Running backwards gives a negative step.
    ASSERT_EQ(GpEvaluateAt(0.0), 1);
    EXPECT_LT(CallAt(2).dt, 0.0);
}

TEST_F(Walk, ANodeThatDoesNotPassItsTimeOnNarrowsOnlyItsChildren)
{
    for (int inherit : {1, 0}) {
        ObjectNode *level = AddNode(root, 0, "level");
        ObjectNode *windowed = AddMethod(level, logger, "windowed");
        SetVector(windowed, "VTIS", V3{0.5, 0, 0});
        if (inherit == 0)
            TagSet(&windowed->tags, TagId("IINH"), 0);
        ObjectNode *inner = AddMethod(windowed, logger, "inner");
        ObjectNode *next = AddMethod(level, logger, "next");
        int first = Calls();
        ASSERT_EQ(GpEvaluateAt(0.75), 1);
        ASSERT_EQ(Calls() - first, 3);
        EXPECT_EQ(CallAt(first).node, windowed);
        EXPECT_DOUBLE_EQ(CallAt(first).t, 0.5);
        EXPECT_EQ(CallAt(first + 1).node, inner);
        EXPECT_DOUBLE_EQ(CallAt(first + 1).t, 0.5);
        EXPECT_EQ(CallAt(first + 2).node, next);
        EXPECT_DOUBLE_EQ(CallAt(first + 2).t, inherit ? 0.5 : 0.75);
        Remove(level);
    }
}

TEST_F(Walk, CountsMethodNodesOfTheWholeSubtree)
{
    ObjectNode *a = AddMethod(root, 8, "key1");
    AddMethod(a, 8, "key2");
    ObjectNode *level = AddNode(root, 0, "level");
    AddMethod(level, 15, "skeleton");
    AddMethod(level, 14, "simple");
    AddMethod(AddNode(level, 0, "deep"), 27, "shrink");
    EXPECT_EQ(GpCountKeyframeMethods(root, 0), 2);
    EXPECT_EQ(GpCountMethods(root, 0), 2);
    EXPECT_EQ(GpCountShrinkMapMethods(root, 0), 1);
    EXPECT_EQ(GpCountMethods(root, 5), 7);
    EXPECT_EQ(GpCountKeyframeMethods(level, 0), 0);
}

TEST_F(Walk, ARootThatIsNoLevelOrHasNoChildrenEvaluatesDoingNothing)
{
    EXPECT_EQ(GpEvaluateAt(0.5), 1);
    AddMethod(root, logger, "m");
    root->type = TypeId(ObjectType::Cube);
    EXPECT_EQ(GpEvaluateAt(0.5), 1);
    EXPECT_EQ(Calls(), 0);
    root->type = 0;
    g_vorn->sceneRoot = nullptr;
    EXPECT_EQ(GpEvaluateAt(0.5), 1);
    g_vorn->sceneRoot = root;
}

// ---- method code that changes the tree while the walk runs --------------

// KILL ( node -- ): unlinks the node and frees it with its subtree.
void KillWord(VnlContext *c)
{
    auto *node = reinterpret_cast<ObjectNode *>(VnlPopInt(c));
    ObjUnlink(node);
    ObjFree(node);
}

class ChangingWalk : public Walk {
protected:
    void SetUp() override
    {
        Walk::SetUp();
        VnlNewHeader(vnl, "KILL");
        VnlCompileCell(vnl, reinterpret_cast<VnlCell>(&KillWord));
        ASSERT_EQ(Run("VARIABLE victim VARIABLE other"), 1);
    }
    // A method whose word runs the body.
    int Method(const std::string &word, const std::string &body)
    {
        EXPECT_EQ(Run(": " + word + " " + body + " ; & " + word + " \"" + word + "\" MTH_CREATE"), 1) << out;
        return static_cast<int>(reinterpret_cast<MethodEntry *>(VnlPopInt(vnl))->id);
    }
    // Handles are longer than a number token may be: stored directly.
    void SetHandle(const char *variable, ObjectNode *node)
    {
        VnlCell xt;
        ASSERT_TRUE(VnlFindWord(vnl, variable, &xt, nullptr, nullptr));
        *(reinterpret_cast<VnlCell *>(xt) + 1) = reinterpret_cast<VnlCell>(node);
    }
};

TEST_F(ChangingWalk, AMethodThatDeletesItselfOrItsNeighboursLeavesTheWalkOnLiveNodes)
{
    // Deletes itself: the nodes after it are still walked.
    ObjectNode *level = AddNode(root, 0, "level");
    AddMethod(level, Method("SELFKILL", "o1 FETCH KILL 1"), "self");
    ObjectNode *after = AddMethod(level, logger, "after");
    ASSERT_EQ(GpEvaluateAt(0.5), 1);
    ASSERT_EQ(Calls(), 1);
    EXPECT_EQ(CallAt(0).node, after);
    EXPECT_EQ(level->child, after);
    Remove(level);

    // Deletes the node after it: the walk goes on with the one after that.
    level = AddNode(root, 0, "level");
    AddMethod(level, Method("NEXTKILL", "victim FETCH KILL 1"), "killer");
    SetHandle("victim", AddMethod(level, logger, "victim"));
    ObjectNode *third = AddMethod(level, logger, "third");
    ASSERT_EQ(GpEvaluateAt(0.5), 1);
    ASSERT_EQ(Calls(), 2);
    EXPECT_EQ(CallAt(1).node, third);
    Remove(level);

    // Deletes the node before it and itself: nothing is left to go on from
    // in this level; the walk goes on in the level above.
    level = AddNode(root, 0, "level");
    ObjectNode *before = AddMethod(level, logger, "before");
    SetHandle("victim", before);
    AddMethod(level, Method("TWOKILL", "victim FETCH KILL o1 FETCH KILL 1"), "killer");
    AddMethod(level, logger, "skipped");
    ObjectNode *tail = AddMethod(root, logger, "tail");
    ASSERT_EQ(GpEvaluateAt(0.5), 1);
    ASSERT_EQ(Calls(), 4);
    EXPECT_EQ(CallAt(2).node, before);
    EXPECT_EQ(CallAt(3).node, tail);
    Remove(level);
    Remove(tail);
}

TEST_F(ChangingWalk, AMethodThatDeletesItsLevelOrTheRootEndsThatPartOfTheWalk)
{
    ObjectNode *level = AddNode(root, 0, "level");
    ObjectNode *inner = AddNode(level, 0, "inner");
    AddMethod(inner, Method("LEVELKILL", "o2 FETCH KILL 1"), "killer");
    AddMethod(inner, logger, "skipped");
    AddMethod(level, logger, "skipped too");
    ObjectNode *tail = AddMethod(root, logger, "tail");
    ASSERT_EQ(GpEvaluateAt(0.5), 1);
    ASSERT_EQ(Calls(), 2);
    EXPECT_EQ(CallAt(0).node, level->child);
    EXPECT_EQ(CallAt(1).node, tail);
    EXPECT_EQ(level->child->next, nullptr);

    // The scene root itself: the evaluation fails, nothing freed is read.
    AddMethod(root, Method("ROOTKILL", "o2 FETCH KILL 1"), "killer");
    AddMethod(root, logger, "never");
    EXPECT_EQ(GpEvaluateAt(0.5), 0);
    EXPECT_EQ(g_vorn->sceneRoot, nullptr);
    EXPECT_EQ(Calls(), 4);  // "skipped too" and "tail" ran before the killer
    root = nullptr;
}

TEST_F(ChangingWalk, ATextThatDeletesObjectsOfMethod12SkipsThemSafely)
{
    // While the first object is worked on the text deletes the last one;
    // the second one it deletes while that one is worked on.
    ASSERT_EQ(Run(": MAYBEKILL o1 FETCH victim FETCH = IF o1 FETCH KILL ENDIF other FETCH KILL 0 other STORE ;"), 1)
        << out;
    ObjectNode *method = AddMethod(root, 12, "vnl");
    SetText(method, TagId("SVNL"), "MAYBEKILL 5.0 a FSTORE");
    ObjectNode *a = AddNode(root, 0, "a");
    SetHandle("victim", AddNode(root, 0, "b"));
    ObjectNode *c = AddNode(root, 0, "c");
    SetHandle("other", AddNode(root, 0, "d"));
    ASSERT_EQ(GpEvaluateAt(0.5), 1);
    EXPECT_EQ(Vector(a, "VVEL").x, 5.0);
    EXPECT_EQ(Vector(c, "VVEL").x, 5.0);
    EXPECT_EQ(root->child, method);
    EXPECT_EQ(method->next, a);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(c->next, nullptr);
}

}  // namespace
