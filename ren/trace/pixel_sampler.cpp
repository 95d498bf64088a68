// The pixel samplers of perspective projection. A pixel whose grid cell no
// outline covers is background at once; otherwise the primary ray finds
// its nearest surface, and where that surface is partly faded the ray goes
// on behind it until the faded share is used up. The jittered sampler
// traces one motion-blur sub-sample per group of four and the other three
// only where neighbouring groups differ. The depth and extra values of the
// pixel come from its first sample only.
#include "ren/trace/pixel_sampler.h"
#include "core/saturate.h"

#include "core/vector_ops.h"
#include "pictures/picture.h"
#include "ren/render_context.h"
#include "ren/setup/coverage_mask.h"
#include "ren/setup/item_lists.h"
#include "ren/setup/random_noise.h"
#include "ren/trace/pixel_colours.h"
#include "ren/trace/parallel_search.h"
#include "ren/trace/primary_search.h"
#include "ren/trace/trace_shade.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

constexpr double kBeyondStep = 1e-12;
// Fully faded surfaces met one after another without using up any share;
// past this many the pass-through ends (a guard against a surface that the
// search keeps finding again).
constexpr int kMaxStalls = 1024;

bool DepthWanted(const RenderContext *context) { return context->geometry.requests & RO_REQUEST_DEPTH; }
bool ExtraWanted(const RenderContext *context) { return context->geometry.requests & RO_REQUEST_EXTRA; }

PixelColour LowBytes(const ColourSum &sum)
{
    return PixelColour{{static_cast<uint8_t>(sum.c[0]), static_cast<uint8_t>(sum.c[1]),
                        static_cast<uint8_t>(sum.c[2]), static_cast<uint8_t>(sum.c[3])}};
}

ColourSum SumOf(const PixelColour &p) { return ColourSum{{p.c[0], p.c[1], p.c[2], p.c[3]}}; }

int ClampFade(int fade) { return fade < 0 ? 0 : fade > 255 ? 255 : fade; }

// The colour along the context's ray direction: false on a miss (nothing
// written). A partly faded surface shares the pixel with what lies behind
// it; with the first sample of a pixel the depth and extra values are
// weighted the same way.
template <class Search>
bool TraceAlongRay(RenderContext *context, ColourSum &out)
{
    RenderItem *item = Search::Nearest(context);
    if (!item)
        return false;
    double t = context->bestHit->distance;
    ColourSum k{};
    const int fade = ClampFade(TraceShade(context, item->record, k, 1, context->eyeMedia, 255, t));
    ClampPixelColor(context, k);
    if (fade == 0) {
        out = k;
        return true;
    }

    const bool first = context->sampleCount == 1;
    const bool depth = first && DepthWanted(context);
    const bool extra = first && ExtraWanted(context);
    RenOutPixel &pixel = context->pixel;
    const int keep = 255 - fade;
    uint64_t sum[4];
    for (int i = 0; i < 4; ++i)
        sum[i] = static_cast<uint64_t>(k.c[i]) * keep;
    double depthSum = depth ? pixel.depth * keep : 0.0;
    int64_t extraSum[2] = {extra ? int64_t{pixel.extra1} * keep : 0, extra ? int64_t{pixel.extra2} * keep : 0};

    const V3 direction = context->ray.direction;
    int remaining = fade;
    int stalls = 0;
    while (remaining > 0) {
        context->primaryMinDistance = t + kBeyondStep;
        context->triangleMinDistance = t + kBeyondStep;
        context->ray.direction = direction;
        ColourSum behind{};
        int g = 0;
        if (RenderItem *next = Search::Beyond(context)) {
            t = context->bestHit->distance;
            g = ClampFade(TraceShade(context, next->record, behind, 1, context->eyeMedia, 255, t));
            ClampPixelColor(context, behind);
        } else {
            PixelColour bg;
            BackgroundSample(context, bg);
            behind = SumOf(bg);
        }
        int share = (255 - g) * remaining / 255;
        if (share != 0) {
            for (int i = 0; i < 4; ++i)
                sum[i] += static_cast<uint64_t>(behind.c[i]) * share;
            if (depth)
                depthSum += pixel.depth * share;
            if (extra) {
                extraSum[0] += int64_t{pixel.extra1} * share;
                extraSum[1] += int64_t{pixel.extra2} * share;
            }
        } else if (g < 255) {
            share = 1;
        } else if (++stalls > kMaxStalls) {
            share = remaining;
        }
        remaining -= share;
    }
    context->ray.direction = direction;
    for (int i = 0; i < 4; ++i)
        out.c[i] = SaturateUint32(sum[i] / 255);
    if (depth)
        pixel.depth = depthSum * 0.00392156862745098;
    if (extra) {
        pixel.extra1 = static_cast<int16_t>(extraSum[0] / 255);
        pixel.extra2 = static_cast<int16_t>(extraSum[1] / 255);
    }
    return true;
}

