// Key times and key blends: missing and out-of-order "FKNO" times, the four
// keys around a time for open and closed keys, the three blend kinds, the
// morph of tags and the unwrapping of key angles.
#include "anim/gp_appliers.h"
#include "anim/gp_error.h"
#include "anim/gp_helpers.h"
#include "anim/gp_keys.h"
#include "core/vector_ops.h"
#include "tests/anim/anim_fixture.h"

#include <initializer_list>
#include <vector>

namespace {

// Builds small method nodes whose children are the keys, then calls the key functions directly or
// through GpApplyMorphing. A key's time is a tag on the key, so helpers add the tag, leave it out,
// or read it back after the code under test has filled it in. KeyInterp carries data both ways: a
// test sets its flags, kind and s, and the look-up leaves the four keys, their times and the
// position between the middle two.
class Keys : public AnimFixture {
protected:
    // A method node with one offset key per time (a time below 0: none).
    ObjectNode *KeyNode(std::initializer_list<double> times, int id = 7)
    {
        ObjectNode *node = AddMethod(root, id, "keys");
        int i = 0;
        for (double t : times) {
            // Names the keys k0, k1 and so on with a single digit, which suits up to ten keys; the
            // messages checked later quote these names.
            char name[8] = {'k', static_cast<char>('0' + i++), 0};
            ObjectNode *key = AddShape(node, ObjectType::Offset, name, PointDsc{{double(i), 0, 0}});
            if (t >= 0.0)
                TagListAdd(&key->tags, kTagFkno, &t, 0);
        }
        return node;
    }

    // A MORPHING node below a new level with two offset keys k0 and k1.
    ObjectNode *MorphNode(uint32_t flags, ObjectNode **k0, ObjectNode **k1)
    {
        // Each morph gets a level of its own, so the method acts only on the objects a test adds
        // there. The level is kept in morphLevel because the method call needs it along with the
        // node.
        morphLevel = AddNode(root, 0, "level");
        ObjectNode *node = AddMethod(morphLevel, 7, "morph");
        TagSet(&node->tags, kTagImit, kKeyLinear);
        TagSet(&node->tags, kTagIflg, flags);
        *k0 = AddShape(node, ObjectType::Offset, "k0", PointDsc{});
        *k1 = AddShape(node, ObjectType::Offset, "k1", PointDsc{});
        return node;
    }

    static double Time(ObjectNode *key)
    {
        // No key time is negative, so -1 shows that the tag was not read.
        double f = -1.0;
        TagGet(key->tags, kTagFkno, &f, 0);
        return f;
    }

    ObjectNode *morphLevel = nullptr;

