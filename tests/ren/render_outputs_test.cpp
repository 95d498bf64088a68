// The Render class and its output chain: the picture description, the
// order of the chain (filter copies, "Scaler", "Depth of Field", the
// foreground blend in front of the main output), the requested tag ids,
// the close of the outputs, the creation that prepares the whole picture,
// and RenderEntry's reports.
#include "model/class_system.h"
#include "ren/render_context.h"
#include "ren/render_entry.h"
#include "ren/render_record.h"

#include "../model/engine_fixture.h"
#include "../model/scene_builder.h"
#include "core/class_calls.h"
#include "core/error.h"
#include "model/description.h"
#include "model/message_id.h"
#include "model/object_tree.h"
#include "model/render_settings.h"
#include "pictures/post_processor.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

// A test output: links itself in on attach like every output, may ask for
// the foreground blend, and answers its close as told.
constexpr unsigned kTestOutputId = 990;
// These variables steer TestOutputDispatch and record what it was sent: g_opens counts the opens
// and g_closeSuccess keeps the success value of the last close, with -1 for no close yet. They
// outlive a test, so SetUp puts each one back to the value given here.
int g_closeAnswer = 1;
int g_closeSuccess = -1;
bool g_askForeground = false;
bool g_refuseAttach = false;
int g_refuseAfter = -1;  // attaches that succeed before the next refuses
int g_opens = 0;
int g_openAnswer = 1;

intptr_t TestOutputDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    auto *self = static_cast<PostProcessor *>(object);
    switch (message) {
    case RO_ATTACH: {
        if (g_refuseAttach || g_refuseAfter == 0)
            return 0;
        // Counts down to 0 and stays there: with 1 the first attach succeeds and the following
        // ones are refused. At -1 neither branch is taken, so there is no limit.
        if (g_refuseAfter > 0)
            --g_refuseAfter;
        uintptr_t g = 0;
        TagVal(reinterpret_cast<const ArgTag *>(argument), RO_GEOMETRY, &g);
        auto *geometry = reinterpret_cast<RenOutGeometry *>(g);
        // The output puts itself in front of the current head, so the one attached last comes
        // first in the chain and the main output has to attach before the filters. next must be
        // set before chainHead is replaced, or the output would point at itself.
        self->next = geometry->chainHead;
        geometry->chainHead = object;
        if (g_askForeground)
            geometry->requests |= 0x200;
        return 1;
    }
    case RO_OPEN:
        ++g_opens;
        return g_openAnswer;
    case RO_CLOSE: {
        uintptr_t success = 0;
        TagVal(reinterpret_cast<const ArgTag *>(argument), RO_SUCCESS, &success);
        g_closeSuccess = static_cast<int>(success);
        return g_closeAnswer;
    }
    default:
        return VnInherit(cls, object, message, argument);
    }
}

// A user filter that passes rows on and refuses the row of g_refuseRow.
constexpr unsigned kRowFilterId = 991;
int g_refuseRow = -1;

// Looks at RO_LINE alone; the rows it does not refuse and the other messages go to the superclass.
// With g_refuseRow at -1 no row number matches, so the filter lets the whole picture through.
intptr_t RowFilterDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    if (message == RO_LINE) {
        uintptr_t row = 0;
        TagVal(reinterpret_cast<const ArgTag *>(argument), RO_ROW, &row);
        if (static_cast<int>(row) == g_refuseRow)
            return 0;
    }
    return VnInherit(cls, object, message, argument);
}