bool SumsDiffer(const ColourSum &a, const ColourSum &b, int threshold)
{
    for (int i = 0; i < 4; ++i) {
        const int64_t d = static_cast<int64_t>(a.c[i]) - static_cast<int64_t>(b.c[i]);
        if (d > threshold || -d > threshold)
            return true;
    }
    return false;
}

// The sample colour along the context's ray: the background on a miss.
// The depth and extra values of the pixel come from its first sample only.
template <class Search>
void TraceSample(RenderContext *context, ColourSum &sum)
{
    ++context->subSampleCounter;
    const bool depth = DepthWanted(context);
    if (!TraceAlongRay<Search>(context, sum)) {
        PixelColour bg;
        BackgroundSample(context, bg);
        sum = SumOf(bg);
        if (depth)
            context->depthSum += context->pixel.depth;
        return;
    }
    if (context->sampleCount == 1) {
        if (depth)
            context->depthSum += context->pixel.depth;
        if (ExtraWanted(context)) {
            context->extraSum[0] += context->pixel.extra1;
            context->extraSum[1] += context->pixel.extra2;
        }
    }
}

// The three sub-samples of a group not yet traced, added to the one that
// was, and the group's mean.
template <class Search>
void RefineGroup(RenderContext *context, ColourSum &group, int base, int traced, const V3 &direction)
{
    uint64_t sum[4] = {group.c[0], group.c[1], group.c[2], group.c[3]};
    for (int i = 0; i < 4; ++i) {
        if (i == traced)
            continue;
        context->subSample = static_cast<int16_t>(base + i);
        context->ray.direction = direction;
        ColourSum s{};
        TraceSample<Search>(context, s);
        for (int ch = 0; ch < 4; ++ch)
            sum[ch] += s.c[ch];
    }
    for (int ch = 0; ch < 4; ++ch)
        group.c[ch] = SaturateUint32(sum[ch] / 4);
}

// One pixel along the direction the caller has set.
template <class Search>
void TracePixel(RenderContext *context, PixelColour &out)
{
    ColourSum k{};
    if (!TraceAlongRay<Search>(context, k)) {
        BackgroundSample(context, out);
        return;
    }
    out = LowBytes(k);
}

// The motion-blur sub-samples of one pixel along the direction the caller
// has set.
template <class Search>
void TracePixelJittered(RenderContext *context, PixelColour &out)
{
    const V3 direction = context->ray.direction;
    context->subSampleCounter = 0;
    context->depthSum = 0.0;
    context->extraSum[0] = context->extraSum[1] = 0;

    const int count = context->settings.subSamples;
    const int groups = context->jitter > 0 ? context->jitter : 1;
    const int threshold = context->aaThreshold;
    int traced = RandomByte() & 3;
    context->subSample = static_cast<int16_t>(traced);
    ColourSum group{};
    TraceSample<Search>(context, group);
    uint64_t total[4] = {};
    bool changed = false;
    int base = 4;
    for (; base < count; base += 4) {
        const int next = RandomByte() & 3;
        context->subSample = static_cast<int16_t>(base + next);
        context->ray.direction = direction;
        ColourSum sample{};
        TraceSample<Search>(context, sample);
        const bool differs = SumsDiffer(sample, group, threshold);
        if (differs || changed)
            RefineGroup<Search>(context, group, base - 4, traced, direction);
        for (int ch = 0; ch < 4; ++ch)
            total[ch] += group.c[ch];
        group = sample;
        traced = next;
        changed = differs;
    }
    if (changed)
        RefineGroup<Search>(context, group, base - 4, traced, direction);
    for (int ch = 0; ch < 4; ++ch)
        total[ch] += group.c[ch];

    ColourSum mean{};
    for (int ch = 0; ch < 3; ++ch)
        mean.c[ch] = SaturateUint32(total[ch] / static_cast<uint64_t>(groups));
    ClampPixelColor(context, mean);
    out = LowBytes(mean);
    out.c[3] = static_cast<uint8_t>(total[3] / static_cast<uint64_t>(groups));
    if (context->sampleCount == 1 && context->subSampleCounter > 0) {
        if (DepthWanted(context))
            context->pixel.depth = context->depthSum / context->subSampleCounter;
        if (ExtraWanted(context)) {
            context->pixel.extra1 = static_cast<int16_t>(context->extraSum[0] / context->subSampleCounter);
            context->pixel.extra2 = static_cast<int16_t>(context->extraSum[1] / context->subSampleCounter);
        }
    }
}

