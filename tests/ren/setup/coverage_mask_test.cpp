// Coverage masks: row sizes, the band height under the budget, the polygon
// fill, the group hierarchy's fan-out, and the masks of intersections,
// unions and inverted members for one band.
#include "render_scene_fixture.h"

#include "ren/render_record.h"
#include "ren/setup/clip_lists.h"
#include "ren/setup/coverage_mask.h"
#include "ren/setup/item_lists.h"

#include <vector>

namespace {

class Masks : public RenderScene {
protected:
    bool Bit(const uint8_t *mask, int x, int y) const
    {
        // Bits run from the lowest of a byte upwards: x = 22 is bit 6 of byte 2 in its row. The
        // row size comes from the band mask, so AllocMaskBands must have run, and y counts from
        // the top of the current band.
        return (mask[y * ctx()->bandMask->rowBytes + (x >> 3)] >> (x & 7)) & 1;
    }
    RenderContext *ctx() const { return context_.get(); }
    // Masks for the tree and the first band.
    void Bands()
    {
        // The allocation has to come first, since it fixes the band height and provides the masks
        // that SetCoverageBand fills. The second argument is the picture row at which the band
        // starts.
        ASSERT_GT(AllocMaskBands(ctx()), 0);
        ASSERT_EQ(SetCoverageBand(ctx(), 0), 1);
    }
};

TEST_F(Masks, RowsAreWholeSixteenBitWords)
{
    CoverageMask mask;
    // 160 cells fill exactly 20 bytes, or ten words. One more cell needs 21 bytes, which is
    // rounded up to 22.
    InitCoverageMask(&mask, 1, 160, 10);
    EXPECT_EQ(mask.rowBytes, 20);
    InitCoverageMask(&mask, 1, 161, 10);
    EXPECT_EQ(mask.rowBytes, 22);
    // Initialising sets sizes and leaves the buffer null; the polygon test below attaches its own
    // memory before filling.
    EXPECT_EQ(mask.buffer, nullptr);
}

TEST_F(Masks, BandHeightWithRoomForEverything)
{
    ctx()->gridH = 48;
    EXPECT_EQ(AllocMaskBands(ctx()), 48);
    // The first allocation is dropped and the pools are made usable again, so the second height is
    // measured from a fresh start.
    FreeRenderPools(ctx());
    ResetRenderPools(ctx());
    ctx()->gridH = 47;
    EXPECT_EQ(AllocMaskBands(ctx()), 48) << "an odd height takes one more row";
}

TEST_F(Masks, AGridOfOneRowIsOneBandOfTwoRows)
{
    // Rounding up to an even height turns one row into two whatever the width, from a single cell
    // to 32 bytes a row.
    for (const int width : {1, 2, 64, 256}) {
        ctx()->gridW = static_cast<int16_t>(width);
        ctx()->gridH = 1;
        EXPECT_EQ(AllocMaskBands(ctx()), 2) << width << " cells wide";
        FreeRenderPools(ctx());
        ResetRenderPools(ctx());
    }
}

TEST_F(Masks, BandSizesAreComputedWithoutOverflow)
{
    // 256 x 256 cells and 100000 masks overflow 32 bits in the first guess.
    ctx()->gridW = 256;
    ctx()->gridH = 256;
    ctx()->maskCount = 100000;
    ctx()->settings.memoryBudget = INT32_MAX;
    // A mask here is 32 bytes by 256 rows, 8192 bytes, so 100000 of them take 819,200,000 bytes.
    // That is below the budget, and the full height is the right answer.
    EXPECT_EQ(AllocMaskBands(ctx()), 256);
}

TEST_F(Masks, NoBandFitsATinyBudget)
{
    Sphere(root_, {0, 0, 10}, 1);
    // The scene is built before the budget is cut, so that the shortage meets the mask allocation
    // and not the build.
    ASSERT_EQ(Build(), RENDER_DONE);
    // Room for the grid mask but not for an outline's band mask.
    ctx()->settings.memoryBudget = 8 * 48 + 10;
    // The grid mask takes 8 bytes by 48 rows, 384 bytes, which leaves 10. Even the lowest band,
    // two rows of 8 bytes, needs 16, so the result is 0.
    EXPECT_EQ(AllocMaskBands(ctx()), 0);
}

TEST_F(Masks, PolygonFill)
{
    CoverageMask mask;
    InitCoverageMask(&mask, 1, 32, 8);
    std::vector<uint8_t> buffer(mask.rowBytes * 8);
    mask.buffer = buffer.data();
    // Points are packed as x, y byte pairs. Two points enclose no area: the call still succeeds
    // but sets no bit.
    const uint8_t two[] = {1, 1, 5, 5};
    EXPECT_EQ(FillCoveragePolygon(&mask, 2, two), 1);
    for (uint8_t b : buffer)
        EXPECT_EQ(b, 0);
    // The corners are (2,1) and (10,4), and both border columns and border rows belong to the
    // fill. The checks below look at cells on the border and at the neighbours just outside.
    const uint8_t square[] = {2, 1, 10, 1, 10, 4, 2, 4};
    EXPECT_EQ(FillCoveragePolygon(&mask, 4, square), 1);
    // The fixture's Bit reads the row size of the context's band mask, so this separate mask needs
    // a reader of its own.
    auto bit = [&](int x, int y) { return (buffer[y * mask.rowBytes + (x >> 3)] >> (x & 7)) & 1; };
    EXPECT_TRUE(bit(2, 1));
    EXPECT_TRUE(bit(10, 4));
    EXPECT_TRUE(bit(6, 2));
    EXPECT_FALSE(bit(1, 2));
    EXPECT_FALSE(bit(11, 2));
    EXPECT_FALSE(bit(6, 0));
    EXPECT_FALSE(bit(6, 5));
    // Column 32 lies one past the last column, 31. The fill then returns 0 and sets the whole
    // mask, so a polygon it can't place counts as covering everything.
    const uint8_t outside[] = {0, 0, 32, 0, 0, 3};
    EXPECT_EQ(FillCoveragePolygon(&mask, 3, outside), 0);
    for (uint8_t b : buffer)
        EXPECT_EQ(b, 0xFF);
}

TEST_F(Masks, BitOperationsOnWholeWords)
{
    // 68 bytes are not a multiple of eight, so the checks near the end of the buffers also cover
    // the tail that a loop over wider words would leave.
    std::vector<uint8_t> a(68, 0x0F), b(68, 0x3C), c(68);
    BitsCopy(c.data(), a.data(), 68);
    // The argument order changes here: BitsCopy takes its destination first, BitsOr and BitsAnd
    // take it second. So c becomes 0x0F | 0x3C = 0x3F, and later a becomes 0x0F & 0x3C = 0x0C.
    BitsOr(b.data(), c.data(), 68);
    EXPECT_EQ(c[67], 0x3F);
    BitsAnd(b.data(), a.data(), 68);
    EXPECT_EQ(a[0], 0x0C);
    EXPECT_EQ(a[66], 0x0C);
}

TEST_F(Masks, GroupsTakeRunsOfFive)
{
    // Bare link nodes are passed as render items. This holds only while next is the first member
    // of RenderItem and the grouping reads nothing else of an item.
    struct Item {
        RenderItem *next;
    };
    // A run of five is split off while at least ten items remain, and the rest forms the last
    // group. So 14 gives 5 and 9, while 6 stays whole instead of leaving a group of one.
    const struct {
        int items;
        std::vector<int> first;
        bool root;
    } cases[] = {{3, {3}, false}, {6, {6}, false}, {10, {5, 5}, true}, {11, {5, 6}, true}, {14, {5, 9}, true}};
    for (const auto &c : cases) {
        // The vector value-initialises its elements, so the last item's next is already null and
        // ends the chain.
        std::vector<Item> items(c.items);
        for (int i = 0; i + 1 < c.items; ++i)
            items[i].next = reinterpret_cast<RenderItem *>(&items[i + 1]);
        GroupNode *level = GroupOutlinedItems(ctx(), reinterpret_cast<RenderItem *>(&items[0]), HIERARCHY_PRIMARY);
        std::vector<int> counts;
        for (GroupNode *g = level; g; g = g->next) {
            counts.push_back(g->count);
            EXPECT_EQ(g->itemChildren, 1);
        }
        EXPECT_EQ(counts, c.first) << c.items;
        // A single group is its own root and comes back unchanged; two groups get a new parent
        // above them.
        GroupNode *root = GroupGroupNodes(ctx(), level, HIERARCHY_PRIMARY);
        EXPECT_EQ(root != level, c.root) << c.items;
        EXPECT_EQ(root->next, nullptr);
    }
}

TEST_F(Masks, IntersectionsKeepTheOverlapAndUnionsTheirOr)
{
    ObjectNode *both = Level(root_, 1);
    ObjectNode *pair = Level(both, 2);
    Sphere(pair, {-3, 0, 10}, 1);
    Sphere(pair, {3, 0, 10}, 1);
    Cube(both, {-4, -2, 9}, 8);
    ASSERT_EQ(Build(), RENDER_DONE);
    RenderNode *level = ctx()->tree;
    ASSERT_EQ(KindOf(level), NodeKind::Intersection);
    RenderNode *unionNode = level->members;
    ASSERT_EQ(KindOf(unionNode), NodeKind::Union);
    ASSERT_NE(unionNode->outline, nullptr) << "a union inside an intersection gets an outline of its own";
    Bands();
    const uint8_t *unionMask = unionNode->outline->mask;
    // Columns 22 and 41 fall on the two spheres and column 32 on the gap between them, so the
    // union's mask has to be the OR of its members and not one filled outline around both.
    EXPECT_TRUE(Bit(unionMask, 22, 24));
    EXPECT_TRUE(Bit(unionMask, 41, 24));
    EXPECT_FALSE(Bit(unionMask, 32, 24));
    const uint8_t *cubeMask = unionNode->next->outline->mask;
    EXPECT_TRUE(Bit(cubeMask, 22, 24));
    EXPECT_FALSE(Bit(cubeMask, 32, 24)) << "the cube's mask is cut to the overlap";
}

TEST_F(Masks, AnInvertedMemberCutsNothing)
{
    ObjectNode *both = Level(root_, 1);
    Sphere(both, {-3, 0, 10}, 1);
    Sphere(both, {3, 0, 10}, 1, OF_INVERT);
    ASSERT_EQ(Build(), RENDER_DONE);
    Bands();
    RenderNode *first = ctx()->tree->members;
    // The inverted sphere lies at column 41, apart from this one. Intersecting with its outline
    // would clear column 22, although removing that sphere takes nothing away here.
    EXPECT_TRUE(Bit(first->outline->mask, 22, 24));
    EXPECT_FALSE(Bit(first->outline->mask, 41, 24));
}

TEST_F(Masks, TheLastBandIsShorter)
{
    Sphere(root_, {0, 0, 10}, 1);
    ASSERT_EQ(Build(), RENDER_DONE);
    ASSERT_GT(AllocMaskBands(ctx()), 0);
    ASSERT_EQ(ctx()->bandHeight, 48);
    // A band of 48 rows started at row 40 has 8 rows of picture left, so the bytes in use shrink
    // while bandHeight stays as allocated.
    ASSERT_EQ(SetCoverageBand(ctx(), 40), 1);
    EXPECT_EQ(ctx()->bandMask->bandBytes, 8 * ctx()->bandMask->rowBytes);
    // The bounds start out empty, with each minimum above its maximum, and are passed by pointer
    // to be widened by the tree.
    int16_t minX = 255, minY = 255, maxX = -1, maxY = -1;
    GetTreeScreenBounds(ctx()->tree, &minX, &minY, &maxX, &maxY);
    EXPECT_LT(minX, 32);
    EXPECT_GT(maxX, 32);
}


// A row of spheres across the picture, with their records, items and the
// group hierarchy over the outlined items.
class MaskHierarchy : public Masks {
protected:
    void Spheres(int count)
    {
        // With 60 spheres the centres are 16 / 60, about 0.27, apart and the diameters are 0.2, so
        // neighbours do not touch.
        for (int i = 0; i < count; ++i)
            Sphere(root_, {-8.0 + 16.0 * i / count, 0, 20}, 0.1);
        ASSERT_EQ(Build(), RENDER_DONE);
        RenderRecord *first = nullptr, *last = nullptr;
        ASSERT_EQ(BuildClipLists(ctx(), ctx()->tree, &first, &last, 0), BUILD_DONE);
        // The item chain starts in the first bucket once the clip lists are built. All objects
        // here have outlines, so the whole chain can be handed to the hierarchy as it stands.
        ctx()->outlinedItems = ctx()->firstBucket.first;
        ASSERT_EQ(BuildGroupHierarchy(ctx()), RENDER_DONE);
        ASSERT_NE(ctx()->groupRoot, nullptr);
    }
    // Only first children are followed, so the result is the depth of the whole hierarchy as long
    // as its levels are uniform.
    static int Depth(const GroupNode *g) { return g->itemChildren ? 1 : 1 + Depth(static_cast<GroupNode *>(g->firstChild)); }
};

TEST_F(MaskHierarchy, EveryMaskIsTakenOnceAndGivenBack)
{
    // 60 items: 12 item groups under two groups under the root, so that the
    // groups of one level are chained across two parents.
    Spheres(60);
    // The twelve item groups split into five and seven, then one root joins the two: three levels
    // and 12 + 2 + 1 = 15 groups.
    ASSERT_EQ(Depth(ctx()->groupRoot), 3);
    const int32_t before = ctx()->settings.memoryBudget;
    const int band = AllocMaskBands(ctx());
    ASSERT_GT(band, 0);
    const int64_t grid = int64_t{ctx()->bandMask->rowBytes} * ctx()->bandMask->height;
    // 15 groups and 60 outlines, one band mask each, besides the grid mask.
    EXPECT_EQ(before - ctx()->settings.memoryBudget, grid + 75 * int64_t{ctx()->maskBytesPerBand});
    // The 75 band masks are paid back to the budget, while the grid mask stays charged. A group
    // reached through two parents would upset either sum.
    FreeMaskBands(ctx());
    EXPECT_EQ(before - ctx()->settings.memoryBudget, grid);
}

TEST_F(MaskHierarchy, ATightBudgetGivesLowerBandsAtOnce)
{
    Spheres(60);
    // The grid mask is taken on its own first, so that its row size is known and the budget set
    // next has to pay for band masks alone.
    ASSERT_EQ(AllocCoverageMask(ctx()), 1);
    const int32_t rowBytes = ctx()->bandMask->rowBytes;
    // Room for 75 masks of 10 rows, not of 12 (48 rows in 4 or 5 bands).
    ctx()->settings.memoryBudget = 75 * rowBytes * 10 + 100;
    // At 8 bytes a row, ten rows of 75 masks cost 6000 bytes and twelve would cost 7200, more than
    // the 6100 given. The 100 bytes left over show that the grid mask is not charged again.
    EXPECT_EQ(AllocMaskBands(ctx()), 10);
    EXPECT_EQ(ctx()->bandHeight, 10);
    EXPECT_EQ(ctx()->settings.memoryBudget, 100);
}

TEST_F(MaskHierarchy, GroupMasksCoverTheirItems)
{
    Spheres(60);
    Bands();
    const auto *root = static_cast<const uint8_t *>(ctx()->groupRoot->map);
    ASSERT_NE(root, nullptr);
    // Every sphere's cell is in the root's mask; the rows above are not.
    for (const RenderItem *item = ctx()->outlinedItems; item; item = item->next) {
        // The record points at the slot holding the mask pointer, hence the extra dereference.
        const uint8_t *own = *item->record->outlineMask;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x)
                if (Bit(own, x, y)) {
                    EXPECT_TRUE(Bit(root, x, y)) << x << "," << y;
                }
    }
    EXPECT_TRUE(Bit(root, 32, 24));
    EXPECT_FALSE(Bit(root, 32, 5));
    // An item group holds the cells of its own items only.
    const GroupNode *leaf = ctx()->groupRoot;
    while (!leaf->itemChildren)
        leaf = static_cast<const GroupNode *>(leaf->firstChild);
    // The first leaf holds a few of the 60 separate spheres, so it must cover some cells but fewer
    // than the root.
    int leafCells = 0, rootCells = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            leafCells += Bit(static_cast<const uint8_t *>(leaf->map), x, y);
            rootCells += Bit(root, x, y);
        }
    EXPECT_GT(leafCells, 0);
    EXPECT_LT(leafCells, rootCells);
}

