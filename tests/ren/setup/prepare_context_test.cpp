// The set-up sequence on small scenes with a test output that accepts the
// attach and the open: camera and grid values, the records it files, the
// refusals of a camera on
// its aim point and of out-of-range settings.
#include "ren/setup/prepare_context.h"

#include "../../model/engine_fixture.h"
#include "../../model/scene_builder.h"
#include "core/class_calls.h"
#include "core/vector_ops.h"
#include "model/description.h"
#include "model/message_id.h"
#include "model/object_tree.h"
#include "model/render_settings.h"
#include "pictures/post_processor.h"
#include "ren/setup/item_lists.h"
#include "ren/setup/render_context.h"
#include "ren/setup/render_entry.h"
#include "ren/setup/render_record.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

constexpr unsigned kOpenOutputId = 991;
int g_opens = 0;

intptr_t OpenOutputDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    auto *self = static_cast<PostProcessor *>(object);
    switch (message) {
    case RO_ATTACH: {
        uintptr_t g = 0;
        TagVal(reinterpret_cast<const ArgTag *>(argument), RO_GEOMETRY, &g);
        auto *geometry = reinterpret_cast<RenOutGeometry *>(g);
        self->next = geometry->chainHead;
        geometry->chainHead = object;
        return 1;
    }
    case RO_OPEN:
        ++g_opens;
        return 1;
    case RO_CLOSE:
        return 1;
    default:
        return VnInherit(cls, object, message, argument);
    }
}

class Setup : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ASSERT_NE(ClCreateTags(0, CLTAG_DISPATCHER, &OpenOutputDispatch, CLTAG_NAME, "Open output", CLTAG_ID,
                               kOpenOutputId, CLTAG_SIZE, sizeof(PostProcessor), 0),
                  nullptr);
        g_opens = 0;
        settings_ = std::make_unique<RenderSettings>();
        DefaultRenderSettings(settings_.get());
        VnNewList(&settings_->filterCopies);
        settings_->memoryBudget = 100000000;
        settings_->renderMode = RENDER_SHADED;
        settings_->outputObject = ObjCreateTags(kOpenOutputId, 0);
        settings_->cameraPos = V3{0, 0, -10};
        settings_->aimPoint = V3{0, 0, 0};
        settings_->cameraAxis = V3{1, 0, 0};
        context_ = std::make_unique<RenderContext>();
        ResetRenderPools(ctx());
        scene_ = AddNode(nullptr, 2, "root");
    }
    void TearDown() override
    {
        CloseRender(ctx(), RENDER_DONE);
        ObjFree(scene_);
        if (settings_->outputObject)
            VnSendMsg(settings_->outputObject, MSG_DELETE, 0);
        EngineFixture::TearDown();
    }
    RenderContext *ctx() { return context_.get(); }
    ObjectNode *Sphere(V3 c, double r)
    {
        ObjectNode *n = AddNode(scene_, TypeId(ObjectType::Ellipsoid), "ball");
        PrimRecord *p = GivePrim(n);
        p->r = 200, p->g = 100, p->b = 50;
        EllipsoidDsc d{c, {r, 0, 0}, {0, r, 0}, {0, 0, r}, 0, 0};
        EXPECT_EQ(CreateDescription(n, &d), 1);
        return n;
    }
    int Run()
    {
        const int outputs = SetupRenderOutputs(ctx(), settings_.get());
        if (outputs != RENDER_DONE)
            return outputs;
        return PrepareRenderContext(ctx(), scene_->child);
    }
    std::unique_ptr<RenderSettings> settings_;
    std::unique_ptr<RenderContext> context_;
    ObjectNode *scene_ = nullptr;
};

TEST_F(Setup, SpheresInFrontOfTheCamera)
{
    for (int i = 0; i < 5; ++i)
        Sphere({i * 0.5 - 1.0, 0, 0}, 0.2);
    ASSERT_EQ(Run(), RENDER_DONE);
    EXPECT_EQ(g_opens, 1);
    EXPECT_EQ(ctx()->outputsOpened, 1);
    EXPECT_EQ(ctx()->recordTotal, 5);
    // The scene is in render space: the eye at the origin, the spheres 10 ahead.
    int n = 0;
    for (RenderItem *i = ctx()->firstBucket.first; i; i = i->next, ++n)
        EXPECT_NEAR(i->record->centre.z, 10.0, 1e-9);
    for (RenderItem *i = ctx()->plainItems; i; i = i->next, ++n)
        EXPECT_NEAR(i->record->centre.z, 10.0, 1e-9);
    EXPECT_EQ(n, 5);
    EXPECT_EQ(ctx()->viewDir.z, 1.0);
    EXPECT_NEAR(ctx()->aimDistance, 10.0, 1e-12);
    // 640 x 512: grid shift 2 and 160 x 128 cells.
    EXPECT_EQ(ctx()->shiftX, 2);
    EXPECT_EQ(ctx()->gridW, 160);
    EXPECT_EQ(ctx()->gridH, 128);
    EXPECT_EQ(ctx()->reflectLimit, settings_->reflectDepth ? settings_->reflectDepth * 8 : 8);
    EXPECT_EQ(ctx()->largeTrisetCount, 0);
    EXPECT_NE(ctx()->row, nullptr);
}

TEST_F(Setup, HorizontalAxisAlongTheViewStillGivesAFrame)
{
    settings_->cameraAxis = V3{0, 0, 1};
    Sphere({0, 0, 0}, 1);
    ASSERT_EQ(Run(), RENDER_DONE);
    EXPECT_NEAR(VecLength(&ctx()->axisU), 1.0, 1e-12);
    EXPECT_NEAR(VecDot(&ctx()->axisU, &ctx()->viewDir), 0.0, 1e-12);
}

TEST_F(Setup, RefusesACameraOnItsAimPointAndOutOfRangeSettings)
{
    Sphere({0, 0, 0}, 1);
    settings_->aimPoint = settings_->cameraPos;
    EXPECT_EQ(Run(), RENDER_REFUSED);
    EXPECT_EQ(g_opens, 0);
}

TEST_F(Setup, OutOfRangeQualityIsRefusedAgain)
{
    for (int which = 0; which < 2; ++which) {
        CloseRender(ctx(), RENDER_DONE);
        context_ = std::make_unique<RenderContext>();
        ResetRenderPools(ctx());
        DefaultRenderSettings(settings_.get());
        settings_->renderMode = RENDER_SHADED;
        settings_->memoryBudget = 100000000;
        settings_->cameraPos = V3{0, 0, -10};
        if (which == 0)
            settings_->antiAlias = 9;
        else
            settings_->patchQuality = 11;
        EXPECT_EQ(Run(), RENDER_REFUSED) << which;
    }
}

}  // namespace
