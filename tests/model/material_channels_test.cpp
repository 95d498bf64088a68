// The channel set-up of an ExtMat's render instance: a material without
// channels sets up as a plain one with its channel flag off; each channel
// kind gives the evaluation flags the layer code reads; the channels are
// copied, never changed in the material; the material's VNL file is loaded
// into the render's shading interpreter.
#include "engine_fixture.h"

#include "model/material_instance.h"
#include "model/message_id.h"
#include "ren/render_context.h"
#include "tests/support/run_program.h"
#include "vnl/vnl.h"

#include <cstring>
#include <memory>
#include <string>

namespace {

constexpr uint16_t kChannelFlags = 0x004 | 0x008 | 0x010 | 0x100 | 0x400;

class ChannelSetup : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        context_ = std::make_unique<RenderContext>();
        context_->settings.renderMode = 2;
        VnNewList(&instances_);
    }
    void TearDown() override
    {
        FreeMaterialInstances(&instances_);
        EngineFixture::TearDown();
    }
    ExtMat *Make(const char *name)
    {
        auto *m = static_cast<ExtMat *>(VnObjCreate(CLASS_EXTMAT, nullptr));
        VnSendMsg(m, MSG_DEFAULTS, 0);
        std::strncpy(m->base.name, name, 15);
        VnSendMsg(m, MSG_INSERT, 0);
        return m;
    }
    // The instances of every material of the list; the first is the last made.
    ExtMatInstance *SetUpAll()
    {
        FreeMaterialInstances(&instances_);
        EXPECT_EQ(CreateMaterialInstances(context_.get(), &instances_, &g_vorn->materials, nullptr), 1);
        return reinterpret_cast<ExtMatInstance *>(instances_.head);
    }
    std::unique_ptr<RenderContext> context_;
    VnList instances_{};
};

TEST_F(ChannelSetup, AMaterialWithoutChannelsSetsUpAsAPlainOne)
{
    Make("plain");
    ExtMatInstance *instance = SetUpAll();
    ASSERT_NE(instance, nullptr);
    EXPECT_STREQ(instance->base.name, "plain");
    EXPECT_EQ(instance->base.node.type, CLASS_EXTMAT);
    EXPECT_EQ(instance->base.props.evalFlags & kChannelFlags, 0);
    for (const InstanceChannel &c : instance->channel)
        EXPECT_EQ(c.kind, CHANNEL_NONE);
    // Message 501 answers the instance itself.
    auto *m = reinterpret_cast<Material *>(FindMaterial("plain"));
    EXPECT_EQ(VnSendMsg(m, MSG_SETUP_INSTANCE, reinterpret_cast<intptr_t>(instance)),
              reinterpret_cast<intptr_t>(instance));
    EXPECT_EQ(VnSendMsg(m, MSG_SETUP_INSTANCE, 0), 0) << "no instance to set up";
}

struct FlagCase {
    int slot;       // CH_SCO ... CH_IND
    int16_t kind;
    int16_t mode;   // the render's mode
    uint16_t flags;
    const char *what;
};

class ChannelFlags : public ChannelSetup, public ::testing::WithParamInterface<FlagCase> {};

TEST_P(ChannelFlags, EachChannelKindGivesItsEvaluationFlags)
{
    const FlagCase &c = GetParam();
    context_->settings.renderMode = c.mode;
    Make("m")->channel[c.slot].kind = c.kind;
    ExtMatInstance *instance = SetUpAll();
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->base.props.evalFlags & kChannelFlags, c.flags) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ChannelFlags, ::testing::Values(
    FlagCase{CH_COL, 3, 2, 0x104, "a built-in colour delivers colours"},
    FlagCase{CH_COL, 1, 2, 0x504, "a colour formula also wants relative coordinates"},
    FlagCase{CH_COL, 7, 2, 0x504, "so do the veins"},
    FlagCase{CH_COL, 9, 2, 0x104, "the key colour does not"},
    FlagCase{CH_BMP, 3, 2, 0x108, "a built-in bump delivers a bump"},
    FlagCase{CH_BMP, 5, 2, 0x508, "bump noise wants relative coordinates"},
    FlagCase{CH_MAP, 6, 2, 0x100, "a coordinate channel only runs"},
    FlagCase{CH_SCO, 1, 4, 0x510, "a coverage formula with shadows copies the properties out"},
    FlagCase{CH_SCO, 2, 2, 0x500, "but not in the other modes"},
    FlagCase{CH_SCO, 8, 4, 0x500, "a native coverage function changes no properties"},
    FlagCase{CH_SCO, 7, 4, 0x110, "the time fade stays its own kind"},
    FlagCase{CH_SCO, 3, 4, 0x100, "a disc neither"},
    FlagCase{CH_IND, 3, 4, 0x000, "the frame channel takes no part in the render"}));

TEST_F(ChannelSetup, TheChannelsAreCopiedInRenderOrderAndTheMaterialKeepsItsOwn)
{
    ExtMat *m = Make("m");
    // Formulas and texts: their parameters are not prepared.
    const char *texts[] = {"s=50", "x=y", "bx=1", "R=255", "ind"};
    const int16_t kinds[] = {1, 2, 1, 2, 1};
    for (int i = 0; i < CH_COUNT; ++i) {
        m->channel[i].kind = kinds[i];
        std::strcpy(m->channel[i].text, texts[i]);
        m->channel[i].a = i + 0.5;
        m->channel[i].b = i + 0.25;
    }
    ExtMat before = *m;
    ExtMatInstance *instance = SetUpAll();
    ASSERT_NE(instance, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(instance->channel[i].kind, kinds[i]) << i;
        EXPECT_STREQ(instance->channel[i].text, texts[i]);
        EXPECT_DOUBLE_EQ(instance->channel[i].a, i + 0.5);
        EXPECT_DOUBLE_EQ(instance->channel[i].b, i + 0.25);
    }
    EXPECT_EQ(std::memcmp(m->channel, before.channel, sizeof m->channel), 0);
}

TEST_F(ChannelSetup, TheMaterialsVnlFileIsLoadedIntoTheShadingInterpreter)
{
    TempDir dir;
    dir.write("defs.vnl", ": GLOW 42 ;\n");
    VnlContext *shader = VnlCreate(2000, 200, 100, 4000, 20);
    ASSERT_NE(shader, nullptr);
    context_->shader = shader;
    ExtMat *m = Make("lit");
    std::strncpy(m->base.text, dir.file("defs.vnl").c_str(), sizeof m->base.text - 1);
    ASSERT_NE(SetUpAll(), nullptr);
    ASSERT_EQ(VnlInterpret(shader, "GLOW"), 1);
    EXPECT_EQ(VnlPopInt(shader), 42);
    // A file that does not load is reported; the set-up still succeeds.
    std::strncpy(m->base.text, dir.file("missing.vnl").c_str(), sizeof m->base.text - 1);
    EXPECT_NE(SetUpAll(), nullptr);
    // Without a shading interpreter there is nothing to load into.
    context_->shader = nullptr;
    EXPECT_NE(SetUpAll(), nullptr);
    VnlFree(shader);
}

}  // namespace
