// Evaluating the scene at a time: a method defined in VNL counts its calls
// and records the times it sees, one walk per evaluation and 4 x samples
// walks under motion blur; frame numbers, frame steps, the stop flag and the
// merged motion-blur copy.
#include "anim/gp_appliers.h"
#include "anim/gp_error.h"
#include "anim/gp_helpers.h"
#include "core/error.h"
#include "model/object_stream.h"
#include "tests/anim/anim_fixture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <vector>

namespace {

// The method word logs, per call, the local time t and the frame time T,
// and keeps the frame number, samples and handles of the last call.
const char kCounterScript[] =
    "VARIABLE calls 0 calls STORE "
    "CREATE tlog 4096 ALLOT CREATE Tlog 4096 ALLOT "
    "VARIABLE lastFrm VARIABLE lastSmp VARIABLE lastO1 VARIABLE lastO2 "
    ": COUNTER "
    "  t FFETCH tlog calls FETCH 8 * + FSTORE "
    "  T FFETCH Tlog calls FETCH 8 * + FSTORE "
    "  Frm FETCH lastFrm STORE Smp FETCH lastSmp STORE "
    "  o1 FETCH lastO1 STORE o2 FETCH lastO2 STORE "
    "  calls FETCH 1 + calls STORE 1 ; "
    "& COUNTER \"COUNTER\" MTH_CREATE";

// Each test gets a small scene whose root holds a node bound to the script's COUNTER word and,
// after it, a cube. A test changes the settings in gp or adds nodes, evaluates, and then reads the
// script's own variables back through the interpreter to learn how often the word ran and what it
// saw. Log entries are numbered by the running count in calls, which an evaluation does not reset,
// so a test with several evaluations must offset its index or store 0 in calls first. Other tests
// swap the method a node is bound to, to see how a failing, silent or missing word affects the
// walk.
class Evaluation : public AnimFixture {
protected:
    // The base set-up must come first, since the script needs its interpreter and the nodes need
    // its root. MTH_CREATE leaves the address of the new entry on the data stack; popping it here
    // keeps that item from lying under the numbers the tests push later.
    void SetUp() override
    {
        AnimFixture::SetUp();
        ASSERT_EQ(Run(kCounterScript), 1) << out;
        counter = reinterpret_cast<MethodEntry *>(VnlPopInt(vnl));
        // The built-in methods take ids 0 to 28, so the first method created in VNL gets 29.
        ASSERT_EQ(counter->id, 29);
        // Added before the cube, so it is root->child; the tests that rebind root->child->tool
        // rely on this order.
        method = AddMethod(root, counter->id, "counter");
        ball = AddNode(root, TypeId(ObjectType::Cube), "ball");
    }

    int64_t Calls() { return Integer("calls FETCH"); }
    // Each log entry is a double of 8 bytes, so call 2 is read at byte offset 16. The 4096 bytes
    // allotted hold 512 calls; the script does not check that bound, so a longer test must reset
    // calls in time.
    double LocalTime(int call) { return Float("tlog " + std::to_string(call * 8) + " + FFETCH"); }
    double FrameTime(int call) { return Float("Tlog " + std::to_string(call * 8) + " + FFETCH"); }

