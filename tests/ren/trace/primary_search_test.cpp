// The primary-ray search over hand-built items: the list without outlines,
// the hierarchy of outlined items with its coverage bits, the stops by near
// distance, the search behind a found surface and motion-blur copies.
#include "ren/render_context.h"
#include "ren/render_record.h"
#include "ren/setup/coverage_mask.h"
#include "ren/setup/item_lists.h"
#include "ren/trace/primary_search.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

int g_tested = 0;
int AcceptCounting(RenderContext *, RenderRecord *)
{
    ++g_tested;
    return 1;
}

// A sphere of radius 1 on the z axis, or a plane z = d facing the eye.
struct Surface {
    SphereRecord sphere{};
    PlaneRecord plane{};
    struct {
        RenderItem item;
        double terms[2];
    } entry{};
    uint8_t mask[1] = {0};
    uint8_t *maskField = mask;

    static std::unique_ptr<Surface> Sphere(double z)
    {
        auto s = std::make_unique<Surface>();
        s->sphere.kind = s->sphere.memberNumber = RK_SPHERE;
        s->sphere.centre = {0, 0, z};
        s->sphere.outlineMask = &s->maskField;
        s->entry.item.record = &s->sphere;
        s->entry.item.nearDistance = z - 1.0;
        s->entry.terms[0] = z * z - 1.0;
        s->entry.terms[1] = std::sqrt(std::fabs(s->entry.terms[0]));
        return s;
    }
    static std::unique_ptr<Surface> Plane(double z)
    {
        auto s = std::make_unique<Surface>();
        s->plane.kind = s->plane.memberNumber = RK_PLANE + 3;
        s->plane.normal = {0, 0, 1};
        s->plane.distance = z;
        s->plane.outlineMask = &s->maskField;
        s->entry.item.record = &s->plane;
        s->entry.item.nearDistance = std::fabs(z);
        return s;
    }
    RenderItem *item() { return &entry.item; }
    RenderRecord *record() { return entry.item.record; }
};

class PrimarySearch : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = std::make_unique<RenderContext>();
        context->scratchHit = &context->hits[0];
        context->bestHit = &context->hits[1];
        context->acceptHit = AcceptCounting;
        context->ray.direction = {0, 0, 1};
        context->cellByte = 0;
        context->cellBit = 0x4;
        g_tested = 0;
    }
    // Links the items in the given order (nearest first, as the set-up sorts).
    static RenderItem *Chain(const std::vector<Surface *> &surfaces)
    {
        for (size_t i = 0; i + 1 < surfaces.size(); ++i)
            surfaces[i]->item()->next = surfaces[i + 1]->item();
        if (!surfaces.empty())
            surfaces.back()->item()->next = nullptr;
        return surfaces.empty() ? nullptr : surfaces.front()->item();
    }
    std::unique_ptr<RenderContext> context;
};

TEST_F(PrimarySearch, AnEmptySceneFindsNothing)
{
    EXPECT_EQ(FindPrimaryHit(context.get()), nullptr);
    EXPECT_EQ(context->bestHit->distance, 2147483647.0);
}

TEST_F(PrimarySearch, TheNearestOfTheListWinsAndFartherItemsAreNotTested)
{
    auto near = Surface::Sphere(5), far = Surface::Sphere(9), behind = Surface::Plane(-3), wall = Surface::Plane(20);
    context->plainItems = Chain({behind.get(), near.get(), far.get(), wall.get()});
    behind->item()->nearDistance = 0.0;  // the list holds what is found, not where
    EXPECT_EQ(FindPrimaryHit(context.get()), near->item());
    EXPECT_DOUBLE_EQ(context->bestHit->distance, 4.0);
    EXPECT_EQ(context->bestHit->rootCode, 1);
    // The plane behind the eye is never accepted; the far items start at or
    // beyond the best distance and are skipped.
    EXPECT_EQ(g_tested, 1);

    // An item whose near distance equals the best distance ends the walk.
    far->item()->nearDistance = 4.0;
    g_tested = 0;
    EXPECT_EQ(FindPrimaryHit(context.get()), near->item());
    EXPECT_EQ(g_tested, 1);
}

TEST_F(PrimarySearch, TheHierarchyComesFirstAndSkipsGroupsWithoutTheCell)
{
    auto inGroup = Surface::Plane(6), plain = Surface::Plane(6), hidden = Surface::Sphere(3);
    inGroup->mask[0] = 0x4;
    hidden->mask[0] = 0x4;
    uint8_t coveredMask[1] = {0x4}, otherMask[1] = {0x2};
    GroupNode covered{nullptr, inGroup->item(), 1, 1, coveredMask};
    GroupNode other{&covered, hidden->item(), 1, 1, otherMask};
    GroupNode root{nullptr, &other, 0, 2, coveredMask};
    inGroup->item()->next = nullptr;
    hidden->item()->next = nullptr;
    context->groupRoot = &root;
    context->plainItems = Chain({plain.get()});
    // The sphere's group lacks the cell: only the grouped plane is tested,
    // and at the same distance the list's plane cannot replace it.
    EXPECT_EQ(FindPrimaryHit(context.get()), inGroup->item());
    EXPECT_DOUBLE_EQ(context->bestHit->distance, 6.0);
    EXPECT_EQ(g_tested, 1);

    // With the cell in its group the sphere is nearer.
    otherMask[0] = 0x4;
    EXPECT_EQ(FindPrimaryHit(context.get()), hidden->item());
    EXPECT_DOUBLE_EQ(context->bestHit->distance, 2.0);

    // An item's own outline must cover the cell too.
    hidden->mask[0] = 0;
    EXPECT_EQ(FindPrimaryHit(context.get()), inGroup->item());
}

TEST_F(PrimarySearch, BeyondAFoundSurfaceAndBackToTheStandingMinimum)
{
    auto front = Surface::Plane(4), back = Surface::Plane(7);
    context->plainItems = Chain({front.get(), back.get()});
    ASSERT_EQ(FindPrimaryHit(context.get()), front->item());
    const double passed = context->bestHit->distance;
    context->primaryMinDistance = passed + 1e-12;
    context->triangleMinDistance = passed + 1e-12;
    EXPECT_EQ(FindPrimaryHitBeyond(context.get()), back->item());
    EXPECT_DOUBLE_EQ(context->bestHit->distance, 7.0);
    EXPECT_EQ(context->primaryMinDistance, 0.0);
    EXPECT_EQ(context->triangleMinDistance, 0.001);

    context->primaryMinDistance = 7.0 + 1e-12;
    EXPECT_EQ(FindPrimaryHitBeyond(context.get()), nullptr);
    EXPECT_EQ(context->primaryMinDistance, 0.0);
    EXPECT_EQ(context->triangleMinDistance, 0.001);
}

TEST_F(PrimarySearch, AMotionBlurCopyIsSeenOnlyByItsSubSample)
{
    auto copy = Surface::Sphere(5);
    // Copy 109 has the number of the sphere kind: it is still a copy.
    for (int number : {2, static_cast<int>(RK_SPHERE)}) {
        copy->sphere.memberNumber = static_cast<uint8_t>(number);
        copy->sphere.blurCopy = static_cast<uint16_t>(number + 1);
        context->plainItems = Chain({copy.get()});
        for (int sub : {0, 1, 2, 3, static_cast<int>(RK_SPHERE)}) {
            context->subSample = static_cast<int16_t>(sub);
            EXPECT_EQ(FindPrimaryHit(context.get()) != nullptr, sub == number) << number << " " << sub;
        }
    }
}

}  // namespace