    static std::vector<ObjectNode *> Children(ObjectNode *node)
    {
        std::vector<ObjectNode *> all;
        for (ObjectNode *c = node->child; c; c = c->next)
            all.push_back(c);
        return all;
    }
};

TEST_F(Keys, MissingTimesAreSpreadEvenlyAndNoTimeGoesBackwards)
{
    for (uint32_t flags : {0u, KEY_CLOSED}) {
        ObjectNode *node = KeyNode({-1, -1, -1});
        KeyInterp r{};
        r.control.flags = flags;
        ASSERT_EQ(GpAssignKeyTimes(node->child, 3, &r), 1);
        std::vector<ObjectNode *> k = Children(node);
        EXPECT_DOUBLE_EQ(Time(k[0]), 0.0);
        // Open keys are spread over i/(n - 1), which puts the last at 1. Closed keys use i/n,
        // because the stretch from the last key back to the first needs its share too: with three
        // keys it runs from 2/3 to 1.
        EXPECT_DOUBLE_EQ(Time(k[1]), flags ? 1.0 / 3.0 : 0.5);
        EXPECT_DOUBLE_EQ(Time(k[2]), flags ? 2.0 / 3.0 : 1.0);
    }
    // The second time lies before the first and is raised to 0.5; the missing last one becomes 1.
    ObjectNode *node = KeyNode({0.5, 0.2, -1});
    KeyInterp r{};
    ASSERT_EQ(GpAssignKeyTimes(node->child, 3, &r), 1);
    std::vector<ObjectNode *> k = Children(node);
    EXPECT_EQ(Time(k[1]), 0.5) << "rewritten";
    EXPECT_EQ(Time(k[2]), 1.0);
    // A single open key: no division by zero.
    ObjectNode *one = KeyNode({-1});
    ASSERT_EQ(GpAssignKeyTimes(one->child, 1, &r), 1);
    EXPECT_EQ(Time(one->child), 0.0);
}

TEST_F(Keys, TheFourKeysAroundATime)
{
    struct Case {
        const char *what;
        std::vector<double> times;
        bool closed;
        double s;
        // The time lies between the second and third of these. For open keys a missing neighbour
        // still gets a time, one spacing further on: 0 - 0.5 = -0.5 in the first row. Closed keys
        // wrap round with their times shifted by 1: in the last row key 1 counts as 0.5 - 1 =
        // -0.5, and the position is (0.1 + 0.5) / 0.75 = 0.8.
        int k[4];  // index of each key (-1 none)
        double T[4];
        double position;
    } cases[] = {
        {"open, inside", {0, 0.5, 1}, false, 0.25, {-1, 0, 1, 2}, {-0.5, 0, 0.5, 1}, 0.5},
        {"open, at the last key", {0, 1}, false, 1.0, {0, 1, -1, -1}, {0, 1, 2, 3}, 0.0},
        {"closed, past the last key", {0, 0.5}, true, 0.75, {0, 1, 0, 1}, {0, 0.5, 1, 1.5}, 0.5},
        {"closed, before the first key", {0.25, 0.5}, true, 0.1, {0, 1, 0, 1}, {-0.75, -0.5, 0.25, 0.5}, 0.8},
    };
    for (const Case &c : cases) {
        ObjectNode *node = AddMethod(root, 7, "keys");
        for (double t : c.times) {
            ObjectNode *key = AddShape(node, ObjectType::Offset, "k", PointDsc{{t, 0, 0}});
            TagListAdd(&key->tags, kTagFkno, &t, 0);
        }
        std::vector<ObjectNode *> keys = Children(node);
        KeyInterp r{};
        // Goes in as the time and comes back as the position between the two middle keys, which is
        // why it is compared with c.position below.
        r.s = c.s;
        ASSERT_EQ(c.closed ? GpKeysClosed(node->child, &r) : GpKeysOpen(node->child, &r), 1) << c.what;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(r.keys[i], c.k[i] < 0 ? nullptr : keys[static_cast<size_t>(c.k[i])]) << c.what << " k" << i;
            EXPECT_NEAR(r.times[i], c.T[i], 1e-12) << c.what << " T" << i;
        }
        EXPECT_NEAR(r.s, c.position, 1e-12) << c.what;
    }
}

TEST_F(Keys, TooFewKeysAndKeysWithoutTimesAreShown)
{
    ObjectNode *node = KeyNode({0.5});
    KeyInterp r{};
    r.s = 0.75;
    EXPECT_EQ(GpKeysOpen(node->child, &r), 0);
    EXPECT_TRUE(RequestSaid("Not enough keys around key k0"));
    ObjectNode *bare = KeyNode({0.0, -1});
    EXPECT_EQ(GpKeysOpen(bare->child, &r), 0);
    EXPECT_TRUE(RequestSaid("Key k1 has no key time"));
    // MORPHING with one key fails without a message; a bad kind is shown.
    CapturedRequests().clear();
    V3 work, time{0.5, 0, 0};
    EXPECT_EQ(GpKeyInterpInit(node, &work, &time, &r), 0);
    EXPECT_TRUE(CapturedRequests().empty());
    ObjectNode *two = KeyNode({0, 1});
    // Step, linear and spline are the valid kinds. This node has two keys with times, so only the
    // kind can make the call fail.
    r.kind = 3;
    EXPECT_EQ(GpKeyInterpInit(two, &work, &time, &r), 0);
    EXPECT_TRUE(RequestSaid("Bad key interpolation kind"));
    // KEYFRAME without keys after the base.
    ObjectNode *base = KeyNode({0});
    EXPECT_EQ(GpKeyInterpInitLevel(base, &time, &r), 0);
    EXPECT_TRUE(RequestSaid("Keyframe method without keys"));
}

