// The sector lookup of the buffered shadow test: column and elevation bit
// of a shadow ray's direction (halves rounded away from zero, columns
// outside the map read as column 0, elevation bands wrapping modulo 32),
// and agreement with the maps the set-up builds: every direction from a
// light sample into a caster's bounding sphere finds its bit in the
// caster's map and in every group above it, and each cell lists exactly
// the items whose maps hold it, in chain order. Also the dispatch of
// LightVisibility by shadow kind.
#include "../setup/light_scene_records.h"

#include "ren/light_record.h"
#include "ren/render_context.h"
#include "ren/render_memory.h"
#include "ren/render_record.h"
#include "ren/setup/coverage_mask.h"
#include "ren/setup/light_buffers.h"
#include "ren/trace/shadow_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// The lookup cases divide their step counts by this angle to get a scale, so that a direction
// along a2 or a3 lands that many steps from the middle. For 2.5 steps the scale is 2.5 / (pi / 2),
// and a quarter turn times that scale gives 2.5 again.
const double kQuarter = std::asin(1.0);  // the angle of a direction along a2 or a3

// The sector frame is the identity, so x points at the middle column, y turns through the columns
// and z through the elevation bands. No set-up runs here, which lets the expected cells be worked
// out by hand.
class ShadowSectors : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = std::make_unique<RenderContext>();
        context->sectorCount = 8;
        // Half the column count is added to the scaled azimuth before the rounding, which puts
        // direction x in column 4 of 0 to 7. The order shows at -1.5 steps: -1.5 + 4 = 2.5 rounds
        // to 3, while rounding first would give -2 + 4 = 2.
        context->sectorHalf = 4.0;
        light.sectorFrame[0] = V3{1, 0, 0};
        light.sectorFrame[1] = V3{0, 1, 0};
        light.sectorFrame[2] = V3{0, 0, 1};
    }
    std::unique_ptr<RenderContext> context;
    LightRecord light{};
};

TEST_F(ShadowSectors, ColumnAndElevationBitOfADirection)
{
    const struct {
        const char *what;
        V3 direction;
        double azimuthSteps, elevationSteps;  // steps per quarter turn
        int column;
        // The top bit shifted right by 16 plus the rounded band, modulo 32. Band -3 shifts by 13,
        // band 17 by 33 and thus 1, band -17 by -1 and thus 31.
        uint32_t mask;
    } cases[] = {
        {"toward the casters: the middle column, band 0", {1, 0, 0}, 1, 1, 4, 0x80000000u >> 16},
        {"a quarter turn round: 2.5 + 4 rounds to 7", {0, 1, 0}, 2.5, 1, 7, 0x80000000u >> 16},
        {"a quarter turn back: -1.5 + 4 rounds to 3", {0, -1, 0}, 1.5, 1, 3, 0x80000000u >> 16},
        {"the last column", {0, 1, 0}, 3, 1, 7, 0x80000000u >> 16},
        {"one past the last column reads column 0", {0, 1, 0}, 4, 1, 0, 0x80000000u >> 16},
        {"below column 0 reads column 0", {0, -1, 0}, 4.5, 1, 0, 0x80000000u >> 16},
        {"up: band +2.5 rounds to +3", {0, 0, 1}, 1, 2.5, 4, 0x80000000u >> 19},
        {"down: band -2.5 rounds to -3", {0, 0, -1}, 1, 2.5, 4, 0x80000000u >> 13},
        {"band 16 wraps to the top bit", {0, 0, 1}, 1, 16, 4, 0x80000000u},
        {"band -16 is the top bit too", {0, 0, -1}, 1, 16, 4, 0x80000000u},
        {"band 17 wraps to bit 30", {0, 0, 1}, 1, 17, 4, 0x40000000u},
        {"band -17 wraps to the lowest bit", {0, 0, -1}, 1, 17, 4, 0x1u},
        {"band +20.5 rounds to 21 and wraps", {0, 0, 1}, 1, 20.5, 4, 0x80000000u >> 5},
        {"band -20.5 rounds to -21 and wraps", {0, 0, -1}, 1, 20.5, 4, 0x80000000u >> 27},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The azimuth goes with rowScale and the elevation with columnScale, although the context
        // calls the azimuth's cell the column. Exchanging the two would break the cases whose step
        // counts differ.
        light.rowScale = c.azimuthSteps / kQuarter;
        light.columnScale = c.elevationSteps / kQuarter;
        context->ray.direction = c.direction;
        SetSectorCell(context.get(), &light);
        EXPECT_EQ(context->sectorColumn, c.column);
        EXPECT_EQ(context->elevationMask, c.mask);
    }
}

