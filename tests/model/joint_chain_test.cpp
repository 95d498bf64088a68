// Joint chains and inverse kinematics: segments of joints bent towards a
// goal, the chains of skeletons, lines and point groups built from a
// script's objects, message 16 moving a joint with the chains hanging on
// it, and the "ISPI"/"VSOF" attachments.
#include "tests/support/scene_fixture.h"

#include "core/tag_list.h"
#include "core/vector_ops.h"
#include "model/control_value.h"
#include "model/description.h"
#include "model/joint_chain.h"
#include "model/message_id.h"
#include "model/object_tree.h"
#include "model/skeleton_class.h"

#include <cmath>
#include <string>

namespace {

// The axis is z, so chains laid out in the xy plane bend within it. The minimums stay 0 and the
// maximums are a full turn, which leaves the angles unrestricted unless a test narrows them. The
// length is the distance to the next joint; the solver tests give the last joint 0.
Joint MakeJoint(V3 pos, double length, double stiffness = 0)
{
    Joint j{};
    j.pos = pos;
    j.axis = {0, 0, 1};
    j.length = length;
    j.aMax = j.bMax = j.cMax = kFullTurn;
    j.stiffness = stiffness;
    return j;
}

TEST(JointSegments, AGoalWithinReachIsReachedAndTheFirstJointStays)
{
    Joint j[3] = {MakeJoint({0, 0, 0}, 1), MakeJoint({1, 0, 0}, 1), MakeJoint({2, 0, 0}, 0)};
    // The goal is 1.5 away from joint 0 while the two bones together measure 2, so the chain has
    // to fold to meet it.
    const V3 goal = {1.5 * std::cos(0.5), 1.5 * std::sin(0.5), 0};
    EXPECT_EQ(SolveIkSegment(j, &goal, 2, nullptr), 1);
    EXPECT_LT(PointDistance(&j[2].pos, &goal), 0.0001);
    ExpectPointNear(j[0].pos, {0, 0, 0}, 0, "joint 0");
    // The bones are rigid: solving may turn them but must not stretch them.
    EXPECT_NEAR(PointDistance(&j[0].pos, &j[1].pos), 1.0, 1e-9);
    EXPECT_NEAR(PointDistance(&j[1].pos, &j[2].pos), 1.0, 1e-9);
}

TEST(JointSegments, AGoalOutOfReachLeavesTheChainStretchedTowardsIt)
{
    Joint j[3] = {MakeJoint({0, 0, 0}, 1), MakeJoint({1, 0, 0}, 1), MakeJoint({2, 0, 0}, 0)};
    // The goal is 3 away and the chain only 2 long. The result 0 reports the miss, yet the joints
    // have moved: they end up straight along the y axis.
    const V3 goal = {0, 3, 0};
    EXPECT_EQ(SolveIkSegment(j, &goal, 2, nullptr), 0);
    ExpectPointNear(j[1].pos, {0, 1, 0}, 1e-3, "joint 1");
    ExpectPointNear(j[2].pos, {0, 2, 0}, 1e-3, "joint 2");
}

TEST(JointSegments, AStiffJointMovesLessInTheFirstPass)
{
    // The first pass weighs each bend by (1 - stiffness) of the joints
    // around it.
    double moved[2];
    for (int stiff = 0; stiff < 2; ++stiff) {
        Joint j[3] = {MakeJoint({0, 0, 0}, 1), MakeJoint({1, 0, 0}, 1, 0.5 * stiff), MakeJoint({2, 0, 0}, 0)};
        const V3 goal = {1, 1, 0};
        // The middle joint belongs to both bones, so its factor counts twice: a stiffness of 0.5
        // gives w = 0.5 * 0.5 = 0.25, against 1 without stiffness.
        const double w = (1 - j[0].stiffness) * (1 - j[1].stiffness) * (1 - j[1].stiffness) * (1 - j[2].stiffness);
        TwoBoneStep(nullptr, &j[0], &j[1], &j[2], &goal, w, 1.0, &j[2]);
        const V3 before = {2, 0, 0};
        moved[stiff] = PointDistance(&j[2].pos, &before);
    }
    // The first check makes sure the loose chain moves at all; without it the comparison could
    // pass on tiny movements.
    EXPECT_GT(moved[0], 0.1);
    EXPECT_LT(moved[1], moved[0]);
}

TEST(JointSegments, AnglesOutsideTheRangesAreClamped)
{
    Joint r = MakeJoint({1, 0, 0}, 1);
    r.aMin = 0;
    r.aMax = 0.5;
    // The path turns a quarter at b, about 1.57, which is well above the allowed 0.5. The call
    // answers false and still delivers the clamped angle.
    const V3 a = {0, 0, 0}, b = {1, 0, 0}, c = {1, 1, 0};
    double first, second;
    EXPECT_FALSE(AnglesInRange(&first, &second, &a, &b, &c, &r.axis, &r));
    EXPECT_EQ(first, 0.5);
    V3 back;
    // The clamped angles are turned back into a third point at distance 1 from b. Measuring that
    // point must give the same angle, now accepted as within the range.
    SetAngles(first, second, &a, &b, &back, &r.axis, 1.0);
    double again1, again2;
    EXPECT_TRUE(AnglesInRange(&again1, &again2, &a, &b, &back, &r.axis, &r));
    EXPECT_NEAR(again1, 0.5, 1e-9);
}

// Scenes are built from script text and joints are moved by message, so these tests cover the
// whole way from the object tree to the solver. Positions are then read straight from the
// descriptions.
class JointChains : public SceneScript {
protected:
    // A level with a skeleton of joints (0,0,0), (1,0,0), (2,0,0) and, when
    // asked, a line of three points hanging on its last joint.
    ObjectNode *Skeleton(int mode, bool line)
    {
        // Tests that loop call this again after deleting the skeleton. The level is still there
        // then and only has to be made current; otherwise it is created first.
        std::string t = root() ? "\"/root\" O_FIND O_CURRENT DROP " : "0 \"root\" 0 \"C\" C_LEVEL DROP ";
        // Only the x coordinate differs between joints, so the bones lie along the x axis, each of
        // length 1, with all angle ranges open to a full turn.
        for (int i = 0; i < 3; ++i)
            t += "\"j\" " + std::to_string(i) + ".0 0.0 0.0 0.0 0.0 1.0 1.0 0.0 0.0 6.283185308 0.0 6.283185308 0.0 "
                 "6.283185308 ";
        t += "3 " + std::to_string(mode) + " 0" + HeadText("sk") + "C_SKELETON ";
        sk = Obj(t);
        if (line) {
            // The skeleton is made current first so that the line becomes its child. The line's
            // first point coincides with joint 2, which makes that joint the nearest one, at
            // offset zero.
            EXPECT_EQ(Run("\"/root/sk\" O_FIND O_CURRENT DROP 2.0 0.0 0.0 2.0 1.0 0.0 2.0 2.0 0.0 3 1 0" +
                          HeadText("arm") + "C_LINE DROP"),
                      1)
                << out;
            arm = ObjFind("/root/sk/arm");
        }
        return sk;
    }
    // The request is passed by address and lives only for the duration of the send. The answer is
    // 1 when the move was carried out and 0 when memory ran out.
    int Move(int k, V3 goal)
    {
        ControlValueRequest r{};
        r.index = k;
        r.value = goal;
        r.object = sk;
        return static_cast<int>(VnSendMsg(sk, MSG_SET_CONTROL, reinterpret_cast<intptr_t>(&r)));
    }
    // Within this fixture and its tests the name Joint means this method and hides the type. It
    // returns a copy, so a position taken before a move keeps its old value.
    V3 Joint(int i) { return static_cast<SkeletonDsc *>(sk->prim->dsc)->joints[i].pos; }
    V3 ArmPoint(int i) { return static_cast<LineDsc *>(arm->prim->dsc)->points[i]; }
    ObjectNode *sk = nullptr, *arm = nullptr;
};

TEST_F(JointChains, MessageSixteenMovesAJointByInverseKinematics)
{
    ASSERT_NE(Skeleton(0, false), nullptr) << out;
    const V3 goal = {1.5 * std::cos(0.7), 1.5 * std::sin(0.7), 0};
    EXPECT_EQ(Move(2, goal), 1);
    const V3 reached = Joint(2);
    EXPECT_LT(PointDistance(&reached, &goal), 0.0001);
    ExpectPointNear(Joint(0), {0, 0, 0}, 0, "joint 0 stays");
}

TEST_F(JointChains, ALineHangingOnAJointFollowsItAndBendsBackTowardsItsEnd)
{
    ASSERT_NE(Skeleton(0, true), nullptr) << out;
    ASSERT_NE(arm, nullptr);
    const V3 before = Joint(2);
    const V3 goal = {1.5 * std::cos(0.7), 1.5 * std::sin(0.7), 0};
    EXPECT_EQ(Move(2, goal), 1);
    const V3 reached = Joint(2);
    V3 moved;
    // The result has to be the step from before to reached, the second argument taken from the
    // third, for the addition below to give the line's new start.
    VecSub(&moved, &before, &reached);
    V3 first = {2, 0, 0};
    VecAddTo(&first, &moved);
    ExpectPointNear(ArmPoint(0), first, 1e-9, "the first point follows joint 2");
    const V3 oldEnd = {2, 2, 0};
    const V3 end = ArmPoint(2);
    // Had the line merely been carried along, its end would have moved by exactly the length of
    // this step. A smaller distance shows that it was also bent back.
    EXPECT_LT(PointDistance(&end, &oldEnd), VecLength(&moved)) << "the tail bends back";
    // The starting values cannot be mistaken for a stored attachment. The move itself has left
    // both tags on the line, which had none before.
    int32_t attach = -1;
    V3 offset{9, 9, 9};
    ASSERT_EQ(TagGet(arm->tags, kTagAttachIndex, &attach, kTagAttachOffset, &offset, 0), 1);
    EXPECT_EQ(attach, 2);
    ExpectPointNear(offset, {0, 0, 0}, 0, "offset");
}

TEST_F(JointChains, AttachmentsAlreadyThereAreKeptAndOnesOutsideTheParentRecomputed)
{
    struct Case {
        int32_t attach;
        int32_t after;
    };
    // Index 1 is a joint of the skeleton, so it stays together with its offset. 99 and -1 lie
    // outside joints 0 to 2 and are replaced by the nearest joint, 2, with offset zero.
    for (const Case &c : {Case{1, 1}, Case{99, 2}, Case{-1, 2}}) {
        SCOPED_TRACE(c.attach);
        ASSERT_NE(Skeleton(0, true), nullptr) << out;
        const V3 offset = {0.5, 0, 0};
        // The index is passed by value but the offset by address, and the list of pairs ends with
        // 0. When reading, both are passed by address.
        ASSERT_EQ(TagSetMany(&arm->tags, kTagAttachIndex, c.attach, kTagAttachOffset, &offset, 0), 1);
        // Joint 1 is one unit from joint 0 and this goal about 1.12, so it cannot be reached. The
        // message answers 1 all the same: its result does not tell whether the goal was met.
        EXPECT_EQ(Move(1, {1, 0.5, 0}), 1);
        int32_t attach = -7;
        V3 stored{};
        ASSERT_EQ(TagGet(arm->tags, kTagAttachIndex, &attach, kTagAttachOffset, &stored, 0), 1);
        EXPECT_EQ(attach, c.after);
        ExpectPointNear(stored, c.after == c.attach ? offset : V3{0, 0, 0}, 1e-12, "offset");
        ASSERT_EQ(Run("\"/root/sk\" O_FIND O_DELETE"), 1) << out;
    }
}

TEST_F(JointChains, WantOfMemoryWhileBuildingTheChainsMovesNothing)
{
    ASSERT_NE(Skeleton(0, true), nullptr) << out;
    const V3 goal = {1.5 * std::cos(0.7), 1.5 * std::sin(0.7), 0};
    bool failed = false;
    // Each round makes a later allocation fail until the move goes through. A failed round must
    // leave everything as it was, which is also why the same scene can serve the next round.
    for (long n = 1; n < 20; ++n) {
        SCOPED_TRACE(n);
        VnFailAllocation(n);
        const int result = Move(2, goal);
        VnFailAllocation(0);
        if (result == 1)
            break;
        failed = true;
        EXPECT_EQ(result, 0);
        ExpectPointNear(Joint(2), {2, 0, 0}, 0, "unchanged");
        ExpectPointNear(ArmPoint(2), {2, 2, 0}, 0, "unchanged");
    }
    // Guards against a loop that never met a failure and so tested nothing. The check after it
    // shows that the last round really moved the joint.
    EXPECT_TRUE(failed);
    const V3 reached = Joint(2);
    EXPECT_LT(PointDistance(&reached, &goal), 0.0001);
}

TEST_F(JointChains, JointZeroMovesAModeOneChainAndNothingInModeZero)
{
    for (int mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(mode);
        ASSERT_NE(Skeleton(mode, false), nullptr) << out;
        // In mode 0 the first joint is a fixed anchor: the message still answers 1, but nothing
        // moves. In mode 1 it goes to the goal and takes the chain along.
        EXPECT_EQ(Move(0, {0, 1, 0}), 1);
        if (mode == 0) {
            ExpectPointNear(Joint(0), {0, 0, 0}, 0, "joint 0");
            ExpectPointNear(Joint(2), {2, 0, 0}, 0, "joint 2");
        } else {
            ExpectPointNear(Joint(0), {0, 1, 0}, 1e-12, "joint 0 at the goal");
            // Carried along unbent, joint 2 would land at (2, 1, 0), exactly 1.0 from its old
            // place, so anything less comes from bending back.
            const V3 oldEnd = {2, 0, 0}, end = Joint(2);
            EXPECT_LT(PointDistance(&end, &oldEnd), 1.0) << "bent back towards the old end";
        }
        ASSERT_EQ(Run("\"/root/sk\" O_FIND O_DELETE"), 1) << out;
    }
}

TEST_F(JointChains, LinesAndGroupsFormChainsOnlyWhenTheirPointsAllowIt)
{
    ASSERT_EQ(Run("0 \"root\" 0 \"C\" C_LEVEL DROP "
                  "0.0 0.0 0.0 1.0 0.0 0.0 2 1 0" + HeadText("two") + "C_LINE DROP "
                  "0.0 0.0 0.0 1.0 0.0 0.0 1.0 1.0 0.0 3 1 0" + HeadText("three") + "C_LINE DROP "),
              1)
        << out;
    JointChain *chain = nullptr;
    ASSERT_EQ(SkeletonBuildChain(ObjFind("/root/two"), &chain), 1);
    ASSERT_NE(chain, nullptr);
    // Two points span no plane, so there is no normal to serve as an axis and it stays zero.
    ExpectPointNear(chain->joints[0].axis, {0, 0, 0}, 0, "two points give no axis");
    EXPECT_EQ(chain->joints[0].length, 1.0);
    EXPECT_EQ(chain->joints[0].aMax, kFullTurn);
    EXPECT_EQ(chain->joints[1].aMax, 0.0) << "the last joint's ranges stay 0";
    // The chain is hung under a root on the stack, so that the single SkeletonFree below releases
    // it together with the one added next. Neither chain pointer may be used after that.
    JointChain root;
    JointChainInitRoot(&root);
    VnAddTail(&root.subChains, &chain->node);
    ASSERT_EQ(SkeletonAddChain(ObjFind("/root/three"), &root), 1);
    JointChain *three = SkeletonFindByObject(&root, ObjFind("/root/three"));
    ASSERT_NE(three, nullptr);
    ExpectPointNear(three->joints[0].axis, {0, 0, 1}, 1e-12, "the normal of the first three points");
    int32_t index = -1;
    V3 offset{};
    // The probe is 0.1 from point 2 of the second line, (1, 1, 0), and 0.9 from the points at (1,
    // 0, 0) in both chains.
    const V3 probe = {1, 0.9, 0};
    EXPECT_EQ(SkeletonFindNearest(&root, &probe, &index, &offset), three);
    EXPECT_EQ(index, 2);
    SkeletonFree(&root);

    struct Case {
        const char *indices;  // deepest first, then the count
        bool chain;
    };
    // One index is too few for a chain, and 7 lies outside the three-point line. The indices are
    // taken from the top of the stack, so "2 0 2" makes point 0 the first joint and point 2 the
    // second.
    for (const Case &c : {Case{"0 1", false}, Case{"2 0 2", true}, Case{"0 7 2", false}}) {
        SCOPED_TRACE(c.indices);
        ObjectNode *group = Obj(std::string(c.indices) + " 0 0 0 0 \"g\" 0 \"C\" \"three\" \"SOBJ\" C_GROUP");
        ASSERT_NE(group, nullptr) << out;
        JointChain *g = nullptr;
        // An object that cannot form a chain is no error: the call still returns 1 and leaves the
        // pointer null, so callers must check both.
        ASSERT_EQ(SkeletonBuildChain(group, &g), 1);
        EXPECT_EQ(g != nullptr, c.chain);
        if (g) {
            ExpectPointNear(g->joints[1].pos, {1, 1, 0}, 0, "the group's second point");
            // The chain needs a parent to be freed through, hence this temporary root.
            JointChain holder;
            JointChainInitRoot(&holder);
            VnAddTail(&holder.subChains, &g->node);
            SkeletonFree(&holder);
        }
        ASSERT_EQ(Run("\"/root/g\" O_FIND O_DELETE"), 1) << out;
    }
}

TEST_F(JointChains, GetAnglesWithoutAThirdPointSaysSo)
{
    const V3 a = {0, 0, 0}, b = {1, 0, 0}, up = {0, 0, 1};
    // The values start at 5 so that the zeros below prove that both outputs are written even when
    // the call fails.
    double first = 5, second = 5;
    EXPECT_EQ(GetAngles(&first, &second, &a, &b, nullptr, &up), 0);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_NE(ShownText().find("Last joint in GetAngles"), std::string::npos) << ShownText();
}

}  // namespace