TEST_F(Keys, TheBlendKinds)
{
    KeyInterp r{};
    // The blend needs to know only that a key is present; the points are put into r.values
    // directly, so one node can stand for all four.
    ObjectNode *dummy = AddNode(root, 0, "d");
    for (ObjectNode *&k : r.keys)
        k = dummy;
    r.times[0] = -1;
    r.times[1] = 0;
    r.times[2] = 1;
    r.times[3] = 2;
    // Sets the points anew on each call, because a blend may write an extrapolated point into
    // them. The start value 99 shows whether the output was written at all.
    auto blend = [&](int kind, double s) {
        r.kind = kind;
        r.values[0] = {-3, 0, 0};
        r.values[1] = {0, 0, 0};
        r.values[2] = {3, 0, 0};
        r.values[3] = {6, 0, 0};
        V3 out{99, 99, 99};
        GpBlendPoints(&out, s, &r);
        return out.x;
    };
    for (double s : {0.0, 0.3, 1.0}) {
        EXPECT_EQ(blend(kKeyStep, s), 0.0) << "step: always k1";
        EXPECT_NEAR(blend(kKeyLinear, s), 3 * s, 1e-12);
        // Handles 0.3 of the key spacing along the neighbours' chord: 0.9 and 2.1.
        const double u = 1 - s;
        // The neighbours' chord rises by 3 per key spacing, so the handles lie at 0 + 0.3 x 3 =
        // 0.9 and 3 - 0.9 = 2.1. At s = 0.3 the cubic gives 0.8748, against 0.9 for the linear
        // blend.
        EXPECT_NEAR(blend(kKeySpline, s), 3 * u * u * s * 0.9 + 3 * u * s * s * 2.1 + s * s * s * 3, 1e-12);
    }
    EXPECT_EQ(blend(7, 0.5), 99.0) << "an unknown kind leaves the output";
    // A missing k0 is extrapolated from k1 and k2.
    r.keys[0] = nullptr;
    r.kind = kKeySpline;
    r.values[1] = {1, 0, 0};
    r.values[2] = {2, 0, 0};
    V3 out;
    GpBlendPoints(&out, 0.0, &r);
    // 2 x 1 - 2 = 0 replaces the -3 left by the last call of blend. At position 0 the result is k1
    // itself.
    EXPECT_EQ(r.values[0].x, 0.0);
    EXPECT_EQ(out.x, 1.0);
}

TEST_F(Keys, MorphedTagsTruncateIntegersAndALackingKeyLeavesTheTag)
{
    const uint32_t count = TagId("ICNT"), weight = TagId("FWGT"), other = TagId("FOTH");
    ObjectNode *k0, *k1;
    ObjectNode *node = MorphNode(KEY_TAGS, &k0, &k1);
    ObjectNode *level = morphLevel;
    // The keys have no times, so they are spread to 0 and 1, and the time 0.1 used below is also
    // the position: the weight becomes 0 + 0.1 x 10 = 1.
    double w0 = 0.0, w1 = 10.0, o0 = 5.0;
    TagListAdd(&k0->tags, count, 0, weight, &w0, other, &o0, 0);
    TagListAdd(&k1->tags, count, -29, weight, &w1, 0);
    ObjectNode *object = AddShape(level, ObjectType::Offset, "o", PointDsc{});
    double w = 77.0, o = 77.0;
    TagListAdd(&object->tags, count, 1, weight, &w, other, &o, 0);
    V3 prev{0.1, 0, 0}, c{0.1, 0, 0};
    ASSERT_EQ(GpApplyMorphing(level, node, &prev, &c), 1);
    int32_t n = 0;
    TagGet(object->tags, count, &n, weight, &w, other, &o, 0);
    // Rounding down would give -3 instead.
    EXPECT_EQ(n, -2) << "-2.9 truncated toward zero";
    EXPECT_DOUBLE_EQ(w, 1.0);
    EXPECT_EQ(o, 77.0) << "k1 lacks the tag";
}

