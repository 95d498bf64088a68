// Skeletons made by scripts: C_SKELETON and its bad counts, the object
// properties taken from the joints, control values, the joints as a path,
// modifications, mirroring, the stream form and the inverse kinematics that
// message 16 drives.
#include "tests/support/scene_fixture.h"

#include "core/class_calls.h"
#include "core/tag_list.h"
#include "core/vector_ops.h"
#include "model/class_system.h"
#include "model/control_value.h"
#include "model/description.h"
#include "model/joint_chain.h"
#include "model/message_id.h"
#include "model/mod_record.h"
#include "model/obj_props.h"
#include "model/object_stream.h"
#include "model/object_tree.h"
#include "model/path_query.h"
#include "model/prim_nodes.h"
#include "model/project_values.h"
#include "model/skeleton_class.h"
#include "tests/support/project_bytes.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Exercises the skeleton class by script text, by messages and by its stream form. SkeletonText
// writes joints as stack items with C_SKELETON at the end, Make runs that text below a fresh level
// so that the object is found as /root/sk, and Dsc reaches the live joint array behind a node.
// Tests then query or change the object through VnSendMsg or more script and compare the joints.
// The stream tests use temporary files and ReadSkeleton; they depend on the global
// g_projectValues.version, which must be set before a record is read.
struct JointSpec {
    V3 pos;
    V3 axis = {0, 0, 1};
    double stiffness = 0;
};

std::string Num(double v)
{
    // Fixed notation keeps the decimal point in whole numbers too: 2 becomes "2.0000000000".
    // Digits beyond the tenth decimal are rounded away, and snprintf cuts a longer text at the
    // buffer's end.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.10f", v);
    return buffer;
}

// The trailing space lets the result be joined directly to the next item.
std::string Vec(const V3 &v) { return Num(v.x) + " " + Num(v.y) + " " + Num(v.z) + " "; }

// A C_SKELETON text of the joints (older joint form, full ranges, the
// distances as bone lengths), mode and flags; a count of -1 is the number
// of joints.
std::string SkeletonText(const std::string &name, const std::vector<JointSpec> &joints, int mode = 0,
                         int flags = 0, long count = -1)
{
    std::string t;
    for (size_t i = 0; i < joints.size(); ++i) {
        const JointSpec &j = joints[i];
        // The last joint has no successor and keeps length 0. Joints at (1, 2, 3), (3, 2, 3) and
        // (3, 5, 3) get the lengths 2, 3 and 0.
        double length = 0;
        if (i + 1 < joints.size())
            length = PointDistance(&j.pos, &joints[i + 1].pos);
        // The order of the items matters, as the class takes them from the stack by position:
        // name, position, axis, length, stiffness, then three pairs of minimum and maximum. There
        // is no item for tension in this form, and such joints end up with tension 0.
        t += "\"j" + std::to_string(i) + "\" " + Vec(j.pos) + Vec(j.axis) + Num(length) + " " + Num(j.stiffness) +
             " 0.0 6.283185308 0.0 6.283185308 0.0 6.283185308 ";
    }
    // The count comes after the joints. A count of 0 or more is written as it stands even when it
    // disagrees with the joints, which is how tests send bad ones; any negative count is replaced
    // by the real number.
    t += std::to_string(count < 0 ? static_cast<long>(joints.size()) : count) + " " + std::to_string(mode) + " " +
         std::to_string(flags) + HeadText(name) + "C_SKELETON ";
    return t;
}

const char *kLevel = "0 \"root\" 0 \"C\" C_LEVEL DROP ";

// The cast is unchecked, so the node must be a skeleton with its prim and dsc in place. The result
// is the object's own description, and writing through it changes the object.
SkeletonDsc *Dsc(ObjectNode *node) { return static_cast<SkeletonDsc *>(node->prim->dsc); }

