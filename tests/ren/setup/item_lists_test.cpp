// Item lists and the bounding-sphere hierarchy: ordering of equal near
// distances, bucket splitting (also over thousands of items), the per-kind near distances and terms of
// perspective and parallel items, and the grouping of bounded records.
#include "render_scene_fixture.h"

#include "core/vector_ops.h"
#include "ren/render_record.h"
#include "ren/setup/item_lists.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace {

class Items : public RenderScene {
protected:
    RenderItem *Item(double near)
    {
        auto *item = PoolNew<RenderItem>(ctx(), &ctx()->mainPool);
        item->nearDistance = near;
        return item;
    }
    // Hides the fixture's Sphere: this one makes a bare record without any scene object, so the
    // list functions can be tested without a build. A radius of 0 serves below as a record without
    // a bound.
    SphereRecord *Sphere(V3 c, double r)
    {
        auto *s = NewRecord<SphereRecord>(ctx(), nullptr, 0);
        s->kind = RK_SPHERE;
        s->centre = c;
        s->boundRadius = r;
        s->inverseRadius = 1.0 / r;
        s->boundKind = BOUND_SPHERE;
        return s;
    }
};

TEST_F(Items, EqualNearDistanceGoesInFront)
{
    RenderItem *head = nullptr;
    RenderItem *a = Item(2), *b = Item(1), *c = Item(2);
    InsertSorted(a, &head);
    InsertSorted(b, &head);
    InsertSorted(c, &head);
    EXPECT_EQ(head, b);
    // Items a and c have the same distance, so the order can only be checked by pointer: the one
    // inserted later stands in front.
    EXPECT_EQ(b->next, c);
    EXPECT_EQ(c->next, a);

    RenderItem *source = nullptr;
    InsertSorted(Item(1.5), &source);
    InsertSorted(Item(3), &source);
    MergeSorted(source, &head);
    std::vector<double> order;
    for (RenderItem *i = head; i; i = i->next)
        order.push_back(i->nearDistance);
    EXPECT_EQ(order, (std::vector<double>{1, 1.5, 2, 2, 3}));
}

TEST_F(Items, EightiethItemSplitsTheBucket)
{
    ItemBucket *first = &ctx()->firstBucket;
    // Distances 0 to 78 fill the first bucket to its limit without a split.
    for (int i = 0; i < 79; ++i)
        ASSERT_EQ(InsertBucketed(ctx(), Item(i), first), 1);
    EXPECT_EQ(first->count, 79);
    EXPECT_EQ(first->next, nullptr);
    ASSERT_EQ(InsertBucketed(ctx(), Item(100), first), 1);
    ASSERT_NE(first->next, nullptr);
    // The 80th item cuts the bucket into halves. Distances 0 to 39 stay, and the second bucket
    // starts at 40 and ends with the new 100.
    EXPECT_EQ(first->count, 40);
    EXPECT_EQ(first->next->count, 40);
    EXPECT_EQ(first->next->first->nearDistance, 40.0);
    // A later item walks past the first bucket and lands in the second.
    ASSERT_EQ(InsertBucketed(ctx(), Item(50.5), first), 1);
    EXPECT_EQ(first->count, 40);
    EXPECT_EQ(first->next->count, 41);
    int n = 0;
    double last = -1;
    // The items of both buckets form one chain, so a walk from the first bucket reaches all 81
    // without looking at the second.
    for (RenderItem *i = first->first; i; i = i->next, ++n) {
        EXPECT_GE(i->nearDistance, last);
        last = i->nearDistance;
    }
    EXPECT_EQ(n, 81);
}

