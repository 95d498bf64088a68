// Sampling of linear and area lights: a shadow edge standing across the
// light (a shadow test in the slot that lets through only the samples on
// one side of it) gives full light, no light or part of it, refines only
// the groups and cells next to the edge, and leaves the light's first
// record current with the light direction on the last sample tested.
#include "ren/light_record.h"
#include "ren/render_context.h"
#include "ren/trace/shadow_tests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// Samples whose x lies beyond the edge are lit; the test counts its calls.
double g_edge = 0.0;
int g_calls = 0;

int EdgeShadowTest(RenderContext *context)
{
    ++g_calls;
    for (int c = 0; c < 4; ++c)
        context->lightColour[c] = context->activeLight->colour[c];
    return context->activeLight->samplePosition.x > g_edge;
}

class LightSampling : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = std::make_unique<RenderContext>();
        context->shadowTest = &EdgeShadowTest;
        context->screenX = 0.25;
        context->screenY = -0.125;
        g_calls = 0;
    }
    // n samples evenly along x from -1.5 to 1.5, each with colour level c.
    LightRecord *Linear(int n, uint32_t c)
    {
        records.assign(static_cast<size_t>(n), LightRecord{});
        for (int i = 0; i < n; ++i) {
            records[i].samplePosition = V3{-1.5 + 3.0 * i / (n - 1), 0, 0};
            records[i].colour[0] = records[i].colour[1] = records[i].colour[2] = c;
        }
        records[0].shadow = SHADOW_LINEAR;
        records[0].sampleCount = static_cast<int16_t>(n);
        return Begin();
    }
    // An area light of rows x perRow cells, cell (r, k) spanning x from k
    // to k + 1 with its samples a quarter cell in from its edges.
    LightRecord *Area(int rows, int perRow, uint32_t c)
    {
        records.assign(static_cast<size_t>(rows * perRow * 4), LightRecord{});
        for (int r = 0; r < rows; ++r)
            for (int k = 0; k < perRow; ++k)
                for (int s = 0; s < 4; ++s) {
                    LightRecord &l = records[static_cast<size_t>((r * perRow + k) * 4 + s)];
                    l.samplePosition = V3{k + 0.25 + 0.5 * (s & 1), r + 0.25 + 0.5 * (s >> 1), 0};
                    l.colour[0] = l.colour[1] = l.colour[2] = c;
                }
        LightRecord &first = records[0];
        first.shadow = SHADOW_AREA;
        first.sampleCount = static_cast<int16_t>(rows * perRow * 4);
        first.rows = static_cast<uint8_t>(perRow);  // cells along a row
        first.columns = static_cast<uint8_t>(rows);
        first.rowStride = static_cast<uint16_t>(4 * perRow);
        return Begin();
    }
    LightRecord *Begin()
    {
        context->activeLight = records.data();
        return records.data();
    }
    uint32_t Red() const { return context->lightColour[0]; }

    std::unique_ptr<RenderContext> context;
    std::vector<LightRecord> records;
    const V3 point{0.1, 0, -5};
};

TEST_F(LightSampling, LinearLightIsFullNoneOrPartialAcrossAShadowEdge)
{
    // Four groups of four samples, one sample of each group standing for
    // a quarter of the light. A group beside an edge is refined and gives
    // the share of its lit samples.
    const struct {
        double edge;
        uint32_t red;
    } cases[] = {
        {-10.0, 400},  // wholly lit
        {10.0, 0},     // wholly shadowed
        {0.0, 200},    // the edge between the second and third group
        {-0.4, 250},   // the edge inside the second group: 2 of its 4 lit
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edge);
        g_edge = c.edge;
        LightRecord *first = Linear(16, 100);
        const int lit = LightVisibility(context.get(), point);
        EXPECT_EQ(Red(), c.red);
        EXPECT_EQ(context->lightColour[2], c.red);
        EXPECT_EQ(lit != 0, c.red != 0);
        EXPECT_EQ(context->activeLight, first);
    }
}

TEST_F(LightSampling, LinearLightOfOneGroupIsDecidedByOneSample)
{
    g_edge = 0.0;  // samples 2 and 3 of four are lit
    Linear(4, 100);
    const int lit = SampleLinearLight(context.get(), point);
    EXPECT_EQ(g_calls, 1);
    EXPECT_TRUE(Red() == 0 || Red() == 100) << Red();
    EXPECT_EQ(lit != 0, Red() != 0);
}

TEST_F(LightSampling, UniformLinearLightIsNotRefined)
{
    g_edge = -10.0;
    Linear(16, 100);
    SampleLinearLight(context.get(), point);
    EXPECT_EQ(g_calls, 4);
}

TEST_F(LightSampling, LightDirectionPointsFromTheLastSampleTestedToThePoint)
{
    g_edge = -10.0;
    LightRecord *first = Linear(4, 100);
    SampleLinearLight(context.get(), point);
    // The one sample tested is the only one; find it by its distance.
    const V3 &d = context->ray.direction;
    bool found = false;
    for (int i = 0; i < 4; ++i) {
        const V3 &s = first[i].samplePosition;
        const V3 e{point.x - s.x, point.y - s.y, point.z - s.z};
        const double len = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
        if (std::fabs(len - context->lightDistance) < 1e-12) {
            found = true;
            EXPECT_NEAR(d.x, e.x / len, 1e-12);
            EXPECT_NEAR(d.z, e.z / len, 1e-12);
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(LightSampling, AreaLightRefinesExactlyTheCellsOnBothSidesOfAnEdge)
{
    // Two rows of three cells, each cell worth 100; lit where x > edge.
    const struct {
        double edge;
        uint32_t red;
        int calls;
    } cases[] = {
        {-10.0, 600, 6},        // all first samples lit alike: one test a cell
        {10.0, 0, 6},           // all dark alike
        {1.0, 400, 6 + 4 * 3},  // the edge between columns 0 and 1: both columns refined
        // the edge through column 1: it and the neighbour its chosen sample
        // disagrees with are refined; column 1 gives half its light
        {1.5, 300, 6 + 4 * 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.edge);
        g_edge = c.edge;
        g_calls = 0;
        LightRecord *first = Area(2, 3, 100);
        const int lit = LightVisibility(context.get(), point);
        EXPECT_EQ(Red(), c.red);
        EXPECT_EQ(g_calls, c.calls);
        EXPECT_EQ(lit != 0, c.red != 0);
        EXPECT_EQ(context->activeLight, first);
        for (size_t i = 0; i < records.size(); i += 4)
            EXPECT_EQ(records[i].refineMark, 0) << i;
    }
}

TEST_F(LightSampling, AreaLightSamplingCanRunAgainForTheNextPoint)
{
    // The marks of one evaluation are cleared again, so a second
    // evaluation with the light uniform tests one sample a cell.
    g_edge = 1.0;
    Area(2, 3, 100);
    SampleRectLight(context.get(), point);
    g_edge = -10.0;
    g_calls = 0;
    SampleRectLight(context.get(), point);
    EXPECT_EQ(Red(), 600u);
    EXPECT_EQ(g_calls, 6);
}

TEST_F(LightSampling, AreaGridLargerThanItsSampleBlockGivesNoLight)
{
    g_edge = -10.0;
    LightRecord *first = Area(2, 3, 100);
    first->sampleCount = 16;  // too few for 2 x 3 cells
    EXPECT_EQ(SampleRectLight(context.get(), point), 0);
    EXPECT_EQ(g_calls, 0);
    EXPECT_EQ(Red(), 0u);
}

}  // namespace