class Skeletons : public SceneScript {
protected:
    // The level has to exist first because the skeleton is linked below the current one. Tests
    // that need a second skeleton call Obj directly, so the level is not made twice.
    ObjectNode *Make(const std::vector<JointSpec> &joints, int mode = 0, int flags = 0)
    {
        EXPECT_EQ(Run(kLevel), 1) << out;
        return Obj(SkeletonText("sk", joints, mode, flags));
    }
};

TEST_F(Skeletons, CSkeletonLinksTheSkeletonBelowTheCurrentLevelWithItsJoints)
{
    // Mode 1 and flags 2 differ on purpose, so that a mix-up of the two neighbouring items would
    // be noticed.
    ObjectNode *sk = Make({{{1, 2, 3}, {0, 1, 1}}, {{3, 2, 3}}, {{3, 5, 3}}}, 1, 2);
    ASSERT_NE(sk, nullptr) << out;
    EXPECT_EQ(sk->type, TypeId(ObjectType::Skeleton));
    EXPECT_STREQ(sk->name, "sk");
    EXPECT_EQ(ObjFind("/root/sk"), sk);
    SkeletonDsc *d = Dsc(sk);
    ASSERT_EQ(d->count, 3);
    EXPECT_EQ(d->mode, 1);
    EXPECT_EQ(d->flags, 2);
    EXPECT_STREQ(d->joints[2].name, "j2");
    ExpectPointNear(d->joints[1].pos, {3, 2, 3}, 0, "joint 1");
    EXPECT_DOUBLE_EQ(d->joints[0].length, 2.0);
    EXPECT_DOUBLE_EQ(d->joints[0].aMax, kFullTurn);
    EXPECT_DOUBLE_EQ(d->joints[0].tension, 0.0);
}

TEST_F(Skeletons, AJointCountOutsideTwoTo200StopsTheTextWith2138AndTheName)
{
    ASSERT_EQ(Run(kLevel), 1);
    const std::vector<JointSpec> two = {{{0, 0, 0}}, {{1, 0, 0}}};
    // 1 and 201 lie just outside the range. 65538 is 65536 + 2, so a count cut to 16 bits before
    // the check would pass as a valid 2.
    for (long count : {1L, 201L, 0L, 65538L}) {
        Shown().clear();
        // The trailing "7 ." would print a 7 if the interpreter went on after the error, which the
        // last check of the loop looks for.
        EXPECT_EQ(Run(SkeletonText("bad", two, 0, 0, count) + " 7 ."), 0) << count;
        EXPECT_TRUE(Reported(2138)) << count;
        EXPECT_NE(out.find("bad"), std::string::npos) << out;
        EXPECT_EQ(ObjFind("/root/bad"), nullptr);
        EXPECT_EQ(out.find("7"), std::string::npos) << "the text stops";
    }
}

TEST_F(Skeletons, TooFewItemsForTheJointsStopTheTextWithoutAnObject)
{
    ASSERT_EQ(Run(kLevel), 1);
    // The count 3 promises three joints, but the stack holds only one name and three numbers for
    // them.
    EXPECT_EQ(Run("\"j0\" 0.0 0.0 0.0 3 0 0" + HeadText("short") + "C_SKELETON"), 0);
    EXPECT_EQ(ObjFind("/root/short"), nullptr);
}

TEST_F(Skeletons, WantOfMemoryWhileCreatingLeavesNothingBehind)
{
    ASSERT_EQ(Run(kLevel), 1);
    const std::string text = SkeletonText("mem", {{{0, 0, 0}}, {{1, 0, 0}}, {{2, 0, 0}}}) + "DROP";
    bool failed = false;
    // Each round makes a later allocation fail, so every allocation of the run is hit in turn
    // until the text gets through with 1. The limit of 2000 only keeps a run that never succeeds
    // from looping on.
    for (long n = 1; n < 2000; ++n) {
        SCOPED_TRACE(n);
        VnFailAllocation(n);
        const int result = Run(text);
        // Failing is switched off before the checks, which may need memory themselves.
        VnFailAllocation(0);
        if (result == 1)
            break;
        failed = true;
        EXPECT_TRUE(Reported(2058)) << out;
        EXPECT_EQ(ObjFind("/root/mem"), nullptr);
    }
    // Without this, a first round that succeeded at once would pass without a single failed
    // allocation having been tested.
    EXPECT_TRUE(failed);
    EXPECT_NE(ObjFind("/root/mem"), nullptr);
}