TEST_F(Items, ThousandsOfBucketedItemsLieAsOneSortedInsertionWouldLeaveThem)
{
    // Ascending, descending, scattered with many equal distances, and
    // everything at one distance: each list as InsertSorted from the head
    // leaves it (nearest first, a later item before an equal earlier one),
    // in buckets of 40 to 79 that partition the chain.
    const int n = 5000;
    uint32_t seed = 99;
    // Values run from 0 to 255, so 5000 items are bound to share distances many times over.
    auto scattered = [&](int) { return static_cast<double>((seed = seed * 1103515245u + 12345u) >> 20 & 255); };
    const struct {
        const char *what;
        std::function<double(int)> near;
    } orders[] = {
        {"ascending", [](int i) { return static_cast<double>(i); }},
        {"descending", [](int i) { return static_cast<double>(n - i); }},
        {"scattered with ties", scattered},
        {"all equal", [](int) { return 7.0; }},
    };
    for (const auto &order : orders) {
        SCOPED_TRACE(order.what);
        ItemBucket first{};
        RenderItem *plain = nullptr;
        std::vector<RenderItem *> reference;
        for (int i = 0; i < n; ++i) {
            // The distance is drawn once and used for both lists, because the scattered source
            // moves its seed on with each call.
            const double near = order.near(i);
            RenderItem *item = Item(near);
            ASSERT_EQ(InsertBucketed(ctx(), item, &first), 1);
            // The reference list gets an item of its own, since an item has a single next link and
            // can't be in two chains.
            InsertSorted(Item(near), &plain);
            reference.push_back(item);
        }
        std::vector<double> got, want;
        for (RenderItem *i = first.first; i; i = i->next)
            got.push_back(i->nearDistance);
        for (RenderItem *i = plain; i; i = i->next)
            want.push_back(i->nearDistance);
        EXPECT_EQ(got, want);
        // Equal distances: the later item first.
        std::stable_sort(reference.begin(), reference.end(), [](const RenderItem *a, const RenderItem *b) {
            return a->nearDistance < b->nearDistance;
        });
        std::vector<RenderItem *> chain;
        for (RenderItem *i = first.first; i; i = i->next)
            chain.push_back(i);
        // After the stable sort, equal items stand in insertion order, so each run from a to b is
        // reversed to put the latest first. The inner loop always passes at least the item at a,
        // which keeps the outer loop moving.
        for (size_t a = 0, b = 0; a < reference.size(); a = b) {
            for (b = a; b < reference.size() && reference[b]->nearDistance == reference[a]->nearDistance;)
                ++b;
            std::reverse(reference.begin() + static_cast<long>(a), reference.begin() + static_cast<long>(b));
        }
        EXPECT_EQ(chain, reference);
        int total = 0;
        // The chain is walked by the bucket counts alone. Each bucket must start exactly where the
        // counts before it end, so a wrong count or a stale first pointer shows up at the next
        // bucket.
        RenderItem *at = first.first;
        for (ItemBucket *b = &first; b; b = b->next) {
            EXPECT_EQ(b->first, at);
            EXPECT_LT(b->count, 80);
            for (int k = 0; k < b->count && at; ++k)
                at = at->next;
            total += b->count;
        }
        EXPECT_EQ(total, n);
    }
}

TEST_F(Items, SphereItemsInsideAndOutside)
{
    RenderItem *item = nullptr;
    ASSERT_EQ(SetupRayItem(ctx(), Sphere({0, 0, 10}, 2), &item), 1);
    ASSERT_NE(item, nullptr);
    EXPECT_DOUBLE_EQ(item->nearDistance, 8.0);
    // The first term is the squared centre distance less the squared radius, 100 - 4 = 96, and the
    // second is its root.
    EXPECT_DOUBLE_EQ(ItemTerms(item)[0], 96.0);
    EXPECT_DOUBLE_EQ(ItemTerms(item)[1], std::sqrt(96.0));
    // The eye is now inside the sphere. The same difference would be 1 - 25, which has no real
    // root, so the second term is 0.
    ASSERT_EQ(SetupRayItem(ctx(), Sphere({0, 0, 1}, 5), &item), 1);
    EXPECT_DOUBLE_EQ(item->nearDistance, 4.0);  // r - |C| around the eye
    EXPECT_EQ(ItemTerms(item)[1], 0.0);
}

TEST_F(Items, PlanesThroughTheEyeOrAlongTheRaysGetNoItem)
{
    auto *plane = NewRecord<PlaneRecord>(ctx(), nullptr, 0);
    const V3 origin{0, 0, 0}, x{1, 0, 0};
    SetPlaneGeometry(plane, &origin, &x);
    // The pointer starts as a non-null dummy, so finding null afterwards proves that the setup
    // wrote it. A surface that can't be hit is still a success and returns 1.
    RenderItem *item = reinterpret_cast<RenderItem *>(1);
    ASSERT_EQ(SetupRayItem(ctx(), plane, &item), 1);
    EXPECT_EQ(item, nullptr);
    const V3 away{3, 0, 0};
    SetPlaneGeometry(plane, &away, &x);
    ASSERT_EQ(SetupRayItem(ctx(), plane, &item), 1);
    ASSERT_NE(item, nullptr);
    EXPECT_DOUBLE_EQ(item->nearDistance, 3.0);
    // The same plane at x = 3 is met by rays from the eye but runs along the parallel ones, so the
    // item from the call before is replaced by null.
    ASSERT_EQ(SetupParallelItem(ctx(), plane, &item), 1);
    EXPECT_EQ(item, nullptr);
}

TEST_F(Items, UniteSpheres)
{
    V3 c;
    const V3 a{0, 0, 0}, b{4, 0, 0};
    // Together the spheres reach from x = -1 to x = 5, hence radius 3 around 2. In the next two
    // cases one sphere contains the other and is returned unchanged.
    EXPECT_DOUBLE_EQ(UniteSpheres(&a, 1, &b, 1, &c), 3.0);
    EXPECT_DOUBLE_EQ(c.x, 2.0);
    EXPECT_DOUBLE_EQ(UniteSpheres(&a, 10, &b, 1, &c), 10.0);
    EXPECT_EQ(c.x, 0.0);
    EXPECT_DOUBLE_EQ(UniteSpheres(&a, 1, &b, 10, &c), 10.0);
    EXPECT_EQ(c.x, 4.0);
}