// Here a non-zero angle times the scale is far beyond the integer range and must read as column 0,
// like other columns off the map. An angle of exactly zero stays zero, so straight down still gets
// the middle column 4.
TEST_F(ShadowSectors, ScalesTooLargeForAnIntegerStillGiveACell)
{
    light.rowScale = 1e300;
    light.columnScale = 1e300;
    const struct {
        V3 direction;
        int column;
    } cases[] = {{{0, 1, 0}, 0}, {{0, 0.6, 0.8}, 0}, {{0, 0, -1}, 4}};
    for (const auto &c : cases) {
        context->ray.direction = c.direction;
        SetSectorCell(context.get(), &light);
        EXPECT_EQ(context->sectorColumn, c.column);
        EXPECT_NE(context->elevationMask, 0u);
        // A power of two has no bit in common with itself minus one. Together with the check for
        // non-zero this accepts exactly one set bit, without fixing which one it is.
        EXPECT_EQ(context->elevationMask & (context->elevationMask - 1), 0u);  // one bit
    }
}

// Maps built by the set-up from a light and spheres around it.
class SetupSectors : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = std::make_unique<RenderContext>();
        ResetRenderPools(context.get());
        context->settings.memoryBudget = 100000000;
        context->settings.renderMode = RENDER_LIGHTS_SHADOWS;
        tail = &context->boundedRecords;
    }
    // The pools are reached through the context, so they must be freed before SetUp puts a new
    // context in its place.
    void TearDown() override { FreeRenderPools(context.get()); }
    void AddSphere(V3 c, double r) { AppendBoundedSphere(context.get(), tail, c, r); }
    LightRecord *AddLight(V3 at) { return AddOneSampleLight(context.get(), at); }
    // Reads the cell that SetSectorCell last left in the context, so that call must come first.
    // The column picks the word of the map and the elevation mask picks the bit in it.
    static bool Holds(const void *map, const RenderContext *c)
    {
        return (static_cast<const uint32_t *>(map)[c->sectorColumn] & c->elevationMask) != 0;
    }
    // Every group on the way from the root to the item holds the cell.
    static bool PathHolds(const RenderContext *c, const GroupNode *g, const LightItem *item)
    {
        if (g->itemChildren) {
            auto *i = static_cast<const LightItem *>(g->firstChild);
            // Both the count and the null check end the walk, so items chained after the group's
            // last child are not taken for its own.
            for (int k = 0; k < g->count && i; ++k, i = reinterpret_cast<const LightItem *>(i->item.next))
                if (i == item)
                    return Holds(g->map, c);
            return false;
        }
        auto *child = static_cast<const GroupNode *>(g->firstChild);
        for (int k = 0; k < g->count && child; ++k, child = child->next)
            if (PathHolds(c, child, item))
                return Holds(g->map, c);
        return false;
    }
    std::unique_ptr<RenderContext> context;
    RenderRecord **tail = nullptr;
};

TEST_F(SetupSectors, EveryDirectionIntoACasterFindsItsBitOnTheWholePath)
{
    const V3 lightAt{0.5, -1, 2};
    const struct {
        const char *what;
        std::vector<std::pair<V3, double>> spheres;
    } scenes[] = {
        {"casters on one side: the narrow scales",
         {{{0, 0, 20}, 1}, {{3, 1, 14}, 2}, {{-2, -4, 25}, 1.5}, {{0.5, 3, 9}, 0.5}, {{6, 0, 18}, 3}, {{1, -1, 30}, 4}}},
        {"casters all round: the full-turn scales",
         {{{0, 0, 12}, 1}, {{0, 0, -8}, 2}, {{9, 0, 2}, 1}, {{-7, 1, 2}, 2}, {{0.5, 9, 2}, 1}, {{0.5, -9, 4}, 3},
          {{5, 5, 5}, 1}}},
    };
    for (const auto &scene : scenes) {
        SCOPED_TRACE(scene.what);
        // Each scene needs a fresh context and empty pools, otherwise the spheres and light of the
        // scene before would stay in the lists. The light is therefore added again after SetUp.
        TearDown();
        SetUp();
        LightRecord *light = AddLight(lightAt);
        for (const auto &[c, r] : scene.spheres)
            AddSphere(c, r);
        ASSERT_EQ(BuildLightBuffers(context.get()), 0);
        ASSERT_GE(context->sectorCount, 8);
        ASSERT_NE(light->groupRoot, nullptr);
        int checked = 0;
        for (RenderItem *i = light->farList.first; i; i = i->next) {
            auto *item = reinterpret_cast<LightItem *>(i);
            const V3 &m = i->record->centre;
            const double r = i->record->boundRadius;
            // The centre and points spread over the sphere, a little inside.
            for (int k = 0; k < 27; ++k) {
                // The three base-3 digits of k give offsets of -0.57, 0 or 0.57 radii per axis,
                // and k = 13 is the centre. The corners lie at 0.57 * sqrt(3) = 0.987 radii, still
                // inside the sphere.
                const V3 o{(k % 3 - 1) * 0.57, (k / 3 % 3 - 1) * 0.57, (k / 9 - 1) * 0.57};
                V3 d{m.x + r * o.x - lightAt.x, m.y + r * o.y - lightAt.y, m.z + r * o.z - lightAt.z};
                const double len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
                context->ray.direction = V3{d.x / len, d.y / len, d.z / len};
                SetSectorCell(context.get(), light);
                EXPECT_TRUE(Holds(item->sectorMap, context.get())) << "item " << m.x << " " << m.y << " " << m.z;
                EXPECT_TRUE(PathHolds(context.get(), light->groupRoot, item));
                ++checked;
            }
        }
        // An empty far list would skip the loops and let the scene pass without a single test.
        EXPECT_GT(checked, 0);
    }
}