TEST_F(Skeletons, TheClassWithoutTheInterpreterTagMakesNothing)
{
    // The joints come from the interpreter's stack, so without the tag that names an interpreter
    // there is nothing to build from, and the class reports 2060.
    EXPECT_EQ(ObjCreateTags(CLASS_SKELETON), nullptr);
    EXPECT_TRUE(Reported(2060));
}

TEST_F(Skeletons, PropertiesComeFromTheJointsAndTheObjectsBelow)
{
    ObjectNode *sk = Make({{{1, 2, 3}, {0, 1, 1}}, {{3, 2, 3}}, {{3, 5, 3}}});
    ASSERT_NE(sk, nullptr) << out;
    ObjProps p{};
    p.flags = kPropCentre | kPropAxes | kPropSize;
    ObjGetProps(&p, sk);
    ExpectPointNear(p.centre, {1, 2, 3}, 1e-9, "centre");
    // The x axis matches the first bone's direction, (2, 0, 0) brought to length 1. The y axis
    // matches the first joint's axis (0, 1, 1), also brought to length 1.
    ExpectPointNear(p.axes.x, {1, 0, 0}, 1e-9, "x");
    ExpectPointNear(p.axes.y, {0, std::sqrt(0.5), std::sqrt(0.5)}, 1e-9, "y");
    // From (1, 2, 3) to (3, 5, 3) it is 2 along x and 3 along y, which gives the square root of 4
    // + 9.
    EXPECT_NEAR(p.size, std::sqrt(13.0), 1e-9);
    double length = 0;
    ObjGetLength(&length, sk);
    EXPECT_NEAR(length, 2.0 + 3.0, 1e-9);
}

TEST_F(Skeletons, ControlValuesCountFiveAJointAndAddressTheirFields)
{
    ObjectNode *sk = Make({{{0, 0, 0}}, {{1, 0, 0}}, {{2, 0, 0}}, {{3, 0, 0}}});
    ASSERT_NE(sk, nullptr) << out;
    ControlValueRequest r{};
    EXPECT_EQ(VnSendMsg(sk, MSG_COUNT_CONTROLS, reinterpret_cast<intptr_t>(&r)), 4);
    EXPECT_EQ(r.count, 20);

    // A count other than the present 20 marks a request made for another number of joints. Reading
    // then sets CV_COUNT_CHANGED and leaves the value alone, and writing answers 0.
    r.count = 15;
    r.index = 1;
    r.value = {9, 9, 9};
    VnSendMsg(sk, MSG_GET_CONTROL, reinterpret_cast<intptr_t>(&r));
    EXPECT_TRUE(r.flags & CV_COUNT_CHANGED);
    ExpectPointNear(r.value, {9, 9, 9}, 0, "a stale count leaves the value");
    EXPECT_EQ(VnSendMsg(sk, MSG_SET_CONTROL, reinterpret_cast<intptr_t>(&r)), 0);

    // The three pointers name the fields that the value's x, y and z must land in for control
    // index k.
    struct Case {
        int k;
        V3 value;
        double *a, *b, *c;
    };
    Joint *j = Dsc(sk)->joints;
    // An index is group x joint count + joint, so with four joints 4 + 2 = 6 is the axis of joint
    // 2, and 16 + 0 is the length, cMin and cMax of joint 0. The same field moves to another index
    // when the number of joints changes.
    const Case cases[] = {
        {4 + 2, {0, 1, 0}, &j[2].axis.x, &j[2].axis.y, &j[2].axis.z},
        {8 + 1, {0.5, 2.0, 0.1}, &j[1].aMin, &j[1].aMax, &j[1].bMin},
        {12 + 3, {1.5, 0.25, 0.75}, &j[3].bMax, &j[3].tension, &j[3].stiffness},
        {16 + 0, {4.0, 0.2, 0.3}, &j[0].length, &j[0].cMin, &j[0].cMax},
    };
    for (const Case &c : cases) {
        ControlValueRequest set{};
        set.count = 20;
        set.index = c.k;
        set.value = c.value;
        EXPECT_EQ(VnSendMsg(sk, MSG_SET_CONTROL, reinterpret_cast<intptr_t>(&set)), 1);
        EXPECT_EQ(*c.a, c.value.x) << c.k;
        EXPECT_EQ(*c.b, c.value.y) << c.k;
        EXPECT_EQ(*c.c, c.value.z) << c.k;
        // A new request is used for reading back, so the value can only have come from the joint
        // and not from the request that set it.
        ControlValueRequest get{};
        get.count = 20;
        get.index = c.k;
        VnSendMsg(sk, MSG_GET_CONTROL, reinterpret_cast<intptr_t>(&get));
        ExpectPointNear(get.value, c.value, 0, "read back " + std::to_string(c.k));
    }
    ControlValueRequest past{};
    past.count = 20;
    // Valid indices run from 0 to 19, so 20 is the first one past the end; the preset 7s must
    // stay.
    past.index = 20;
    past.value = {7, 7, 7};
    VnSendMsg(sk, MSG_GET_CONTROL, reinterpret_cast<intptr_t>(&past));
    ExpectPointNear(past.value, {7, 7, 7}, 0, "past the last index");
}

