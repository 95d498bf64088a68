// The formula and VNL bridge: method 12 hands each object's motion to its
// texts and takes velocity and spin back; formulas run as escaped literals;
// failing texts fail the evaluation with their animation error; the
// reference-object hooks; the error report's path.
#include "anim/gp_bridge.h"
#include "anim/gp_error.h"
#include "anim/gp_helpers.h"
#include "model/description.h"
#include "tests/anim/anim_fixture.h"

#include <cmath>

namespace {

// Runs method 12 and the formula hooks on small scenes and reads the results back from tags,
// variables and the error report. The method tests put a node with a formula (kTagSfor) or VNL
// text (kTagSvnl) under the root, call GpEvaluateAt and look at the velocity and spin tags of the
// objects beside it. kReport carries the method's inputs into those tags: x, s and dt come back as
// the velocity, e, t and the sum fz + m2 + d1 as the spin. The hook tests pass vectors directly,
// without an evaluation, and so clear GP_STOP themselves.
class Bridge : public AnimFixture {
protected:
    ObjectNode *AddOffset(ObjectNode *parent, const char *name, V3 pos)
    {
        ObjectNode *node = AddNode(parent, TypeId(ObjectType::Offset), name);
        GivePrim(node);
        PointDsc dsc{pos};
        EXPECT_EQ(CreateDescription(node, &dsc), 1);
        return node;
    }
    static void SetVector(ObjectNode *node, uint32_t id, V3 v) { TagSet(&node->tags, id, &v); }
    // The array reference accepts a literal of exactly four characters plus its terminator; a tag
    // name of another length does not compile.
    static void SetDouble(ObjectNode *node, const char (&id)[5], double d) { TagSet(&node->tags, TagId(id), &d); }
    static V3 Vector(ObjectNode *node, uint32_t id)
    {
        // Starts at -99, which no test expects, so a read that stores nothing cannot pass for a
        // zero vector.
        V3 v{-99, -99, -99};
        TagGet(node->tags, id, &v, 0);
        return v;
    }
};

// Copies the variables the method stores into velocity and spin.
const char kReport[] = "x FFETCH a FSTORE s FFETCH b FSTORE dt FFETCH c FSTORE "
                       "e FFETCH i FSTORE t FFETCH j FSTORE fz FFETCH m2 FFETCH F+ d1 FFETCH F+ k FSTORE";

TEST_F(Bridge, Method12GivesEachObjectsMotionToItsTextsAndTakesItBack)
{
    ObjectNode *method = AddMethod(root, 12, "vnl");
    SetText(method, kTagSvnl, kReport);
    // The object below the method node is the reference: s is measured from it, and its z and FMAS
    // arrive as fz and m2.
    ObjectNode *reference = AddOffset(method, "ref", V3{0, 0, 10});
    SetDouble(reference, "FMAS", 0.5);
    ObjectNode *ball = AddOffset(root, "ball", V3{3, 4, 0});
    SetVector(ball, kTagVvel, V3{1, 2, 2});
    SetDouble(ball, "FSIZ", 0.25);
    // A link stands for the object it refers to; one to nothing is passed over.
    ObjectNode *far = AddNode(root, 0, "far");
    // Lies one level below the method's siblings; the link names it by its path.
    ObjectNode *target = AddOffset(far, "target", V3{0, 0, 0});
    SetText(AddNode(root, TypeId(ObjectType::Link), "link"), TagId("SOBJ"), "/root/far/target");
    SetText(AddNode(root, TypeId(ObjectType::Link), "dead"), TagId("SOBJ"), "/root/nothing");
    AddMethod(root, 12, "other");  // a method node is no object

    ASSERT_EQ(GpEvaluateAt(0.5), 1);
    V3 velocity = Vector(ball, kTagVvel), spin = Vector(ball, kTagVspi);
    EXPECT_DOUBLE_EQ(velocity.x, 3.0);
    // From the reference at (0, 0, 10) to (3, 4, 0) is (3, 4, -10), so s is the root of 9 + 16 +
    // 100.
    EXPECT_DOUBLE_EQ(velocity.y, std::sqrt(125.0));
    EXPECT_DOUBLE_EQ(velocity.z, 0.0);  // first evaluation: no time step
    // VVEL was (1, 2, 2), of length 3; no VSPI was set, so it adds 0.
    EXPECT_DOUBLE_EQ(spin.x, 3.0);      // |VVEL| + |VSPI|
    EXPECT_DOUBLE_EQ(spin.y, 0.5);
    // The reference's z of 10, its FMAS of 0.5 and the ball's own FSIZ of 0.25.
    EXPECT_DOUBLE_EQ(spin.z, 10.0 + 0.5 + 0.25);
    EXPECT_DOUBLE_EQ(Vector(target, kTagVvel).y, std::sqrt(100.0));

    ASSERT_EQ(GpEvaluateAt(0.75), 1);
    EXPECT_DOUBLE_EQ(Vector(ball, kTagVvel).z, 0.25);  // dt in seconds
}

TEST_F(Bridge, Method12WithoutReferenceMeasuresFromTheOrigin)
{
    ObjectNode *method = AddMethod(root, 12, "vnl");
    SetText(method, kTagSvnl, kReport);
    ObjectNode *ball = AddOffset(root, "ball", V3{3, 4, 0});
    // d1 is part of the sum checked below, so the size is set rather than left to what an object
    // without the tag gets.
    SetDouble(ball, "FSIZ", 0.0);
    ASSERT_EQ(GpEvaluateAt(0.5), 1);
    EXPECT_DOUBLE_EQ(Vector(ball, kTagVvel).y, 5.0);
    EXPECT_DOUBLE_EQ(Vector(ball, kTagVspi).z, 0.0);  // fz, m2 and d1 all 0
}

TEST_F(Bridge, Method12WithoutTextsLeavesTheMotionAlone)
{
    AddMethod(root, 12, "vnl");
    ObjectNode *ball = AddOffset(root, "ball", V3{3, 4, 0});
    SetVector(ball, kTagVvel, V3{1, 2, 3});
    // Leaves 9 in the variable the velocity is taken from; had the method copied variables back
    // without a text to run, x would read 9 instead of 1.
    ASSERT_EQ(Run("9.0 a FSTORE"), 1);
    ASSERT_EQ(GpEvaluateAt(0.5), 1);
    EXPECT_DOUBLE_EQ(Vector(ball, kTagVvel).x, 1.0);
    EXPECT_DOUBLE_EQ(Vector(ball, kTagVspi).x, 0.0);  // added as a zero vector
}

TEST_F(Bridge, AFormulaIsEvaluatedAsAFormulaWhateverItHolds)
{
    ObjectNode *method = AddMethod(root, 12, "vnl");
    ObjectNode *ball = AddOffset(root, "ball", V3{3, 4, 0});
    // A marker for injected words: it stays 0 unless text from inside a formula runs as VNL.
    ASSERT_EQ(Run("VARIABLE hit 0 hit STORE"), 1);

    SetText(method, kTagSfor, "a = x * 2");
    ASSERT_EQ(GpEvaluateAt(0.5), 1);
    EXPECT_DOUBLE_EQ(Vector(ball, kTagVvel).x, 6.0);

    // Longer than any fixed command buffer.
    std::string sum = "a = 1";
    // The text grows to 5 + 200 * 4 = 805 characters and its value to 1 + 200 = 201.
    for (int i = 0; i < 200; ++i)
        sum += " + 1";
    SetText(method, kTagSfor, sum.c_str());
    ASSERT_EQ(GpEvaluateAt(0.5), 1);
    EXPECT_DOUBLE_EQ(Vector(ball, kTagVvel).x, 201.0);

    // Quotes and apostrophes cannot end the literal and run words.
    for (const char *text : {"0\" 5 hit STORE \"1", "0' \" 5 hit STORE '\"", ""}) {
        // Pasted raw between double quotes, the first text would close the literal after its 0,
        // and 5 hit STORE would then run and leave 5 in hit.
        SetText(method, kTagSfor, text);
        testing::internal::CaptureStdout();
        EXPECT_EQ(GpEvaluateAt(0.5), 0) << text;
        // The capture has to end before Integer below, because Run starts its own and GoogleTest
        // allows one capture of standard output at a time.
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(GpErrorNumber(), 2162);
        EXPECT_STREQ(GpErrorPath(), "/root/vnl");
        // A failed evaluation returns with GP_STOP clear, unlike a hook called directly, which
        // leaves it set.
        EXPECT_EQ(gp->flags & GP_STOP, 0u);
        EXPECT_EQ(Integer("hit FETCH"), 0) << text;
    }
}

TEST_F(Bridge, AFailingVnlTextFailsTheEvaluationWith2164)
{
    ObjectNode *method = AddMethod(root, 12, "vnl");
    AddOffset(root, "ball", V3{0, 0, 0});
    // A valid formula beside the failing VNL text: 2164 rather than the formula error 2162 then
    // shows which of the two failed.
    SetText(method, kTagSfor, "a = 1");
    SetText(method, kTagSvnl, "NOSUCHWORD");
    testing::internal::CaptureStdout();
    EXPECT_EQ(GpEvaluateAt(0.5), 0);
    std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_NE(shown.find("NOSUCHWORD"), std::string::npos);
    EXPECT_EQ(GpErrorNumber(), 2164);
    EXPECT_EQ(gp->flags & GP_STOP, 0u);
}

TEST_F(Bridge, TheHooksRunAnObjectsTextsOverItsValues)
{
    ObjectNode *node = AddNode(root, 0, "ref");
    V3 time{0.25, 0.5, 0.75};
    EXPECT_EQ(GpMethodFormula(node, &time), 1);  // no texts: nothing happens
    EXPECT_EQ(time.x, 0.25);

    // t, u and v are the three components of the vector: 0.25 + 0.5 + 0.75 = 1.5 goes back into x.
    SetText(node, kTagSfor, "t = t + u + v");
    EXPECT_EQ(GpMethodFormula(node, &time), 1);
    EXPECT_DOUBLE_EQ(time.x, 1.5);
    EXPECT_DOUBLE_EQ(time.z, 0.75);

    SetText(node, kTagSfor, "t = (");
    testing::internal::CaptureStdout();
    EXPECT_EQ(GpMethodFormula(node, &time), 0);
    testing::internal::GetCapturedStdout();
    EXPECT_DOUBLE_EQ(time.x, 1.5);  // kept after a failure
    EXPECT_NE(gp->flags & GP_STOP, 0u);
    // No evaluation surrounds these calls, so the flag left by the failure is cleared by hand
    // before the next hook.
    gp->flags &= ~GP_STOP;

    SetText(node, kTagSfor, "x = x * 2");
    // Both texts run in one call: the formula doubles x and the VNL text adds 1 to t, taking the
    // parameter from 0.5 to 1.5.
    SetText(node, kTagSvnl, "t FFETCH 1.0 F+ t FSTORE");
    V3 point{1, 2, 3}, parameter{0.5, 0, 0};
    EXPECT_EQ(GpPointFormula(&point, node, &parameter), 1);
    EXPECT_DOUBLE_EQ(point.x, 2.0);
    EXPECT_DOUBLE_EQ(point.y, 2.0);
    EXPECT_DOUBLE_EQ(parameter.x, 1.5);

    // Replaces the formula only; the VNL text is still on the node and adds 1 to t again, hence
    // 2.5 below.
    SetText(node, kTagSfor, "a = a + 1");
    Axes frame{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    EXPECT_EQ(GpFrameFormula(&frame, node, &parameter), 1);
    EXPECT_DOUBLE_EQ(frame.x.x, 2.0);
    EXPECT_DOUBLE_EQ(frame.y.y, 1.0);
    EXPECT_DOUBLE_EQ(parameter.x, 2.5);
}

// When both are given, the path is the node's, even if the object lies deeper, as 2060 shows. The
// numbers 2170 and 2060 are reported as 2168, the others as they are.
TEST_F(Bridge, TheErrorReportKeepsThePathOfTheNodeWithinItsBuffer)
{
    ObjectNode *node = AddNode(root, 0, "node");
    ObjectNode *object = AddNode(node, 0, "object");
    struct Case {
        int number;
        ObjectNode *object, *node;
        int reported;
        const char *path;
    } cases[] = {
        {2156, nullptr, node, 2156, "/root/node"},
        {2158, object, nullptr, 2158, ""},            // the object is not named for own numbers
        {2170, object, nullptr, 2168, "/root/node/object"},
        {2060, object, node, 2168, "/root/node"},
        {2166, object, object, 2166, "/root/node/object"},
    };
    for (const Case &c : cases) {
        // Cleared for each case, so that the check below proves this very call set the flag.
        gp->flags &= ~GP_STOP;
        CapturedRequests().clear();
        EXPECT_EQ(GpError(c.number, c.object, c.node, __FILE__, __LINE__), 0);
        EXPECT_EQ(GpErrorNumber(), c.reported);
        EXPECT_STREQ(GpErrorPath(), c.path);
        EXPECT_NE(gp->flags & GP_STOP, 0u);
        EXPECT_TRUE(CapturedRequests().empty());  // nothing is shown
    }

    // A path deeper than the buffer is cut short.
    ObjectNode *deep = root;
    // Each level adds a slash and 15 letters, so the full path would be 5 + 60 * 16 = 965
    // characters.
    for (int i = 0; i < 60; ++i)
        deep = AddNode(deep, 0, "fifteen_letters");
    GpError(2156, nullptr, deep, __FILE__, __LINE__);
    EXPECT_LT(std::strlen(GpErrorPath()), kGpErrorPathSize);
    // rfind from position 0 tests for a prefix: the cut drops the deep end and keeps the start of
    // the path.
    EXPECT_EQ(std::string(GpErrorPath()).rfind("/root/fifteen_letters/", 0), 0u);
}

}  // namespace