TEST_F(MaskHierarchy, EachCellListsTheItemsThatCoverItInChainOrder)
{
    // Balls scattered over the picture at depths that do not follow their
    // places on it, so that the chain's order and the screen's differ and
    // outlines overlap.
    uint32_t seed = 12345;
    // A fixed seed and wrapping 32-bit arithmetic give the same scene on every run. Each call
    // yields 0 to 65535, which the divisions by 65536 scale to below 1.
    auto next = [&] { return (seed = seed * 1103515245u + 12345u) >> 8 & 0xFFFF; };
    for (int i = 0; i < 90; ++i)
        Sphere(root_, {-7.0 + 14.0 * next() / 65536, -5.0 + 10.0 * next() / 65536, 15.0 + 10.0 * next() / 65536},
               0.2 + next() / 65536.0);
    ASSERT_EQ(Build(), RENDER_DONE);
    RenderRecord *first = nullptr, *last = nullptr;
    ASSERT_EQ(BuildClipLists(ctx(), ctx()->tree, &first, &last, 0), BUILD_DONE);
    ctx()->outlinedItems = ctx()->firstBucket.first;
    ASSERT_EQ(BuildGroupHierarchy(ctx()), RENDER_DONE);
    // The budget is raised before the bands are allocated, leaving room for the per-cell lists
    // that the loop requires to exist.
    ctx()->settings.memoryBudget = 20000000;
    const int band = AllocMaskBands(ctx());
    ASSERT_GT(band, 0);
    for (int row = 0; row < ctx()->gridH; row += band) {
        SCOPED_TRACE(row);
        ASSERT_EQ(SetCoverageBand(ctx(), row), 1);
        ASSERT_NE(ctx()->bandCellStart, nullptr);
        const size_t cells = static_cast<size_t>(ctx()->maskBytesPerBand) * 8;
        size_t listed = 0;
        for (size_t c = 0; c < cells; ++c) {
            std::vector<const RenderItem *> expected, got;
            // The expected list comes from walking the chain and testing each outline's own bit,
            // so it is in chain order by construction and does not depend on the cell lists.
            for (const RenderItem *item = ctx()->outlinedItems; item; item = item->next) {
                const uint8_t *own = *item->record->outlineMask;
                if (own[c >> 3] & (1u << (c & 7)))
                    expected.push_back(item);
            }
            // The items of cell c are the half-open range from its start to the start of cell c +
            // 1, so the start table needs one entry more than there are cells.
            for (uint32_t k = ctx()->bandCellStart[c]; k < ctx()->bandCellStart[c + 1]; ++k)
                got.push_back(ctx()->bandCellItems[k]);
            EXPECT_EQ(got, expected) << "cell " << c;
            listed += got.size();
        }
        if (row == 0) {
            EXPECT_GT(listed, 90u);
        }
    }
}

}  // namespace