// Registers the two test classes and gives each test fresh settings and a context with empty
// pools. settings_ stands for the caller's side: set-up works on a copy inside the context, so the
// tests can compare the two.
class RenderOutputs : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ASSERT_NE(ClCreateTags(0, CLTAG_DISPATCHER, &TestOutputDispatch, CLTAG_NAME, "Test output", CLTAG_ID,
                               kTestOutputId, CLTAG_SIZE, sizeof(PostProcessor), 0),
                  nullptr);
        g_closeAnswer = 1;
        g_closeSuccess = -1;
        g_askForeground = false;
        g_refuseAttach = false;
        g_refuseAfter = -1;
        g_opens = 0;
        g_openAnswer = 1;
        ASSERT_NE(ClCreateTags(CLASS_POSTPROCESSOR, CLTAG_DISPATCHER, &RowFilterDispatch, CLTAG_NAME, "Row filter",
                               CLTAG_ID, kRowFilterId, CLTAG_SIZE, sizeof(PostProcessor), 0),
                  nullptr);
        g_refuseRow = -1;
        g_vorn->dataStackCells = 500;
        g_vorn->returnStackCells = 100;
        g_vorn->controlFlowCells = 100;
        g_vorn->dictionaryCells = 8000;
        g_vorn->stringSlots = 10;
        settings_ = std::make_unique<RenderSettings>();
        DefaultRenderSettings(settings_.get());
        VnNewList(&settings_->filterCopies);
        settings_->memoryBudget = 10000000;
        settings_->renderMode = RENDER_SHADED;
        context_ = std::make_unique<RenderContext>();
        ResetRenderPools(ctx());
    }
    void TearDown() override
    {
        // The close may still send RO_CLOSE to the outputs, so it comes before they are deleted,
        // and the engine that holds their classes goes last.
        CloseRender(ctx(), RENDER_DONE);
        // Each filter is taken off the list before it is deleted, so the list does not hold a
        // freed node; the loop ends when VnRemHead answers null.
        while (VnNode *n = VnRemHead(&settings_->filterCopies))
            VnSendMsg(n, MSG_DELETE, 0);
        if (settings_->outputObject)
            VnSendMsg(settings_->outputObject, MSG_DELETE, 0);
        EngineFixture::TearDown();
    }
    RenderContext *ctx() { return context_.get(); }
    void *MakeOutput(unsigned id) { return ObjCreateTags(id, 0); }

    std::unique_ptr<RenderSettings> settings_;
    std::unique_ptr<RenderContext> context_;
};

TEST_F(RenderOutputs, PictureDescriptionByRenderMode)
{
    const struct {
        int16_t mode;
        uint32_t content, requests;
    } cases[] = {{0, 0x40, 0x40}, {1, 0x306, 0}, {4, 0x306, 0}, {5, 0, 0}};
    for (const auto &c : cases) {
        RenderSettings s = *settings_;
        s.renderMode = c.mode;
        s.width = 640;
        s.height = 512;
        s.windowX = 10;
        s.windowY = 20;
        s.windowW = 300;
        s.windowH = 200;
        s.pixelAspect = 1.25;
        RenOutGeometry g{};
        // A leftover value, to show that FillImageDescriptor sets the border to 0 and does not
        // just leave it.
        g.borderX = 7;
        FillImageDescriptor(&s, &g);
        EXPECT_EQ(g.content, c.content) << c.mode;
        EXPECT_EQ(g.requests, c.requests) << c.mode;
        EXPECT_EQ(g.frameWidth, 640);
        EXPECT_EQ(g.frameHeight, 512);
        EXPECT_EQ(g.originX, 10);
        EXPECT_EQ(g.originY, 20);
        EXPECT_EQ(g.width, 300);
        EXPECT_EQ(g.height, 200);
        EXPECT_EQ(g.borderX, 0);
        EXPECT_EQ(g.aspect, 1.25);
    }
}

TEST_F(RenderOutputs, OutlineModeRendersAsGreyWithTheOutlineFlag)
{
    settings_->renderMode = RENDER_OUTLINES;
    settings_->flags |= RS_ALPHA;
    settings_->outputObject = MakeOutput(161);
    ASSERT_EQ(SetupRenderOutputs(ctx(), settings_.get()), RENDER_DONE);
    EXPECT_EQ(ctx()->settings.renderMode, RENDER_GREY);
    EXPECT_EQ(ctx()->outlineFlag, 1);
    EXPECT_EQ(ctx()->settings.flags & RS_ALPHA, 0u);
    EXPECT_EQ(ctx()->geometry.content, 0u);
    EXPECT_EQ(settings_->renderMode, RENDER_OUTLINES) << "the caller's settings stay";
    EXPECT_EQ(ctx()->geometry.chainHead, settings_->outputObject);
    EXPECT_EQ(ctx()->mainGeometry.chainHead, settings_->outputObject);
}

