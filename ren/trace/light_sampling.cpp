// Adaptive sampling of linear and area lights. A linear light's samples
// come in groups of four consecutive records, an area light's in cells of
// four sub-cell centres laid out in rows. One sample chosen by the ray's
// random byte stands for its group or cell; only where neighbours disagree
// (a shadow edge) are the other three tested and the four averaged. The
// sample records carry each sample's colour share, so the sum over the
// groups or cells is the whole light.
#include "ren/trace/shadow_tests.h"

#include "ren/light_record.h"
#include "ren/render_context.h"
#include "ren/setup/random_noise.h"

#include <cmath>

namespace {

// Makes the sample the current light, aimed at the point, and tests it.
int TestSampleAt(RenderContext *context, LightRecord *sample, const V3 &point, uint32_t slot[4])
{
    context->activeLight = sample;
    V3 e{point.x - sample->samplePosition.x, point.y - sample->samplePosition.y, point.z - sample->samplePosition.z};
    const double length = std::sqrt(e.x * e.x + e.y * e.y + e.z * e.z);
    context->lightDistance = length;
    if (length != 0.0)
        e = V3{e.x / length, e.y / length, e.z / length};
    context->ray.direction = e;
    return TestLightSample(context, slot);
}

void AddColour(uint32_t sum[4], const uint32_t add[4])
{
    for (int c = 0; c < 3; ++c)
        sum[c] += add[c];
}

void QuarterColour(uint32_t sum[4])
{
    for (int c = 0; c < 3; ++c)
        sum[c] >>= 2;
}

// Ends a sampling run: the sum becomes the current light colour and the
// light's first record the current light again.
int FinishSampling(RenderContext *context, LightRecord *first, const uint32_t total[4])
{
    for (int c = 0; c < 3; ++c)
        context->lightColour[c] = total[c];
    context->lightColour[3] = 0;
    context->activeLight = first;
    return (total[0] | total[1] | total[2]) != 0;
}

// Tests the three samples of a linear group besides the one tested, adds
// the lit ones into the group's sum and averages the four. The reference
// becomes the lit state of each sample tested.
void RefineGroup(RenderContext *context, LightRecord *group, int tested, const V3 &point, uint32_t sum[4],
                 int &reference)
{
    for (int s = 0; s < 4; ++s) {
        if (s == tested)
            continue;
        uint32_t slot[4] = {};
        reference = TestSampleAt(context, group + s, point, slot) ? 1 : 0;
        if (reference)
            AddColour(sum, slot);
    }
    QuarterColour(sum);
}

}  // namespace

int SampleLinearLight(RenderContext *context, const V3 &point)
{
    LightRecord *first = context->activeLight;
    const int n = first->sampleCount;
    uint32_t total[4] = {}, sum[4] = {};
    if (n < 4)
        return FinishSampling(context, first, total);
    int tested = RayRandom(context, 0) & 3;
    int reference = TestSampleAt(context, first + tested, point, sum) ? 1 : 0;
    bool refine = false;
    LightRecord *previous = first;
    for (int b = 4; b + 4 <= n; b += 4) {
        const int index = RayRandom(context, b) & 3;
        uint32_t next[4] = {};
        const int lit = TestSampleAt(context, first + b + index, point, next) ? 1 : 0;
        bool differs = lit != reference;
        if (differs || refine) {
            RefineGroup(context, previous, tested, point, sum, reference);
            differs = lit != reference;
        }
        AddColour(total, sum);
        for (int c = 0; c < 4; ++c)
            sum[c] = next[c];
        previous = first + b;
        tested = index;
        refine = differs;
    }
    if (refine)
        RefineGroup(context, previous, tested, point, sum, reference);
    AddColour(total, sum);
    return FinishSampling(context, first, total);
}

int SampleRectLight(RenderContext *context, const V3 &point)
{
    LightRecord *first = context->activeLight;
    // Cells run along a row; consecutive rows are a row stride of records
    // apart. A grid that does not fit the sample block is not sampled.
    const int perRow = first->rows, rowCount = first->columns, stride = first->rowStride;
    uint32_t total[4] = {};
    if (perRow == 0 || rowCount == 0 || stride < 4 * perRow || (rowCount - 1) * stride + 4 * perRow > first->sampleCount)
        return FinishSampling(context, first, total);
    auto cell = [&](int row, int column) { return first + row * stride + 4 * column; };

    for (int row = 0; row < rowCount; ++row)
        for (int column = 0; column < perRow; ++column) {
            LightRecord *head = cell(row, column);
            const int chosen = RayRandom(context, 4 * (row * perRow + column)) & 3;
            head->chosenSample = static_cast<uint8_t>(chosen);
            head->visibility = TestSampleAt(context, head + chosen, point, head[chosen].result) ? 1 : 0;
        }
    for (int row = 0; row < rowCount; ++row)
        for (int column = 0; column < perRow; ++column) {
            LightRecord *head = cell(row, column);
            if (column + 1 < perRow && cell(row, column + 1)->visibility != head->visibility)
                head->refineMark = cell(row, column + 1)->refineMark = 1;
            if (row + 1 < rowCount && cell(row + 1, column)->visibility != head->visibility)
                head->refineMark = cell(row + 1, column)->refineMark = 1;
        }
    for (int row = 0; row < rowCount; ++row)
        for (int column = 0; column < perRow; ++column) {
            LightRecord *head = cell(row, column);
            uint32_t *slot = head[head->chosenSample].result;
            if (head->refineMark) {
                head->refineMark = 0;
                for (int s = 0; s < 4; ++s) {
                    if (s == head->chosenSample)
                        continue;
                    if (TestSampleAt(context, head + s, point, head[s].result))
                        AddColour(slot, head[s].result);
                }
                QuarterColour(slot);
            }
            AddColour(total, slot);
        }
    return FinishSampling(context, first, total);
}