TEST_F(Skeletons, ThePathRunsAlongTheJoints)
{
    ObjectNode *sk = Make({{{0, 0, 0}}, {{1, 0, 0}}, {{2, 0, 0}}, {{2, 1, 0}}, {{2, 2, 0}}});
    ASSERT_NE(sk, nullptr) << out;
    struct Case {
        double t;
        V3 point;
    };
    // The four bones share t equally, so t x 4 gives the bone and the place on it: 0.125 x 4 = 0.5
    // is halfway along the first. At t = 1 the result is 4, where no further bone starts, and the
    // last joint must come back.
    for (const Case &c : {Case{0.5, {2, 0, 0}}, Case{1.0, {2, 2, 0}}, Case{0.0, {0, 0, 0}}, Case{0.125, {0.5, 0, 0}}}) {
        PathQuery q{};
        q.t = c.t;
        EXPECT_EQ(VnSendMsg(sk, MSG_POINT_AT, reinterpret_cast<intptr_t>(&q)), 1);
        ExpectPointNear(q.result[0], c.point, 1e-12, "t = " + std::to_string(c.t));
    }
    PathQuery near{};
    // The nearest place is halfway along the fourth bone, from (2, 1, 0) to (2, 2, 0), hence t =
    // (3 + 0.5) / 4. The aux fields start at 5 so that the zeros below are known to have been
    // written.
    near.query = {2.5, 1.5, 3};
    near.aux1 = near.aux2 = 5;
    VnSendMsg(sk, MSG_NEAREST, reinterpret_cast<intptr_t>(&near));
    ExpectPointNear(near.result[0], {2, 1.5, 0}, 1e-12, "nearest");
    EXPECT_NEAR(near.t, 3.5 / 4, 1e-12);
    EXPECT_EQ(near.aux1, 0);
    EXPECT_EQ(near.aux2, 0);

    PathQuery tangent{};
    tangent.t = 0.1;
    // The first three joints lie on one line, so even with tension the direction at t = 0.1 stays
    // along x.
    Dsc(sk)->joints[0].tension = 1;
    VnSendMsg(sk, MSG_TANGENT, reinterpret_cast<intptr_t>(&tangent));
    ExpectPointNear(tangent.result[0], {1, 0, 0}, 1e-12, "tangent on a straight start");
    ExpectPointNear(tangent.result[1], {0, 0, 1}, 0, "the joint's axis");
    // This is the cross product of the two results before it: (1, 0, 0) x (0, 0, 1) = (0, -1, 0).
    ExpectPointNear(tangent.result[2], {0, -1, 0}, 1e-12, "tangent x axis");
}