TEST_F(RenderOutputs, ChainRunsFilterCopiesScalerDepthOfFieldForegroundMainOutput)
{
    g_askForeground = true;
    settings_->outputObject = MakeOutput(161);
    // A scale other than 1 on one axis is enough for a scaler, and the range and blur together
    // bring in the depth of field.
    settings_->scaleX = 2;
    settings_->scaleY = 1;
    settings_->dofRange = 1.0;
    settings_->dofBlur = 0.5;
    // first is the one object here run by TestOutputDispatch, so its request for the foreground
    // comes from the head of the chain, while the blend takes its place at the other end, just
    // before the main output.
    void *first = MakeOutput(kTestOutputId);
    void *second = MakeOutput(154);
    VnAddTail(&settings_->filterCopies, static_cast<VnNode *>(first));
    VnAddTail(&settings_->filterCopies, static_cast<VnNode *>(second));
    ASSERT_EQ(SetupRenderOutputs(ctx(), settings_.get()), RENDER_DONE);
    ASSERT_NE(ctx()->scaler, nullptr);
    ASSERT_NE(ctx()->depthOfField, nullptr);
    ASSERT_NE(ctx()->foregroundBlend, nullptr);
    // Six places for two filters, scaler, depth of field, blend and main output. The walk stops at
    // the main output without reading its next, and places not reached stay null, so a chain that
    // is too short fails the checks below.
    void *chain[6] = {};
    void *at = ctx()->geometry.chainHead;
    for (int i = 0; i < 6 && at; ++i) {
        chain[i] = at;
        at = at == settings_->outputObject ? nullptr : static_cast<PostProcessor *>(at)->next;
    }
    EXPECT_EQ(chain[0], first);
    EXPECT_EQ(chain[1], second);
    EXPECT_EQ(chain[2], ctx()->scaler);
    EXPECT_EQ(chain[3], ctx()->depthOfField);
    EXPECT_EQ(chain[4], ctx()->foregroundBlend);
    EXPECT_EQ(chain[5], settings_->outputObject);
}

TEST_F(RenderOutputs, RefusedOrMissingOutputsAreRefused)
{
    EXPECT_EQ(SetupRenderOutputs(ctx(), settings_.get()), RENDER_REFUSED) << "no output object";
    settings_->outputObject = MakeOutput(kTestOutputId);
    g_refuseAttach = true;
    EXPECT_EQ(SetupRenderOutputs(ctx(), settings_.get()), RENDER_REFUSED);
    g_refuseAttach = false;
    void *filter = MakeOutput(kTestOutputId);
    VnAddTail(&settings_->filterCopies, static_cast<VnNode *>(filter));
    // The main output attaches first and uses up the one permitted attach; the filter copy is the
    // next to ask and is refused.
    g_refuseAfter = 1;
    EXPECT_EQ(SetupRenderOutputs(ctx(), settings_.get()), RENDER_REFUSED) << "a filter copy refused";
}

TEST_F(RenderOutputs, NoMemoryForTheIdSetIsOutOfMemory)
{
    settings_->outputObject = MakeOutput(161);
    // The budget is lowered in the caller's settings, because set-up copies them into the context.
    // 16 bytes cannot hold a set of 100 ids.
    settings_->memoryBudget = 16;
    EXPECT_EQ(SetupRenderOutputs(ctx(), settings_.get()), RENDER_NO_MEMORY);
}

