// Acceptance and containment on scenes the set-up builds: the records of a
// CSG intersection of two balls, accepted only on the lens they share, the
// later member's hits owned by the first member; and point-inside contexts
// answering for unions, intersections and differences.
#include "../setup/render_scene_fixture.h"

#include "model/object_node.h"
#include "ren/query_context.h"
#include "ren/render_record.h"
#include "ren/setup/clip_lists.h"
#include "ren/trace/accept_hit.h"

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

class SceneAcceptance : public RenderScene {
protected:
    // Every outline covers the traced cell, as the band masks of a picture
    // would where the objects are seen; the outlines' own masks come back
    // before the fixture frees them.
    void CoverEverything(RenderNode *node)
    {
        for (; node; node = node->next) {
            if (node->outline) {
                saved_.push_back({node->outline, node->outline->mask});
                node->outline->mask = allCells_;
            }
            CoverEverything(node->members);
        }
    }
    void TearDown() override
    {
        for (auto &[outline, mask] : saved_)
            outline->mask = mask;
        RenderScene::TearDown();
    }
    // The perspective candidate on the ray from the eye through the point.
    int AcceptAt(RenderRecord *record, V3 p)
    {
        const double t = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
        ctx()->ray.direction = V3{p.x / t, p.y / t, p.z / t};
        ctx()->scratchHit->distance = t;
        return AcceptHitShadedPersp(ctx(), record);
    }
    void SetUp() override
    {
        RenderScene::SetUp();
        std::memset(allCells_, 0xFF, sizeof allCells_);
        ctx()->scratchHit = &ctx()->hits[0];
        ctx()->bestHit = &ctx()->hits[1];
        ctx()->cellByte = 3;
        ctx()->cellBit = 0x20;
    }
    uint8_t allCells_[4096];
    std::vector<std::pair<ScreenOutline *, uint8_t *>> saved_;
};

TEST_F(SceneAcceptance, IntersectionRecordsCountOnlyOnTheSharedLens)
{
    ObjectNode *both = Level(root_, 1);
    Sphere(both, {0, 0, 10}, 1);
    Sphere(both, {0.5, 0, 10}, 1);
    const std::vector<RenderRecord *> records = ClipListRecords();
    ASSERT_EQ(records.size(), 2u);
    CoverEverything(ctx()->tree);
    RenderNode *first = ctx()->tree->members;
    RenderRecord *a = records[0], *b = records[1];
    ASSERT_EQ(b->csgGroup, first);

    EXPECT_NE(AcceptAt(a, {1, 0, 10}), 0) << "the first ball's surface inside the second";
    EXPECT_EQ(AcceptAt(a, {-1, 0, 10}), 0) << "the first ball's surface outside the second";
    EXPECT_EQ(a->owner, first);

    EXPECT_NE(AcceptAt(b, {-0.5, 0, 10}), 0) << "the second ball's surface inside the first";
    EXPECT_EQ(b->owner, first) << "shaded as the member that contains the hit";
    EXPECT_EQ(AcceptAt(b, {1.5, 0, 10}), 0) << "the second ball's surface outside the first";
    EXPECT_EQ(b->owner, first) << "a rejected candidate keeps the owner of the accepted one";
}

TEST_F(SceneAcceptance, InsideContextsAnswerForTheirSolids)
{
    ObjectNode *lens = Level(root_, 1);
    Sphere(lens, {0, 0, 10}, 1);
    Sphere(lens, {0.5, 0, 10}, 1);
    ObjectNode *difference = Level(root_, 1);
    Sphere(difference, {10, 0, 0}, 1);
    Sphere(difference, {10.5, 0, 0}, 1, OF_INVERT);
    Sphere(root_, {-10, 0, 0}, 1);
    RenderContext *context = CreateInsideContext(root_);
    ASSERT_NE(context, nullptr);
    const struct {
        const char *what;
        V3 p;
        int inside;
    } cases[] = {
        {"in the lens", {0.25, 0, 10}, 1},
        {"in the first ball only", {-0.75, 0, 10}, 0},
        {"in the second ball only", {1.25, 0, 10}, 0},
        {"in the ball less the other", {9.25, 0, 0}, 1},
        {"in the part taken away", {10.25, 0, 0}, 0},
        {"in the lone ball", {-10, 0.5, 0}, 1},
        {"on the lone ball's surface", {-9, 0, 0}, 0},
        {"nowhere near", {0, 50, 0}, 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TestInsideContext(context, &c.p), c.inside) << c.what;
    FreeInsideContext(context);
}

}  // namespace