TEST_F(Skeletons, SizingRecomputesTheBoneLengthsButMovingKeepsThem)
{
    ObjectNode *sk = Make({{{0, 0, 0}}, {{1, 0, 0}}, {{1, 2, 0}}});
    ASSERT_NE(sk, nullptr) << out;
    // No bone follows the last joint, so its length cannot be derived from distances. The odd
    // value 0.5 shows whether sizing leaves it alone.
    Dsc(sk)->joints[2].length = 0.5;
    ASSERT_EQ(Run("0 \"/root/sk\" O_FIND 3.0 0.0 0.0 0 M_MOVE"), 1) << out;
    EXPECT_DOUBLE_EQ(Dsc(sk)->joints[0].length, 1.0);
    ExpectPointNear(Dsc(sk)->joints[0].pos, {3, 0, 0}, 1e-12, "moved");
    // After the move the last joint is at (4, 2, 0). Doubling its offset (1, 2, 0) from the centre
    // (3, 0, 0) gives (5, 4, 0), and the bone lengths 1 and 2 become 2 and 4.
    ASSERT_EQ(Run("0 \"/root/sk\" O_FIND 3.0 0.0 0.0 2.0 0 M_SIZE3D"), 1) << out;
    const Joint *j = Dsc(sk)->joints;
    EXPECT_NEAR(j[0].length, 2.0, 1e-12);
    EXPECT_NEAR(j[1].length, 4.0, 1e-12);
    EXPECT_DOUBLE_EQ(j[2].length, 0.5) << "the last joint keeps its own";
    ExpectPointNear(j[2].pos, {5, 4, 0}, 1e-12, "sized about (3, 0, 0)");
    ExpectPointNear(j[0].axis, {0, 0, 2}, 1e-12, "axes scale as directions");
}

TEST_F(Skeletons, MirroringATopSkeletonGivesItsFirstJointFullRanges)
{
    ObjectNode *sk = Make({{{0, 0, 0}}, {{1, 0, 0}}, {{1, 1, 0}}});
    ASSERT_NE(sk, nullptr) << out;
    Joint *j = Dsc(sk)->joints;
    // Narrow ranges are set first because the script form gives full ones, which would hide
    // whether mirroring opens them.
    j[0].aMin = 0.5, j[0].aMax = 1.0, j[0].bMin = 0.25, j[0].bMax = 0.75;
    j[1].aMin = 0.5, j[1].aMax = 1.0, j[1].bMin = 0.0, j[1].bMax = kFullTurn;
    ASSERT_EQ(Run("0 \"/root/sk\" O_FIND 0.0 0.0 0.0 1.0 0.0 0.0 0 M_MIRROR"), 1) << out;
    ExpectPointNear(j[1].pos, {-1, 0, 0}, 1e-12, "mirrored");
    EXPECT_EQ(j[0].aMin, 0.0);
    EXPECT_EQ(j[0].aMax, kFullTurn);
    EXPECT_EQ(j[0].bMin, 0.0);
    EXPECT_EQ(j[0].bMax, kFullTurn);
    // Mirroring can turn the ends of an angle range round. The later joints must therefore still
    // have their minimum not above their maximum, both within 0 and a full turn.
    for (int i = 1; i < 3; ++i) {
        EXPECT_LE(j[i].aMin, j[i].aMax) << i;
        EXPECT_LE(j[i].bMin, j[i].bMax) << i;
        EXPECT_GE(j[i].aMin, 0.0) << i;
        EXPECT_LE(j[i].aMax, kFullTurn) << i;
    }
}