TEST_F(RenderOutputs, RequestedIdsKeepTheFirstHundredDistinctOnes)
{
    settings_->outputObject = MakeOutput(161);
    ASSERT_EQ(SetupRenderOutputs(ctx(), settings_.get()), RENDER_DONE);
    for (uint32_t id = 1; id <= 150; ++id) {
        CollectOutputId(ctx(), id);
        // Of these 300 calls, id 1 is stored once, 2 to 100 fill the remaining places, and 101 to
        // 150 are dropped without disturbing the ones already there.
        CollectOutputId(ctx(), 1);
    }
    EXPECT_EQ(ctx()->requestedTagCount, 100);
    EXPECT_EQ(ctx()->requestedIds[0], 1u);
    EXPECT_EQ(ctx()->requestedIds[99], 100u);
}

TEST_F(RenderOutputs, ARefusedCloseIsReported)
{
    settings_->outputObject = MakeOutput(kTestOutputId);
    ASSERT_EQ(SetupRenderOutputs(ctx(), settings_.get()), RENDER_DONE);
    // Marks the outputs as opened by hand, since CloseRender refuses when they are not, as the
    // last check shows.
    ctx()->outputsOpened = 1;
    g_closeAnswer = 0;
    // The render itself was done, so the output is told success 1; its refusal then decides the
    // answer.
    EXPECT_EQ(CloseRender(ctx(), RENDER_DONE), RENDER_REFUSED);
    EXPECT_EQ(g_closeSuccess, 1);
    ctx()->outputsOpened = 1;
    g_closeAnswer = 1;
    // The answer tells how the close went, not how the render ended: an aborted render whose
    // output closes well gives RENDER_DONE.
    EXPECT_EQ(CloseRender(ctx(), RENDER_ABORTED), RENDER_DONE);
    EXPECT_EQ(g_closeSuccess, 0);
    // A close also clears outputsOpened, so a second one in a row finds nothing to close.
    EXPECT_EQ(CloseRender(ctx(), RENDER_DONE), RENDER_REFUSED) << "never opened";
}

TEST_F(RenderOutputs, TheShaderInterpreterHoldsTheTwentySevenVariables)
{
    ASSERT_EQ(CreateShaderEnv(ctx()), 1);
    ASSERT_NE(ctx()->shader, nullptr);
    EXPECT_EQ(ctx()->shader2, ctx()->shader);
    EXPECT_EQ(VnlItemCount(ctx()->shader), 0) << "every cell address was taken";
    const void *cells[] = {ctx()->varX,  ctx()->varY,  ctx()->varZ,    ctx()->varR,     ctx()->varS,
                           ctx()->varA,  ctx()->varB,  ctx()->varBx,   ctx()->varBy,    ctx()->varRed,
                           ctx()->varGreen, ctx()->varBlue, ctx()->varBr, ctx()->varTr, ctx()->varSp,
                           ctx()->varSb, ctx()->varTu, ctx()->varTs,   ctx()->varGb,    ctx()->varGs,
                           ctx()->varRi, ctx()->varBh, ctx()->varSz,   ctx()->varT,     ctx()->varRelx,
                           ctx()->varRely, ctx()->varRelz};
    for (size_t i = 0; i < 27; ++i) {
        ASSERT_NE(cells[i], nullptr) << i;
        for (size_t j = 0; j < i; ++j)
            EXPECT_NE(cells[i], cells[j]) << i << " " << j;
    }
    // The cells are the variables' own: a script sees what the tracer puts there.
    *ctx()->varRed = 7;
    *ctx()->varRelz = 2.5;
    // R is an integer cell read with FETCH, relz a float cell read with FFETCH. relz goes on last
    // and is popped first.
    ASSERT_EQ(VnlInterpret(ctx()->shader, "R FETCH relz FFETCH"), 1);
    EXPECT_DOUBLE_EQ(VnlPopFloat(ctx()->shader), 2.5);
    EXPECT_EQ(VnlPopInt(ctx()->shader), 7);
    FreeShaderEnv(ctx());
    EXPECT_EQ(ctx()->shader, nullptr);
}

TEST_F(RenderOutputs, ANullSceneIsReportedWithoutARender)
{
    EXPECT_EQ(RenderEntry(settings_.get(), nullptr), 0);
    EXPECT_TRUE(RequestSaid(CatalogueText(2018)));
}