namespace {

TEST(JointFrames, ABoneFrameAndItsMarkers)
{
    const V3 a = {1, 1, 0}, b = {3, 1, 0}, up = {0, 0, 1};
    CoordFrame f;
    JointFrameBuild(&f, &a, &b, &up);
    ExpectPointNear(f.origin, a, 0, "origin");
    ExpectPointNear(f.axes.x, {1, 0, 0}, 1e-12, "x along the bone");
    ExpectPointNear(f.axes.y, {0, 1, 0}, 1e-12, "y = up x x");
    ExpectPointNear(f.axes.z, {0, 0, 1}, 1e-12, "z = x x y");
    // The frame still holds the bone's values from the first call, so the zero origin shows that
    // it is reset and not left as it was.
    JointFrameBuild(&f, nullptr, &b, &up);
    ExpectPointNear(f.axes.x, {1, 0, 0}, 0, "no origin: identity");
    ExpectPointNear(f.origin, {0, 0, 0}, 0, "no origin: at zero");
    V3 m1, m2;
    // The bone is 2 long: a tenth is 0.2 along x, giving 1.2, and a twentieth is 0.1 to either
    // side of y = 1.
    BoneMarkerPoints(&m1, &m2, &a, &b, &up);
    ExpectPointNear(m1, {1.2, 0.9, 0}, 1e-12, "a tenth along, a twentieth to one side");
    ExpectPointNear(m2, {1.2, 1.1, 0}, 1e-12, "and to the other");
}

}  // namespace