TEST_F(Skeletons, RefillingFromTheStackKeepsWithinTheJointArray)
{
    ObjectNode *sk = Make({{{0, 0, 0}}, {{1, 0, 0}}, {{2, 0, 0}}});
    ASSERT_NE(sk, nullptr) << out;
    // A count of 1 changes nothing; the items stay where the class left them.
    std::string text = SkeletonText("x", {{{5, 5, 5}}, {{6, 5, 5}}}, 1, 0, 1);
    // Removing the class word leaves the items on the data stack without creating an object, ready
    // for MSG_FROM_STACK to take.
    text.erase(text.rfind("C_SKELETON"));
    ASSERT_EQ(Run(text), 1) << out;
    VnSendMsg(sk, MSG_FROM_STACK, reinterpret_cast<intptr_t>(ctx));
    EXPECT_EQ(Dsc(sk)->count, 3);
    ExpectPointNear(Dsc(sk)->joints[0].pos, {0, 0, 0}, 0, "unchanged");
    // The refused items are still on the stack and are dropped here, so the next refill starts
    // from a clean one.
    ctx->dataDepth = 0;
    // Five joints into a node of three: the array grows with them.
    std::vector<JointSpec> five;
    for (int i = 0; i < 5; ++i)
        five.push_back({{static_cast<double>(i), 1, 0}});
    text = SkeletonText("x", five, 1);
    text.erase(text.rfind("C_SKELETON"));
    ASSERT_EQ(Run(text), 1) << out;
    // The message answers 0 although the refill worked, so success has to be read from the count
    // and the joints.
    EXPECT_EQ(VnSendMsg(sk, MSG_FROM_STACK, reinterpret_cast<intptr_t>(ctx)), 0);
    ASSERT_EQ(Dsc(sk)->count, 5);
    EXPECT_EQ(Dsc(sk)->mode, 1);
    ExpectPointNear(Dsc(sk)->joints[4].pos, {4, 1, 0}, 0, "the last joint");
}

TEST_F(Skeletons, CopiesAndJointCopiesKeepToTheirOwnArrays)
{
    ObjectNode *sk = Make({{{0, 0, 0}}, {{1, 0, 0}}, {{2, 0, 0}}});
    ASSERT_NE(sk, nullptr) << out;
    ObjectNode *two = Obj(SkeletonText("two", {{{7, 0, 0}}, {{8, 0, 0}}}));
    ASSERT_NE(two, nullptr) << out;
    // The joints go from the description passed along into the node that receives the message, as
    // many as the smaller count. Two joints into three change joints 0 and 1 only; three into two,
    // further down, leave the count at 2.
    VnSendMsg(sk, MSG_COPY_JOINTS, reinterpret_cast<intptr_t>(Dsc(two)));
    ExpectPointNear(Dsc(sk)->joints[1].pos, {8, 0, 0}, 0, "copied");
    ExpectPointNear(Dsc(sk)->joints[2].pos, {2, 0, 0}, 0, "beyond the smaller count");
    VnSendMsg(two, MSG_COPY_JOINTS, reinterpret_cast<intptr_t>(Dsc(sk)));
    EXPECT_EQ(Dsc(two)->count, 2);
    ObjectNode *copy = ObjCopy(sk);
    ASSERT_NE(copy, nullptr);
    // With a shared array, freeing the copy below would take the joints away from the original.
    EXPECT_NE(Dsc(copy)->joints, Dsc(sk)->joints);
    EXPECT_EQ(std::memcmp(Dsc(copy)->joints, Dsc(sk)->joints, 3 * sizeof(Joint)), 0);
    ObjFree(copy);
    ASSERT_EQ(Run("\"/root/two\" O_FIND O_DELETE"), 1) << out;
}