TEST_F(RenderOutputs, ARenderInstanceTheCoreCannotMakeIsOutOfMemory)
{
    settings_->outputObject = MakeOutput(161);
    ObjectNode *scene = AddNode(nullptr, 2, "root");
    // Drops messages captured earlier, as the check for the absent text 2038 would otherwise see
    // them too.
    CapturedRequests().clear();
    VnFailAllocation(1);  // the Render instance itself
    EXPECT_EQ(RenderEntry(settings_.get(), scene), 0);
    VnFailAllocation(0);
    EXPECT_TRUE(RequestSaid(CatalogueText(2058)));
    EXPECT_FALSE(RequestSaid(CatalogueText(2038)));
}

TEST_F(RenderOutputs, APictureThatCannotBeMadeFailsAndFreesEverything)
{
    settings_->outputObject = MakeOutput(161);
    ObjectNode *scene = AddNode(nullptr, 2, "root");
    EXPECT_EQ(RenderEntry(settings_.get(), scene), 0);
    EXPECT_TRUE(RequestSaid(CatalogueText(2038)));
}


// The creation message builds the whole context: outputs attached and
// opened, the scene copy moved so that the eye is the origin, the records
// filed; a set-up that fails answers no object and its code.
TEST_F(RenderOutputs, CreationPreparesThePictureFromTheSceneCopy)
{
    settings_->outputObject = MakeOutput(kTestOutputId);
    settings_->cameraPos = V3{0, 0, -10};
    settings_->aimPoint = V3{0, 0, 0};
    settings_->cameraAxis = V3{1, 0, 0};
    ObjectNode *scene = AddNode(nullptr, 2, "root");
    ObjectNode *ball = AddNode(scene, TypeId(ObjectType::Ellipsoid), "ball");
    GivePrim(ball);
    EllipsoidDsc d{{0, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, 0};
    ASSERT_EQ(CreateDescription(ball, &d), 1);

    int32_t result = -1;
    auto *render = static_cast<RenderContext *>(ObjCreateTags(CLASS_RENDER, RENDER_TAG_SETTINGS, settings_.get(),
                                                              RENDER_TAG_SCENE, scene, RENDER_TAG_RESULT, &result, 0));
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(result, -1) << "the result cell is written only for a failure";
    EXPECT_EQ(g_opens, 1);
    EXPECT_EQ(render->outputsOpened, 1);
    EXPECT_EQ(render->recordTotal, 1);
    ASSERT_NE(render->boundedRecords, nullptr);
    // The eye at (0, 0, -10) becomes the origin, so the ball's centre (0, 1, 0) moves to (0, 1,
    // 10). The camera looks along z with x as its axis, so no turn is added.
    EXPECT_NEAR(render->boundedRecords->centre.y, 1.0, 1e-12);
    EXPECT_NEAR(render->boundedRecords->centre.z, 10.0, 1e-12) << "the scene copy is in render space";
    // The argument of the delete is the reason for the close, and the answer is the result of that
    // close, as with CloseRender.
    EXPECT_EQ(VnSendMsg(render, MSG_DELETE, RENDER_DONE), RENDER_DONE);
    EXPECT_EQ(g_closeSuccess, 1);

    // A camera on its aim point fails the set-up: no object, the code kept.
    settings_->aimPoint = settings_->cameraPos;
    result = -1;
    g_opens = 0;
    EXPECT_EQ(ObjCreateTags(CLASS_RENDER, RENDER_TAG_SETTINGS, settings_.get(), RENDER_TAG_SCENE, scene,
                            RENDER_TAG_RESULT, &result, 0),
              nullptr);
    EXPECT_EQ(result, RENDER_REFUSED);
    // The set-up fails before the output is opened, so there is no open that would need a close.
    EXPECT_EQ(g_opens, 0);
    // A refused open is refused.
    settings_->aimPoint = V3{0, 0, 0};
    g_openAnswer = 0;
    result = -1;
    EXPECT_EQ(ObjCreateTags(CLASS_RENDER, RENDER_TAG_SETTINGS, settings_.get(), RENDER_TAG_SCENE, scene,
                            RENDER_TAG_RESULT, &result, 0),
              nullptr);
    EXPECT_EQ(result, RENDER_REFUSED);
    // The creations worked on copies, so the one tree served all three and is still the test's to
    // free.
    ObjFree(scene);
}

// "Raw file" made by class id keeps a complete picture, every pixel in its
// 24-byte form, and deletes one whose rows a filter refused, leaving the
// picture of that name whole.
TEST_F(RenderOutputs, ARawFileKeepsACompletePictureAndDeletesARefusedOne)
{
    TempDir dir;
    const std::string path = dir.file("picture.raw");
    std::snprintf(settings_->fileName, sizeof settings_->fileName, "%s", path.c_str());
    std::string complete;
    settings_->width = settings_->windowW = 8;
    settings_->height = settings_->windowH = 6;
    settings_->windowX = settings_->windowY = 0;
    settings_->cameraPos = V3{0, 0, -10};
    settings_->aimPoint = V3{0, 0, 0};
    settings_->cameraAxis = V3{1, 0, 0};
    // The order matters: the pass with -1 refuses nothing and leaves a complete file, which the
    // pass that refuses row 3 must then find unchanged.
    for (const int refuse : {-1, 3}) {
        g_refuseRow = refuse;
        if (settings_->outputObject)
            VnSendMsg(settings_->outputObject, MSG_DELETE, 0);
        settings_->outputObject = MakeOutput(CLASS_RAW_FILE);
        ASSERT_NE(settings_->outputObject, nullptr);
        VnSendMsg(MakeOutput(kRowFilterId), 18, reinterpret_cast<intptr_t>(&settings_->filterCopies));
        ObjectNode *scene = AddNode(nullptr, 2, "root");
        ObjectNode *ball = AddNode(scene, TypeId(ObjectType::Ellipsoid), "ball");
        GivePrim(ball);
        EllipsoidDsc d{{0, 0, 0}, {0.2, 0, 0}, {0, 0.2, 0}, {0, 0, 0.2}, 0, 0};
        ASSERT_EQ(CreateDescription(ball, &d), 1);
        const int made = RenderEntry(settings_.get(), scene);
        // Empties the list after each render, or the second pass would run with two row filters.
        while (VnNode *n = VnRemHead(&settings_->filterCopies))
            VnSendMsg(n, MSG_DELETE, 0);
        if (refuse >= 0) {
            // The incomplete picture is deleted; the complete one made
            // before under the same name is not touched.
            EXPECT_EQ(made, 0);
            EXPECT_EQ(ReadFileText(path), complete);
            EXPECT_TRUE(TemporariesBeside(path).empty());
            continue;
        }
        EXPECT_EQ(made, 1);
        const std::string file = ReadFileText(path);
        complete = file;
        // 12 bytes of header and 6 rows of 8 pixels at 24 bytes make 12 + 1152 = 1164.
        ASSERT_EQ(file.size(), 12u + 6 * 8 * 24);
        // Width 8 and height 6 as two-byte numbers, high byte first, then eight zero bytes. The
        // length 12 is given because the text would otherwise end at its first zero byte.
        EXPECT_EQ(file.substr(0, 12), std::string("\0\x08\0\x06\0\0\0\0\0\0\0\0", 12));
        // The corner pixel shows no surface: its depth is 100000.0.
        double depth = 0;
        // The depth is the second group of 8 bytes in the first pixel, at 20 to 27 in the file.
        const std::string bytes = file.substr(12 + 8, 8);
        uint64_t bits = 0;
        // Starts at the last byte because the file has the lowest byte of the depth first; built
        // this way the value does not depend on the host's byte order. The cast to uint8_t keeps a
        // byte of 0x80 or more from being sign-extended.
        for (int i = 7; i >= 0; --i)
            bits = bits << 8 | uint8_t(bytes[size_t(i)]);
        std::memcpy(&depth, &bits, sizeof depth);
        EXPECT_EQ(depth, 100000.0);
    }
}

}  // namespace