    MethodEntry *counter = nullptr;
    ObjectNode *method = nullptr;
    ObjectNode *ball = nullptr;
};

TEST_F(Evaluation, OneWalkPerEvaluationWithTheFrameVariablesOfTheTime)
{
    ASSERT_EQ(GpEvaluateAt(0.5), 1);
    EXPECT_EQ(Calls(), 1);
    EXPECT_DOUBLE_EQ(LocalTime(0), 0.5);
    EXPECT_DOUBLE_EQ(FrameTime(0), 0.5);
    EXPECT_EQ(Integer("lastFrm FETCH"), 20);
    EXPECT_EQ(Integer("lastSmp FETCH"), 1);
    // o1 is the method node, o2 the level whose children it acts on.
    EXPECT_EQ(Integer("lastO1 FETCH"), reinterpret_cast<int64_t>(method));
    EXPECT_EQ(Integer("lastO2 FETCH"), reinterpret_cast<int64_t>(root));
    EXPECT_EQ(gp->time, 0.5);
    EXPECT_EQ(gp->currentfrm, 20);

    // The second evaluation adds entry 1 to the log instead of starting over, which shows that one
    // evaluation makes exactly one call.
    ASSERT_EQ(GpEvaluateAt(0.25), 1);
    EXPECT_EQ(Calls(), 2);
    EXPECT_DOUBLE_EQ(LocalTime(1), 0.25);
}

TEST_F(Evaluation, ANodeBoundByTheMethodsNameRunsIt)
{
    // The extra level makes the two nodes tell themselves apart: for the bound node o2 must be
    // level, while for the fixture's node it is root.
    ObjectNode *level = AddNode(root, 0, "level");
    ObjectNode *bound = AddNode(level, 0, "bound");
    SetText(bound, kTagSmth, "COUNTER");
    // Binding looks up the text in the node's tag and stores the id it finds in tool, so the node
    // then runs like one that was created with that id.
    ASSERT_EQ(ObjBindMethod(bound), counter->id);
    EXPECT_EQ(bound->tool, counter->id);
    ASSERT_EQ(GpEvaluateAt(0.5), 1);
    // Both the fixture's node and the bound one run. The bound node comes later in the walk, so
    // the last-call variables checked next are its own.
    EXPECT_EQ(Calls(), 2);
    EXPECT_EQ(Integer("lastO1 FETCH"), reinterpret_cast<int64_t>(bound));
    EXPECT_EQ(Integer("lastO2 FETCH"), reinterpret_cast<int64_t>(level));
}

TEST_F(Evaluation, MotionBlurWalksFourTimesTheSamplesAcrossTheFrameStretch)
{
    struct Case {
        int frames, samples;
        // Sample counts 1 and 0 both mean a single walk at the plain time. The row with 2 frames
        // at time 0 has the widest stretch, from 0 to 1 in steps of 0.125.
        double t;
    } cases[] = {{40, 2, 1.0}, {40, 3, 0.5}, {11, 1, 0.3}, {11, 0, 0.3}, {2, 2, 0.0}};
    // Counts the calls of the earlier cases; the entries of the current case start at this index.
    int64_t before = 0;
    for (const Case &c : cases) {
        gp->frames = c.frames;
        gp->samples = c.samples;
        ASSERT_EQ(GpEvaluateAt(c.t), 1);
        int walks = c.samples < 2 ? 1 : 4 * c.samples;
        ASSERT_EQ(Calls() - before, walks) << c.frames << " frames, " << c.samples << " samples";
        // The stretch starts a little before the frame's time, in proportion to it: 40 frames at
        // 0.5 give 0.5 x (1 - 1/40) = 0.4875.
        double u = walks == 1 ? c.t : c.t * (1.0 - 1.0 / c.frames);
        // One frame spacing further on, but not past the end of the animation. At time 1 with 40
        // frames, 0.975 + 1/39 would be just over 1, so the stretch ends at 1.
        double w = walks == 1 ? c.t : std::min(1.0, u + 1.0 / (c.frames - 1));
        for (int i = 0; i < walks; ++i) {
            // The steps divide the stretch by the number of walks, not by one less, so the end w
            // itself is not visited.
            EXPECT_NEAR(LocalTime(static_cast<int>(before) + i), u + i * (w - u) / walks, 1e-12) << "sub-sample " << i;
            // The frame's own time and number stay those of the frame.
            EXPECT_DOUBLE_EQ(FrameTime(static_cast<int>(before) + i), c.t);
        }
        EXPECT_EQ(gp->time, c.t);
        EXPECT_EQ(gp->currentfrm, GpFrameNumber(c.t));
        // Neither the sub-sample mark nor a stop may outlive the evaluation, or the next one would
        // begin in the wrong state.
        EXPECT_EQ(gp->flags & (GP_SUBSAMPLE | GP_STOP), 0u);
        before = Calls();
    }
    // 40 frames, 2 samples at time 1: from 0.975 in steps of 1/320.
    EXPECT_DOUBLE_EQ(LocalTime(0), 0.975);
    EXPECT_DOUBLE_EQ(LocalTime(1), 0.978125);
    // The eighth and last walk is at 0.975 + 7/320, one step short of 1.
    EXPECT_DOUBLE_EQ(LocalTime(7), 0.996875);
}

TEST_F(Evaluation, FrameNumbersRoundTheFrameOfTheTime)
{
    // The number is t x (frames - 1) rounded to the nearest whole, halves away from zero: 11
    // frames at 0.25 give 2.5 and so 3, and 40 frames at -0.5 give -19.5 and so -20. With a single
    // frame the factor is 0, which makes each time frame 0.
    struct Case {
        int frames;
        double t;
        int number;
    } cases[] = {{40, 0.0, 0}, {40, 0.5, 20}, {40, 1.0, 39}, {11, 0.25, 3}, {11, 0.3, 3}, {2, 0.5, 1}, {1, 0.7, 0},
                 {40, -0.5, -20}};
    for (const Case &c : cases) {
        gp->frames = c.frames;
        ASSERT_EQ(GpEvaluateAt(c.t), 1);
        EXPECT_EQ(gp->currentfrm, c.number) << c.frames << " frames at " << c.t;
    }
}

TEST_F(Evaluation, FrameStepsLandOnEveryFrameAndEndExactlyAtOne)
{
    for (int frames : {2, 11, 25, 40, 100}) {
        gp->frames = frames;
        // Starts the log again for this frame count, so entry 0 is the evaluation at time 0 that
        // follows.
        ASSERT_EQ(Run("0 calls STORE"), 1);
        ASSERT_EQ(GpEvaluateAt(0.0), 1);
        int64_t first = Calls() - 1;
        std::vector<double> times{gp->time};
        std::vector<int> numbers{gp->currentfrm};
        // The step returns 0 once the time is at the end, which ends the loop; the starting frame
        // was stored before it.
        while (GpNextFrame()) {
            times.push_back(gp->time);
            numbers.push_back(gp->currentfrm);
        }
        // The start and frames - 1 successful steps together give one entry per frame.
        ASSERT_EQ(static_cast<int>(times.size()), frames) << frames << " frames";
        for (int i = 0; i < frames; ++i) {
            EXPECT_DOUBLE_EQ(times[i], static_cast<double>(i) / (frames - 1)) << frames << " frames, step " << i;
            EXPECT_EQ(numbers[i], i) << frames << " frames, step " << i;
            EXPECT_DOUBLE_EQ(LocalTime(static_cast<int>(first) + i), times[i]);
        }
        // Compared without tolerance: adding up 1/(frames - 1) could end slightly beside 1, and
        // then a further step might follow.
        EXPECT_EQ(times.back(), 1.0);
        // At the end nothing more is evaluated.
        int64_t calls = Calls();
        EXPECT_EQ(GpNextFrame(), 0);
        EXPECT_EQ(Calls(), calls);

        int steps = 0;
        // Going back starts at frame frames - 1, so after k steps the number must be frames - 1 -
        // k, down to 0.
        while (GpPrevFrame()) {
            ++steps;
            EXPECT_EQ(gp->currentfrm, frames - 1 - steps);
        }
        EXPECT_EQ(steps, frames - 1);
        EXPECT_EQ(gp->time, 0.0);
        EXPECT_EQ(GpPrevFrame(), 0);
    }
}

TEST_F(Evaluation, FrameStepsFromATimeBetweenFramesGoToTheNeighbouringFrames)
{
    gp->frames = 40;
    // 0.5 x 39 = 19.5 lies halfway between frames 19 and 20 and is numbered 20. The steps count
    // from that number, so the next frame is 21 and the previous one 19, although the time 20/39
    // is itself later than 0.5.
    ASSERT_EQ(GpEvaluateAt(0.5), 1);  // frame 20
    ASSERT_EQ(GpNextFrame(), 1);
    EXPECT_DOUBLE_EQ(gp->time, 21.0 / 39);
    EXPECT_EQ(gp->currentfrm, 21);
    ASSERT_EQ(GpEvaluateAt(0.5), 1);
    ASSERT_EQ(GpPrevFrame(), 1);
    EXPECT_DOUBLE_EQ(gp->time, 19.0 / 39);
    // One frame: the step goes straight to the end and back.
    gp->frames = 1;
    // A single frame has no spacing, as 1/(frames - 1) would divide by zero, so the steps use the
    // two ends of the time range.
    ASSERT_EQ(GpEvaluateAt(0.0), 1);
    ASSERT_EQ(GpNextFrame(), 1);
    EXPECT_EQ(gp->time, 1.0);
    ASSERT_EQ(GpPrevFrame(), 1);
    EXPECT_EQ(gp->time, 0.0);
}

TEST_F(Evaluation, AFrameCountBelowOneIsRefusedInsteadOfSteppingBackwards)
{
    for (int frames : {0, -5}) {
        gp->frames = frames;
        // A time in the middle leaves room both ways, so a return of 0 can only come from the
        // frame count and not from standing at an end.
        gp->time = 0.5;
        int64_t calls = Calls();
        // Emptied for each count, so that the two requests found below are one from each refused
        // step.
        CapturedRequests().clear();
        EXPECT_EQ(GpNextFrame(), 0);
        EXPECT_EQ(GpPrevFrame(), 0);
        EXPECT_EQ(gp->time, 0.5);
        EXPECT_EQ(Calls(), calls);
        EXPECT_EQ(CapturedRequests().size(), 2u);
        // The catalogue text is a format whose values are filled in when it is shown, so only the
        // part before the first % can be compared.
        std::string text = CatalogueText(2160);
        EXPECT_TRUE(RequestSaid(text.substr(0, text.find('%'))));
    }
}

TEST_F(Evaluation, AStopLeftByAnEarlierErrorDoesNotFailTheNextEvaluation)
{
    // Set by hand, as if an earlier evaluation had ended in an error; the evaluation has to clear
    // it before walking, or no method would run.
    gp->flags |= GP_STOP;
    EXPECT_EQ(GpEvaluateAt(0.5), 1);
    EXPECT_EQ(Calls(), 1);
    EXPECT_EQ(gp->flags & GP_STOP, 0u);
}

TEST_F(Evaluation, AMethodWordThatLeavesZeroStopsTheEvaluationWithoutAnAnimationError)
{
    ASSERT_EQ(Run(": STOPPER 0 ; & STOPPER \"STOPPER\" MTH_CREATE"), 1);
    auto *stopper = reinterpret_cast<MethodEntry *>(VnlPopInt(vnl));
    // The fixture's node now runs STOPPER, and a new node behind it takes over COUNTER. Zero calls
    // therefore prove that the walk ended at the first node.
    root->child->tool = static_cast<int16_t>(stopper->id);
    AddMethod(root, counter->id, "later");
    EXPECT_EQ(GpEvaluateAt(0.5), 0);
    EXPECT_EQ(Calls(), 0);
    // The word's 0 ends the walk and becomes the result, but it is kept apart from an animation
    // error, which would raise this flag.
    EXPECT_EQ(gp->flags & GP_STOP, 0u);
}

TEST_F(Evaluation, AMethodWordThatLeavesNothingIsReportedAndTheWalkGoesOn)
{
    ASSERT_EQ(Run(": SILENT ; & SILENT \"SILENT\" MTH_CREATE"), 1);
    auto *silent = reinterpret_cast<MethodEntry *>(VnlPopInt(vnl));
    root->child->tool = static_cast<int16_t>(silent->id);
    // Placed behind the silent node, so its one call shows that the walk continued past the
    // report.
    AddMethod(root, counter->id, "later");
    testing::internal::CaptureStdout();
    EXPECT_EQ(GpEvaluateAt(0.5), 1);
    // Ends the capture, so it has to come before the checks for their own output to be seen.
    std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_NE(shown.find(CatalogueText(2130)), std::string::npos) << shown;
    EXPECT_EQ(Calls(), 1);
}

// EVALNOW ( -- n ): evaluates the scene at 0.5 from inside a running text,
// as RENDER does.
void EvalNowWord(VnlContext *c) { VnlPushInt(c, GpEvaluateAt(0.5)); }

TEST_F(Evaluation, AnEvaluationInsideARunningTextLeavesThatTextsStackAndRunAlone)
{
    // Builds a word by hand: a header followed by a cell with the address of the C++ function,
    // which makes the function callable from VNL text by name.
    VnlNewHeader(vnl, "EVALNOW");
    VnlCompileCell(vnl, reinterpret_cast<VnlCell>(&EvalNowWord));
    // The stack must end as 7 8 1 9, where 1 is the result of the evaluation. The 7 and 8 stay at
    // the bottom until the end of the test, to show that none of the inner runs takes them.
    ASSERT_EQ(Run("7 8 EVALNOW 9"), 1) << out;
    EXPECT_EQ(VnlItemCount(vnl), 4);
    EXPECT_EQ(VnlPopInt(vnl), 9);
    EXPECT_EQ(VnlPopInt(vnl), 1);
    EXPECT_EQ(Calls(), 1);

    // A method word that leaves nothing, and one that fails: reported in
    // their own run; the outer text goes on with its stack.
    ASSERT_EQ(Run(": SILENT ; & SILENT \"SILENT\" MTH_CREATE : BROKEN 0 FETCH ; & BROKEN \"BROKEN\" MTH_CREATE"), 1);
    // The entries come off in reverse order of creation, so BROKEN, created last, is popped first.
    auto *broken = reinterpret_cast<MethodEntry *>(VnlPopInt(vnl));
    auto *silent = reinterpret_cast<MethodEntry *>(VnlPopInt(vnl));
    method->tool = static_cast<int16_t>(silent->id);
    // A word that leaves no result still lets the evaluation return 1, which lies below the 5.
    ASSERT_EQ(Run("EVALNOW 5"), 1) << out;
    EXPECT_NE(out.find(CatalogueText(2130)), std::string::npos) << out;
    EXPECT_EQ(VnlPopInt(vnl), 5);
    EXPECT_EQ(VnlPopInt(vnl), 1);
    method->tool = static_cast<int16_t>(broken->id);
    // Fetching from address 0 fails inside the method's own run: EVALNOW pushes 0 and the outer
    // text still reaches its 6.
    ASSERT_EQ(Run("EVALNOW 6"), 1) << out;
    EXPECT_EQ(VnlPopInt(vnl), 6);
    EXPECT_EQ(VnlPopInt(vnl), 0);
    EXPECT_EQ(VnlPopInt(vnl), 8);
    EXPECT_EQ(VnlPopInt(vnl), 7);
    EXPECT_EQ(VnlItemCount(vnl), 0);
}

TEST_F(Evaluation, AMethodWhoseEntryIsGoneDoesNothing)
{
    // Deletes the entry but not the node, whose tool keeps the id 29. The variable calls is
    // separate from the entry, so it can still be read afterwards.
    ASSERT_EQ(Run("\"COUNTER\" MTH_FIND MTH_DELETE"), 1) << out;
    EXPECT_EQ(GpEvaluateAt(0.5), 1);
    ASSERT_EQ(Run("calls FETCH"), 1);
    EXPECT_EQ(VnlPopInt(vnl), 0);
}

TEST_F(Evaluation, OnlyTokensOfLiveWordsStoredByMthCreateAreRun)
{
    // An entry that claims an id of its own but was not made by MTH_CREATE,
    // and one whose token is no word: both fail the evaluation on the node.
    MethodEntry forged{};
    // List nodes carry a pointer to their name, which here must point into the entry itself.
    forged.node.name = forged.name;
    std::snprintf(forged.name, sizeof forged.name, "FORGED");
    forged.id = 40;
    forged.kind = 0;
    // A valid token, so the refusal can come only from the kind of the entry.
    forged.token = counter->token;
    VnAddTail(&gp->methods, &forged.node);
    method->tool = 40;
    EXPECT_EQ(GpEvaluateAt(0.5), 0);
    EXPECT_EQ(GpErrorNumber(), 2168);
    EXPECT_STREQ(GpErrorPath(), "/root/counter");

    // Now the kind is accepted and the token is the address of the entry itself, which is no word;
    // this leaves the token check to refuse it.
    forged.kind = 2;
    forged.token = reinterpret_cast<VnlCell>(&forged);
    EXPECT_EQ(GpEvaluateAt(0.5), 0);
    // The entry lives on this function's stack, so it must leave the list before the function
    // returns, or the list would keep a pointer to dead memory.
    VnRemove(&forged.node);
    EXPECT_EQ(Calls(), 0);
    EXPECT_EQ(gp->flags & GP_STOP, 0u);
}

TEST_F(Evaluation, AnIdBeyondTheBuiltinMethodsWithoutAnEntryLeavesItsObjectsAlone)
{
    // Ids 1 to 28 are the built-in methods; any other id goes to the methods
    // defined in VNL, and one that names no entry there does nothing.
    ObjectNode *level = AddNode(root, 0, "level");
    ObjectNode *node = AddMethod(level, 0, "odd");
    // The time is passed in x, so c stands for 0.5.
    V3 prev{0, 0, 0}, c{0.5, 0, 0};
    for (int id : {29, 99}) {
        node->tool = static_cast<int16_t>(id);
        // No built-in function may be returned for such an id; a null here is what sends the call
        // to the methods defined in VNL.
        EXPECT_EQ(GpBuiltinApplier(id), nullptr) << id;
        EXPECT_EQ(GpApplyMethod(level, node, &prev, &c, id), 1) << id;
        EXPECT_EQ(gp->flags & GP_STOP, 0u) << id;
    }
}

TEST_F(Evaluation, WaveNowRunsAndAsksForItsReferenceChildren)
{
    ObjectNode *level = AddNode(root, 0, "level");
    // The node is given no children, so the method starts, misses its references and reports an
    // error with the node's path.
    AddMethod(level, 11, "wave");
    EXPECT_EQ(GpEvaluateAt(0.5), 0);
    EXPECT_EQ(GpErrorNumber(), 2158);
    EXPECT_STREQ(GpErrorPath(), "/root/level/wave");
}

TEST_F(Evaluation, WithoutTheSharedVariablesNothingOfThemIsTouched)
{
    void *saved[GPV_COUNT];
    std::copy(std::begin(gp->variables), std::end(gp->variables), saved);
    // Marker values an evaluation at 0.5 would not write: T would become 0.5 and Frm a number that
    // is not negative.
    ASSERT_EQ(Run("-7.0 T FSTORE -3 Frm STORE"), 1);
    // Clears only the stored addresses; the variables themselves stay in the dictionary, so the
    // texts below can still read them by name.
    std::fill(std::begin(gp->variables), std::end(gp->variables), nullptr);
    EXPECT_EQ(GpEvaluateAt(0.5), 1);
    std::copy(saved, saved + GPV_COUNT, gp->variables);
    EXPECT_EQ(Calls(), 1);
    EXPECT_EQ(Float("T FFETCH"), -7.0);
    EXPECT_EQ(Integer("Frm FETCH"), -3);
}

TEST_F(Evaluation, MotionBlurMergesACopyOfEachBlurredObjectPerSubSample)
{
    ObjectNode *group = AddNode(root, 0, "group");
    ObjectNode *spinner = AddNode(group, TypeId(ObjectType::Cube), "spinner");
    // Only this object is marked, so the cube named still must appear once, as an ordinary copy.
    spinner->flag |= OF_MOTION_BLUR;
    GivePrim(spinner)->r = 200;
    AddNode(group, TypeId(ObjectType::Link), "link");
    AddNode(group, TypeId(ObjectType::Cube), "still");
    gp->samples = 2;
    ASSERT_EQ(GpEvaluateAt(1.0), 1);
    ObjectNode *copy = gp->motionCopy;
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->name, "root");
    ObjectNode *groupCopy = GpChildAt(copy, 2);
    ASSERT_NE(groupCopy, nullptr);
    EXPECT_STREQ(groupCopy->name, "group");
    // A node named Motion takes the place of the blurred object and holds its copies, one from
    // each walk.
    ObjectNode *placeholder = groupCopy->child;
    ASSERT_NE(placeholder, nullptr);
    EXPECT_STREQ(placeholder->name, "Motion");
    EXPECT_EQ(placeholder->type, 2);
    EXPECT_EQ(placeholder->flag, OF_MOTION_BLUR);
    int copies = 0;
    for (ObjectNode *c = placeholder->child; c; c = c->next, ++copies) {
        EXPECT_STREQ(c->name, "spinner");
        // The mark moves up to the placeholder; the copies below it do not carry it.
        EXPECT_EQ(c->flag & OF_MOTION_BLUR, 0u);
        ASSERT_NE(c->prim, nullptr);
        EXPECT_EQ(c->prim->r, 200);
    }
    // Two samples make 4 x 2 = 8 walks and so eight copies.
    EXPECT_EQ(copies, 8);
    // The link is left out of the copy.
    ASSERT_NE(placeholder->next, nullptr);
    EXPECT_STREQ(placeholder->next->name, "still");
    EXPECT_EQ(placeholder->next->next, nullptr);
    // The scene itself must keep its mark, or the next evaluation would find nothing to blur.
    EXPECT_EQ(spinner->flag & OF_MOTION_BLUR, OF_MOTION_BLUR);

    // The next evaluation replaces the copy; one without blurred objects or
    // without motion blur makes none.
    ASSERT_EQ(GpEvaluateAt(0.5), 1);
    EXPECT_NE(gp->motionCopy, nullptr);
    // Motion blur is still on here with 2 samples, so the missing mark alone is what leaves the
    // copy null.
    spinner->flag &= ~OF_MOTION_BLUR;
    ASSERT_EQ(GpEvaluateAt(0.5), 1);
    EXPECT_EQ(gp->motionCopy, nullptr);
    spinner->flag |= OF_MOTION_BLUR;
    gp->samples = 1;
    ASSERT_EQ(GpEvaluateAt(0.5), 1);
    EXPECT_EQ(gp->motionCopy, nullptr);
}

}  // namespace