TEST_F(Skeletons, AProjectStreamCarriesASkeletonWithItsSubtree)
{
    ObjectNode *sk = Make({{{1, 2, 3}, {0, 1, 0}}, {{3, 2, 3}}, {{3, 5, 3}}}, 1, 0);
    ASSERT_NE(sk, nullptr) << out;
    // O_CURRENT makes the skeleton the current level, so the offset is created below it and
    // becomes the child looked for after reading.
    ASSERT_EQ(Run("\"/root/sk\" O_FIND O_CURRENT DROP 1.0 1.0 1.0" + HeadText("o") + "C_OFFSET DROP"), 1) << out;
    g_projectValues.version = 3;
    FILE *f = std::tmpfile();
    ASSERT_EQ(ObjWriteTree(f, sk), 1);
    std::rewind(f);
    ObjectNode *back = nullptr;
    ASSERT_EQ(ObjReadTree(&back, f), 1);
    std::fclose(f);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->type, TypeId(ObjectType::Skeleton));
    ASSERT_NE(back->child, nullptr);
    EXPECT_STREQ(back->child->name, "o");
    EXPECT_EQ(Dsc(back)->mode, 1);
    // The bytes are compared, so names and doubles have to come back exactly and not merely
    // nearly.
    EXPECT_EQ(std::memcmp(Dsc(back)->joints, Dsc(sk)->joints, 3 * sizeof(Joint)), 0);
    ObjFree(back);
}

TEST_F(Skeletons, AChildNearestToItsParentsFirstJointIsMirroredWithoutAReference)
{
    ObjectNode *parent = Make({{{0, 0, 0}}, {{1, 0, 0}}, {{2, 0, 0}}});
    ASSERT_NE(parent, nullptr) << out;
    ASSERT_EQ(Run("\"/root/sk\" O_FIND O_CURRENT DROP"), 1) << out;
    // The child starts 0.1 from the parent's joint 0 and 0.9 from joint 1. With the parent's first
    // joint nearest there is no bone before it to refer to, and the child's first joint is given
    // full ranges like that of a top skeleton.
    ObjectNode *child = Obj(SkeletonText("child", {{{0.1, 0, 0}}, {{0.1, 1, 0}}}));
    ASSERT_NE(child, nullptr) << out;
    Joint &first = Dsc(child)->joints[0];
    first.aMin = 0.5, first.aMax = 1.0, first.bMin = 0.25, first.bMax = 0.75;
    // Only the parent is named, but its subtree is mirrored with it: in the plane y = 0 the
    // child's joint (0.1, 1, 0) goes to (0.1, -1, 0).
    ASSERT_EQ(Run("0 \"/root/sk\" O_FIND 0.0 0.0 0.0 0.0 1.0 0.0 0 M_MIRROR"), 1) << out;
    ExpectPointNear(first.pos, {0.1, 0, 0}, 1e-12, "mirrored in y");
    ExpectPointNear(Dsc(child)->joints[1].pos, {0.1, -1, 0}, 1e-12, "mirrored in y");
    EXPECT_EQ(first.aMin, 0.0);
    EXPECT_EQ(first.aMax, kFullTurn);
    EXPECT_EQ(first.bMin, 0.0);
    EXPECT_EQ(first.bMax, kFullTurn);
}

FILE *Stream(const std::vector<uint8_t> &bytes)
{
    FILE *f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Writing left the position at the end; the reader has to start at the first byte. The caller
    // closes the file.
    std::rewind(f);
    return f;
}

std::vector<uint8_t> Contents(FILE *f)
{
    std::vector<uint8_t> out;
    std::rewind(f);
    // The int is needed to tell a byte of 0xFF from EOF.
    for (int c; (c = std::fgetc(f)) != EOF;)
        out.push_back(static_cast<uint8_t>(c));
    return out;
}

// A fresh skeleton node reading the bytes; null when the read fails.
ObjectNode *ReadSkeleton(const std::vector<uint8_t> &bytes)
{
    ObjectNode *node = AllocPrimitiveNode();
    // The type is set before the message is sent, so that MSG_READ reaches a node that is already
    // a skeleton.
    node->type = TypeId(ObjectType::Skeleton);
    FILE *f = Stream(bytes);
    const intptr_t ok = VnSendMsg(node, MSG_READ, reinterpret_cast<intptr_t>(f));
    std::fclose(f);
    if (!ok) {
        // A failed read leaves the node to this helper. After a good one the caller owns it and
        // frees it with FreePrimitiveNode.
        FreePrimitiveNode(node);
        return nullptr;
    }
    return node;
}