TEST_F(SetupSectors, EachCellListsTheFarItemsOfItsBitInChainOrder)
{
    // Casters all round the light and far from it, so that maps overlap.
    const V3 lightAt{0.5, -1, 2};
    LightRecord *light = AddLight(lightAt);
    uint32_t seed = 777;
    // A linear congruential generator with a fixed seed, so the number sequence repeats from run
    // to run. Unsigned overflow wraps by definition, and 16 bits of the state over 65536 give a
    // value from 0 up to but not including 1.
    auto next = [&] { return ((seed = seed * 1103515245u + 12345u) >> 8 & 0xFFFF) / 65536.0; };
    for (int i = 0; i < 200; ++i)
        AddSphere({-20 + 40 * next(), -20 + 40 * next(), -20 + 40 * next()}, 0.2 + 2 * next());
    ASSERT_EQ(BuildLightBuffers(context.get()), 0);
    ASSERT_GE(context->sectorCount, 8);
    ASSERT_NE(light->cellStart, nullptr);
    const size_t cells = static_cast<size_t>(context->sectorCount) * 32;
    size_t listed = 0;
    // Cell c stands for word c / 32 of a map and bit c % 32 counted from the top. Cell 50, for
    // example, is word 1 with the mask 0x80000000 >> 18.
    for (size_t c = 0; c < cells; ++c) {
        std::vector<const LightItem *> expected, got;
        for (const RenderItem *i = light->farList.first; i; i = i->next) {
            const auto *item = reinterpret_cast<const LightItem *>(i);
            if (item->sectorMap[c / 32] & (0x80000000u >> (c % 32)))
                expected.push_back(item);
        }
        // A cell's items run from its start up to the start of the next cell, so cellStart needs
        // one entry more than there are cells; the last cell reads entry number cells.
        for (uint32_t k = light->cellStart[c]; k < light->cellStart[c + 1]; ++k)
            got.push_back(light->cellItems[k]);
        // Comparing the vectors checks order and repeats as well as membership, since expected was
        // filled by walking the far list.
        EXPECT_EQ(got, expected) << "row " << c / 32 << " column " << c % 32;
        listed += got.size();
    }
    // Two empty lists also compare equal, so the total must show that the cells really list items.
    EXPECT_GT(listed, 200u);
}

int g_slotCalls = 0;
int BlockingSlot(RenderContext *)
{
    ++g_slotCalls;
    return 0;
}

TEST_F(ShadowSectors, LightVisibilityByShadowKind)
{
    context->shadowTest = &BlockingSlot;
    light.colour[0] = 300, light.colour[1] = 200, light.colour[2] = 100;
    light.sampleCount = 1;
    context->activeLight = &light;
    const V3 point{0, 0, -3};

    // The counter is a global and keeps its value if the test is repeated in one process.
    g_slotCalls = 0;
    light.shadow = SHADOW_NEVER;
    EXPECT_EQ(LightVisibility(context.get(), point), 1);
    EXPECT_EQ(g_slotCalls, 0);
    EXPECT_EQ(context->lightColour[0], 300u);
    EXPECT_EQ(context->lightColour[2], 100u);

    light.shadow = SHADOW_TESTED;
    EXPECT_EQ(LightVisibility(context.get(), point), 0);
    EXPECT_EQ(g_slotCalls, 1);

    // The slot must not be asked for an unknown kind, so the count stays at 1 from the case
    // before, and the light counts as blocked.
    light.shadow = 7;  // no such kind
    EXPECT_EQ(LightVisibility(context.get(), point), 0);
    EXPECT_EQ(g_slotCalls, 1);
}

}  // namespace