TEST_F(Items, SevenSimilarRecordsMakeOneGroupOfSeven)
{
    // A record count above 0 makes the shaded mode build the tree at all; the next test sets it to
    // 0 and gets none.
    ctx()->recordCount = 1;
    // The link always points at the slot to fill next, so records are appended in order without a
    // special case for the first.
    RenderRecord **link = &ctx()->boundedRecords;
    for (int i = 0; i < 7; ++i) {
        *link = Sphere({i * 0.1, 0, 10}, 1);
        link = &(*link)->next;
    }
    ASSERT_EQ(BuildBoundHierarchy(ctx()), 0);
    BoundSphere *root = ctx()->sphereRoot;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->next, nullptr);
    EXPECT_EQ(root->childRecords, 1);
    EXPECT_EQ(root->childCount, 7);
    EXPECT_EQ(root->firstChild, ctx()->boundedRecords);
    EXPECT_DOUBLE_EQ(ctx()->boundedRecords->boundRadius, 1.0);  // squared
    // The centres run from 0 to 0.6 and the radii are 1, so the group reaches from -1 to 1.6. Half
    // of 2.6 is 1.3, stored squared like the records' own radii.
    EXPECT_NEAR(root->radius, 1.3 * 1.3, 1e-9);
}

TEST_F(Items, FarApartRecordsMakeALevelAboveAndNoTreeWithoutBrilliance)
{
    ctx()->recordCount = 1;
    RenderRecord **link = &ctx()->boundedRecords;
    for (int i = 0; i < 12; ++i) {
        *link = Sphere({i * 100.0, 0, 10}, 1);
        link = &(*link)->next;
    }
    ASSERT_EQ(BuildBoundHierarchy(ctx()), 0);
    BoundSphere *root = ctx()->sphereRoot;
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->childRecords, 0);
    int leaves = 0;
    auto *child = static_cast<BoundSphere *>(root->firstChild);
    // Children are counted off by childCount and not followed to a null link. The sum of 12 shows
    // that no record was lost or put into two groups.
    for (int i = 0; i < root->childCount; ++i, child = child->next)
        leaves += child->childCount;
    EXPECT_EQ(leaves, 12);

    // Shaded mode without records met by rays from a point: radii squared, no tree.
    ctx()->recordCount = 0;
    // The root left by the first half is cleared, since otherwise the null check below would see
    // the old tree.
    ctx()->sphereRoot = nullptr;
    ctx()->boundedRecords = Sphere({0, 0, 10}, 3);
    ctx()->boundedRecords->next = Sphere({9, 0, 10}, 2);
    ASSERT_EQ(BuildBoundHierarchy(ctx()), 0);
    EXPECT_EQ(ctx()->sphereRoot, nullptr);
    // The radii 3 and 2 become 9 and 4 in place even though no tree is made, so later code finds
    // squared radii either way.
    EXPECT_DOUBLE_EQ(ctx()->boundedRecords->boundRadius, 9.0);
    EXPECT_DOUBLE_EQ(ctx()->boundedRecords->next->boundRadius, 4.0);
}

TEST_F(Items, SplitMovesUnboundedRecords)
{
    RenderRecord *a = Sphere({0, 0, 10}, 1), *b = Sphere({0, 0, 10}, 0), *c = Sphere({0, 0, 10}, 2);
    a->next = b, b->next = c;
    ctx()->boundedRecords = a;
    // The record with radius 0 moves to the other list, and the two remaining records are linked
    // past it in their old order.
    SplitRecordList(ctx());
    EXPECT_EQ(ctx()->boundedRecords, a);
    EXPECT_EQ(a->next, c);
    EXPECT_EQ(ctx()->unboundedRecords, b);
}

TEST_F(Items, SmallPatchesGetAScreenRectangle)
{
    ctx()->pictureX0 = V3{1, 0, 0};
    ctx()->pictureY0 = V3{0, 1, 0};
    // With unit picture vectors and steps of 1/640, a point at z = 1 offset by w / 640 lies w
    // pixels away, so the cases can be given in pixels.
    ctx()->dx = ctx()->dy = 1.0 / 640;
    const struct {
        double w, h;
        bool rect;
    } cases[] = {{150, 50, true}, {150, 150, false}, {50, 50, true}};
    for (const auto &c : cases) {
        V3 points[2] = {{0, 0, 1}, {c.w / 640, c.h / 640, 1}};
        ScreenRect *rect = nullptr;
        // Getting no rectangle is not a failure: the call returns 1 in all three cases, and only
        // the pointer tells them apart. A width of 150 passes with height 50, so the width alone
        // does not decide.
        ASSERT_EQ(ComputeScreenRect(ctx(), points, 2, 0.01, &rect), 1);
        EXPECT_EQ(rect != nullptr, c.rect) << c.w << " x " << c.h;
    }
}

}  // namespace