// The searches of the two projections. Behind a faded surface the search
// is repeated beyond it; the minimum distances the sampler raised for it
// are back at their standing values afterwards.
struct PerspectiveSearch {
    static RenderItem *Nearest(RenderContext *context) { return FindPrimaryHit(context); }
    static RenderItem *Beyond(RenderContext *context) { return FindPrimaryHitBeyond(context); }
};

struct ParallelSearch {
    static RenderItem *Nearest(RenderContext *context) { return FindNearestParallelHit(context); }
    static RenderItem *Beyond(RenderContext *context)
    {
        RenderItem *found = FindNearestParallelHit(context);
        context->triangleMinDistance = 0.001;
        context->primaryMinDistance = 0.0;
        return found;
    }
};

constexpr V3 kParallelDirection{0.0, 0.0, 1.0};

}  // namespace

namespace {

// The start of every pixel: its sample count, and the coverage gate, which
// gives the background at once (false) where the grid cell shows nothing.
// Otherwise the ray direction is set: the pixel's ray made unit, or +z
// from the ray position.
bool AimPerspective(RenderContext *context, const V3 &ray, PixelColour &out)
{
    ++context->sampleCount;
    if (!CellMayHit(context)) {
        BackgroundSample(context, out);
        return false;
    }
    context->ray.direction = ray;
    VecNormalizeKeepZero(&context->ray.direction);
    return true;
}

bool AimParallel(RenderContext *context, const V3 &position, PixelColour &out)
{
    ++context->sampleCount;
    context->parallelOrigin = position;
    if (!CellMayHit(context)) {
        BackgroundSample(context, out);
        return false;
    }
    context->ray.direction = kParallelDirection;
    return true;
}

}  // namespace

void TracePixelPersp(RenderContext *context, const V3 &ray, PixelColour &out)
{
    if (AimPerspective(context, ray, out))
        TracePixel<PerspectiveSearch>(context, out);
}

void TraceSamplePersp(RenderContext *context, ColourSum &sum) { TraceSample<PerspectiveSearch>(context, sum); }

void TracePixelJitteredPersp(RenderContext *context, const V3 &ray, PixelColour &out)
{
    if (AimPerspective(context, ray, out))
        TracePixelJittered<PerspectiveSearch>(context, out);
}

void TracePixelParallel(RenderContext *context, const V3 &position, PixelColour &out)
{
    if (AimParallel(context, position, out))
        TracePixel<ParallelSearch>(context, out);
}

void TraceSampleParallel(RenderContext *context, ColourSum &sum)
{
    context->ray.direction = kParallelDirection;
    TraceSample<ParallelSearch>(context, sum);
}

void TracePixelJitteredParallel(RenderContext *context, const V3 &position, PixelColour &out)
{
    if (AimParallel(context, position, out))
        TracePixelJittered<ParallelSearch>(context, out);
}

void BackgroundSample(RenderContext *context, PixelColour &out)
{
    if (const Picture *p = context->background) {
        // The scales map the frame onto the picture; the column and row are
        // kept inside it at the far edges.
        const double *scale = context->backgroundScale;
        const int column = PictureIndex(context->pixelX * scale[0] + scale[1], p->width);
        const int row = PictureIndex(context->pixelY * scale[2] + scale[3], p->height);
        p->fetch(out.c, p, column, row);
        out.c[3] = 255;
    } else {
        out = CurrentBackground(context);
    }
    if (context->sampleCount == 1) {
        context->pixel.depth = kRenOutNoDepth;
        context->pixel.extra1 = 0;
        context->pixel.extra2 = 0;
    }
}

void ClampPixelColor(RenderContext *context, ColourSum &sum)
{
    uint32_t excess = 0;
    for (int i = 0; i < 3; ++i)
        if (sum.c[i] > 255)
            excess = std::max(excess, sum.c[i] - 255);
    if (excess == 0)
        return;
    // 64-bit: the excess times the spill factor must not wrap.
    const int64_t spill = static_cast<int64_t>(excess) * context->settings.overflowSpread;
    for (int i = 0; i < 3; ++i) {
        if (sum.c[i] < 255) {
            const int64_t v = static_cast<int64_t>(sum.c[i]) + spill;
            sum.c[i] = static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255));
        } else {
            sum.c[i] = 255;
        }
    }
}
