/*
 * Builds an engine inside the test process before each test and takes it down afterwards. SetUp
 * allocates the GlobalContext behind g_vorn and connects the settings, class system, animation
 * context and interpreter; Run then feeds text to that interpreter and keeps what it printed,
 * while requests collect in the list behind Shown. This state is global to the process, so
 * TearDown has to undo it before the next test, and memory counts taken at both ends reveal what
 * was left behind.
 */
#include "tests/support/scene_fixture.h"

#include "anim/gp_context.h"
#include "core/engine_globals.h"
#include "core/error.h"
#include "model/class_system.h"
#include "model/ext_classes.h"
#include "model/material.h"
#include "model/render_settings.h"
#include "pictures/picture.h"
#include "pictures/post_processor_list.h"
#include "stand/render_picture.h"
#include "stand/scene_view.h"
#include "vnl/stack_readers.h"
#include "vnl/vnl_sizes.h"

#include "platform/vorn/vorn.h"

std::vector<std::string> &Shown()
{
    // One list serves the whole process, which is why SetUp empties it.
    static std::vector<std::string> texts;
    return texts;
}

std::string ShownText()
{
    std::string all;
    for (const std::string &t : Shown())
        all += t + "\n";
    return all;
}

namespace {

void Capture(const char *, const char *text) { Shown().emplace_back(text); }

}  // namespace

void ExpectPointNear(const V3 &got, const V3 &want, double tolerance, const std::string &what)
{
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

std::string HeadText(const std::string &name, unsigned flags, const std::string &colour)
{
    // HeadText("cube") gives 10 20 30 40 "cube" 0 "C" with a blank at either end, so it can be
    // joined directly to other words.
    return " " + colour + " \"" + name + "\" " + std::to_string(flags) + " \"C\" ";
}

void SceneScript::SetUp()
{
    // This must come before the first allocation of the fixture; TearDown compares against these
    // counts, so blocks that existed earlier do not fail the test.
    VnMemUsage(&blocksBefore_, nullptr, &mismatchesBefore_);
    Shown().clear();
    VnSetRequestHandler(&Capture);
    g_vnlCreateVersion = 2;
    g_vnlCreateRevision = 49;
    g_viewName[0] = '\0';
    ClearRenderAbort();
    g_vorn = static_cast<GlobalContext *>(AllocMem(sizeof(GlobalContext), VN_MEM_CLEAR));
    VnNewList(&g_vorn->materials);
    VnNewList(&g_vorn->classLibraries);
    VnNewList(&g_vorn->pictures);
    g_vorn->renderSettings = static_cast<RenderSettings *>(AllocMem(sizeof(RenderSettings), VN_MEM_CLEAR));
    VnNewList(&g_vorn->renderSettings->filters);
    VnNewList(&g_vorn->renderSettings->filterCopies);
    g_vorn->dataStackCells = kVnlDefaultDataStack;
    g_vorn->returnStackCells = kVnlDefaultReturnStack;
    g_vorn->controlFlowCells = kVnlDefaultControlFlow;
    g_vorn->dictionaryCells = kVnlDefaultDictionary;
    g_vorn->stringSlots = kVnlDefaultStrings;
    VnSetVorn(g_vorn);
    // A failed ASSERT leaves SetUp at once and the test body is skipped, but TearDown still runs.
    ASSERT_EQ(InitClassSystem(), 1);
    ASSERT_EQ(GpInit(), 1);
    GpSetDefaults();
    DefaultRenderSettings(g_vorn->renderSettings);
    ctx = VnlCreate(kVnlDefaultDataStack, kVnlDefaultReturnStack, kVnlDefaultControlFlow, kVnlDefaultDictionary,
                    kVnlDefaultStrings);
    ASSERT_NE(ctx, nullptr);
    g_vorn->gp->interpreter = ctx;
}

void SceneScript::TearDown()
{
    VnFailAllocation(0);
    SceneClear();
    FreeAllPictures();
    // The output object and both filter lists hang on the settings, so they go before the struct
    // itself is freed.
    RenderSettings *s = g_vorn->renderSettings;
    if (s->outputObject)
        VnSendMsg(s->outputObject, 2, 0);
    FreePostProcessorList(&s->filters);
    FreePostProcessorList(&s->filterCopies);
    VnlFree(ctx);
    GpFree();
    FreeExtClasses();
    VnClFree();
    FreeMem(s, sizeof(RenderSettings));
    // The registered pointer is cleared before the memory it refers to goes.
    VnSetVorn(nullptr);
    FreeMem(g_vorn, sizeof(GlobalContext));
    g_vorn = nullptr;
    VnSetRequestHandler(nullptr);
    g_vnlCreateVersion = 2;
    g_vnlCreateRevision = 49;
    size_t blocks, mismatches;
    // Measured after the last FreeMem, since a block still held here would count as left behind.
    VnMemUsage(&blocks, nullptr, &mismatches);
    EXPECT_EQ(mismatches, mismatchesBefore_) << "a block was freed with another size";
    EXPECT_EQ(blocks, blocksBefore_) << "blocks were left behind";
}

int SceneScript::Run(const std::string &text)
{
    testing::internal::CaptureStdout();
    int result = VnlInterpret(ctx, text.c_str());
    // Each run replaces out, so Reported sees the printed text of the latest run but the requests
    // of the whole test.
    out = testing::internal::GetCapturedStdout();
    return result;
}

int64_t SceneScript::Int(const std::string &text)
{
    EXPECT_EQ(Run(text), 1) << text << "\n" << out;
    // A failed run does not stop here: the stack is still read, and -1 stands for an empty one,
    // though it can also be a genuine result.
    return VnlItemCount(ctx) > 0 ? VnlPopInt(ctx) : -1;
}

bool SceneScript::Reported(int number) const
{
    // The text before its first conversion, which every report shows.
    std::string stem = CatalogueText(number);
    // "Cannot read %s" would be searched as "Cannot read "; a text without a conversion is kept
    // whole, because find then returns npos.
    stem = stem.substr(0, stem.find('%'));
    if (out.find(stem) != std::string::npos)
        return true;
    for (const std::string &t : Shown())
        if (t.find(stem) != std::string::npos)
            return true;
    return false;
}

// These three read g_vorn on each call, so they work only between SetUp and TearDown.
RenderSettings *SceneScript::rs() const { return g_vorn->renderSettings; }
GpContext *SceneScript::gp() const { return g_vorn->gp; }
ObjectNode *SceneScript::root() const { return g_vorn->sceneRoot; }