TEST_F(Skeletons, TheStreamFormReadsBackWhatWasWritten)
{
    ObjectNode *sk = Make({{{1, 2, 3}, {0, 1, 0}, 0.5}, {{3, 2, 3}}, {{3, 5, 3}}}, 1, 2);
    ASSERT_NE(sk, nullptr) << out;
    // Scripts in the older form give tension 0, so a value set by hand is needed to show that the
    // stream carries it.
    Dsc(sk)->joints[1].tension = 0.75;
    g_projectValues.version = 3;
    FILE *f = std::tmpfile();
    ASSERT_EQ(VnSendMsg(sk, MSG_WRITE, reinterpret_cast<intptr_t>(f)), 1);
    const std::vector<uint8_t> bytes = Contents(f);
    std::fclose(f);
    // The head takes 10 bytes. Each joint takes 16 for the name, 48 for two vectors and 72 for
    // nine doubles, 136 in all, so three joints make 418 bytes.
    EXPECT_EQ(bytes.size(), 10u + 3u * (16 + 48 + 72));
    ObjectNode *back = ReadSkeleton(bytes);
    ASSERT_NE(back, nullptr);
    SkeletonDsc *a = Dsc(sk), *b = Dsc(back);
    EXPECT_EQ(b->count, 3);
    EXPECT_EQ(b->mode, 1);
    EXPECT_EQ(b->flags, 2);
    EXPECT_EQ(std::memcmp(a->joints, b->joints, 3 * sizeof(Joint)), 0);
    // The cuts fall inside the head, right after it with no joint following, and one byte before
    // the end.
    for (size_t cut : {size_t{4}, size_t{10}, bytes.size() - 1})
        EXPECT_EQ(ReadSkeleton(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut)), nullptr) << cut;
    FreePrimitiveNode(back);
}

TEST_F(Skeletons, AVersionTwoRecordHasNoTensionAndFullMaxima)
{
    g_projectValues.version = 2;
    Bytes b;
    b.i16(2).i32(0).i16(0).i16(0);
    for (int i = 0; i < 2; ++i) {
        b.text("old" + std::to_string(i), 16).v3(i, 0, 0).v3(0, 0, 1);
        // Eight doubles instead of nine: length, the three ranges and stiffness, without tension.
        // The maxima 0.2 and 0.4 are read past and replaced by 6.283185308, while cMax keeps its
        // 0.6.
        b.f64(1.0).f64(0.1).f64(0.2).f64(0.3).f64(0.4).f64(0.5).f64(0.6).f64(0.7);
    }
    ObjectNode *node = ReadSkeleton(b.data);
    ASSERT_NE(node, nullptr);
    const Joint &j = Dsc(node)->joints[1];
    EXPECT_STREQ(j.name, "old1");
    EXPECT_EQ(j.length, 1.0);
    EXPECT_EQ(j.aMin, 0.1);
    EXPECT_EQ(j.aMax, 6.283185308);
    EXPECT_EQ(j.bMin, 0.3);
    EXPECT_EQ(j.bMax, 6.283185308);
    EXPECT_EQ(j.cMin, 0.5);
    EXPECT_EQ(j.cMax, 0.6);
    EXPECT_EQ(j.stiffness, 0.7);
    EXPECT_EQ(j.tension, 0.0);
    FreePrimitiveNode(node);

    Bytes one;
    // The one joint is complete, 16 + 48 + 64 bytes, so the read can only fail because of the
    // count and not for want of data.
    one.i16(1).i32(0).i16(0).i16(0).text("a", 16).v3(0, 0, 0).v3(0, 0, 1).zeros(64);
    EXPECT_EQ(ReadSkeleton(one.data), nullptr) << "a single joint is no skeleton";
    EXPECT_TRUE(Reported(2064));
    // The version is global and would otherwise stay at 2 after this test.
    g_projectValues.version = 3;
}

}  // namespace