TEST_F(Keys, AMorphOfASubtreeDeeperThanThePathFailsCleanly)
{
    ObjectNode *k0, *k1;
    ObjectNode *node = MorphNode(KEY_SHAPE, &k0, &k1);
    ObjectNode *level = morphLevel;
    ObjectNode *object = AddNode(level, TypeId(ObjectType::UnionLevel), "deep");
    // Nests from the limit itself, so the chain stays too deep if kGpMorphDepth is changed.
    for (int i = 0; i < kGpMorphDepth + 2; ++i)
        object = AddNode(object, TypeId(ObjectType::UnionLevel), "d");
    V3 prev{0.5, 0, 0}, c{0.5, 0, 0};
    EXPECT_EQ(GpApplyMorphing(level, node, &prev, &c), 0);
    EXPECT_EQ(GpErrorNumber(), 2166);
}

TEST_F(Keys, ColoursAreClampedIntoBytes)
{
    ObjectNode *k0, *k1;
    ObjectNode *node = MorphNode(KEY_COLOUR, &k0, &k1);
    ObjectNode *level = morphLevel;
    double t0 = 0.2, t1 = 0.4;
    TagListAdd(&k0->tags, kTagFkno, &t0, 0);
    TagListAdd(&k1->tags, kTagFkno, &t1, 0);
    k0->prim->r = 100;
    k1->prim->r = 255;
    k0->prim->g = 100;
    k1->prim->g = 0;
    ObjectNode *object = AddShape(level, ObjectType::Offset, "o", PointDsc{});
    // At 0.9, past the last key, the blend runs on beyond both ends.
    V3 prev{0.9, 0, 0}, c{0.9, 0, 0};
    ASSERT_EQ(GpApplyMorphing(level, node, &prev, &c), 1);
    // Carried on along the line through both keys, 0.9 is 3.5 spacings past k0: red would be 100 +
    // 3.5 x 155 = 642.5 and green 100 - 350 = -250. Stored in a byte without the clamp, either
    // would wrap to an unrelated colour.
    EXPECT_EQ(object->prim->r, 255);
    EXPECT_EQ(object->prim->g, 0);
}

TEST(KeyAngles, TurnAnglesAreUnwrappedTheShortWay)
{
    ObjectNode *node = ObjNew(0, nullptr);
    ObjectNode *a = ObjNew(TypeId(ObjectType::Offset), nullptr);
    ObjectNode *b = ObjNew(TypeId(ObjectType::Offset), nullptr);
    // The sibling order decides which key is the reference: a stays as it is and b is turned
    // towards it.
    node->child = a;
    a->next = b;
    V3 ra{0.1, 6.2, 0}, rb{6.2, 0.1, 3.0};
    TagListAdd(&a->tags, TagId("VROT"), &ra, 0);
    TagListAdd(&b->tags, TagId("VROT"), &rb, 0);
    GpUnwrapKeyAngles(node);
    V3 got;
    TagGet(b->tags, TagId("VROT"), &got, 0);
    // The step from 0.1 to 6.2 is more than half a turn, so a full turn is taken off and the blend
    // goes back by about 0.18 instead of forward by 6.1. The y angle is the mirror case.
    EXPECT_NEAR(got.x, 6.2 - 6.283185308, 1e-12);
    EXPECT_NEAR(got.y, 0.1 + 6.283185308, 1e-12);
    // A step of 3.0 is just under half a turn, about 3.14, and is left alone.
    EXPECT_EQ(got.z, 3.0);
    ObjFree(node);
}

}  // namespace
