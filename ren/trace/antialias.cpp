// Adaptive anti-aliasing of perspective pictures. A pixel is compared with
// its left and upper neighbours; where one differs, an edge search halves
// the span between the two rays until the anti-aliasing level is reached
// and gives the share of the span on the pixel's side, out of 256. Two
// edges blend the pixel with a neighbour by those shares; where three or
// four edge signs meet the pixel is supersampled on an n x n grid. Further
// samples go through the sampler in the context's slot, so they count up
// the pixel's sample count and leave its depth alone.
#include "ren/trace/antialias.h"

#include "core/vector_ops.h"
#include "ren/render_context.h"
#include "ren/trace/pixel_colours.h"

#include <algorithm>
#include <cstdint>

namespace {

int Level(const RenderContext *context) { return std::clamp<int>(context->settings.antiAlias, 0, kHalvingLevels); }

bool IsBackground(const PixelColour &p, const PixelColour &bg)
{
    return p.c[0] == bg.c[0] && p.c[1] == bg.c[1] && p.c[2] == bg.c[2];
}

// The blended (or supersampled) colour A becomes the pixel. Under the
// background-edge rule an edge against the background blends only the
// alpha, and the colour stays the object's.
void ApplyResult(RenderContext *context, PixelColour &p, const PixelColour &a, const PixelColour &left,
                 const PixelColour &upLeft, const PixelColour &up)
{
    if (!(context->settings.flags & RS_LOOP_WORK)) {
        p = a;
        return;
    }
    const PixelColour bg = CurrentBackground(context);
    const bool pb = IsBackground(p, bg), lb = IsBackground(left, bg);
    const bool ulb = IsBackground(upLeft, bg), ub = IsBackground(up, bg);
    if (!pb && !lb && !ulb && !ub) {
        p = a;
        return;
    }
    if (pb)
        p = !lb ? left : !ulb ? upLeft : up;
    p.c[3] = a.c[3];
}

// One step of the search along x or y: the tables of the step and of the
// screen position, chosen by direction.
int EdgeSearch(RenderContext *context, int level, const V3 &ray, int towardPlus, const PixelColour &a,
               const PixelColour &b, bool alongX)
{
    const int w = level >= 0 && level < 31 ? 256 >> level : 0;
    // The halving tables end at level 7: no search goes deeper, whatever
    // the anti-aliasing level.
    if (level > Level(context) || level < 0 || level >= kHalvingLevels)
        return w;
    V3 m = ray;
    if (alongX) {
        VecAddTo(&m, towardPlus ? &context->halfRight[level] : &context->halfLeft[level]);
        context->screenX += towardPlus ? context->halfColumnPlus[level] : context->halfColumnMinus[level];
    } else {
        VecAddTo(&m, towardPlus ? &context->halfDown[level] : &context->halfUp[level]);
        context->screenY += towardPlus ? context->halfRowPlus[level] : context->halfRowMinus[level];
    }
    PixelColour s;
    context->pixelSampler(context, m, s);
    if (!ColoursDiffer(s, b, context->aaThreshold))
        return w - EdgeSearch(context, level + 1, m, !towardPlus, s, a, alongX);
    return w + EdgeSearch(context, level + 1, m, towardPlus, s, b, alongX);
}

}  // namespace

int EdgeSearchXPersp(RenderContext *context, int level, const V3 &ray, int towardPlus, const PixelColour &a,
                     const PixelColour &b)
{
    return EdgeSearch(context, level, ray, towardPlus, a, b, true);
}

int EdgeSearchYPersp(RenderContext *context, int level, const V3 &ray, int towardPlus, const PixelColour &a,
                     const PixelColour &b)
{
    return EdgeSearch(context, level, ray, towardPlus, a, b, false);
}

void SupersamplePixelPersp(RenderContext *context, PixelColour &pixel, const V3 &ray, PixelColour &out)
{
    const int n = Level(context);
    const double sx = context->screenX, sy = context->screenY;
    uint64_t sums[4] = {pixel.c[0], pixel.c[1], pixel.c[2], pixel.c[3]};
    V3 t;
    for (int i = 1; i <= n; ++i) {
        V3 rowPosition = ray;
        VecAddTo(&rowPosition, VecScale(&t, -i, &context->subDownStep));
        context->screenY = sy - i * context->subRowStep;
        for (int j = 1; j <= n; ++j) {
            V3 position = rowPosition;
            VecAddTo(&position, VecScale(&t, -j, &context->subRightStep));
            context->screenX = sx - j * context->subColumnStep;
            context->pixelSampler(context, position, pixel);
            for (int ch = 0; ch < 4; ++ch)
                sums[ch] += pixel.c[ch];
        }
    }
    const uint64_t divisor = static_cast<uint64_t>(n) * n + 1;
    for (int ch = 0; ch < 4; ++ch)
        out.c[ch] = static_cast<uint8_t>(sums[ch] / divisor);
    context->screenX = sx;
    context->screenY = sy;
}

void AntialiasPixelPersp(RenderContext *context, PixelColour &pixel, const PixelColour &left, int column,
                         int &verticalEdge, const V3 &ray)
{
    const int h = context->aaThreshold;
    const PixelColour up = UpperSample(context, column);
    const PixelColour upLeft = UpperSample(context, column - 1);
    uint8_t &edge = context->edgeWeights[column];
    const int e = edge;
    const int v = verticalEdge;
    const bool fu = ColoursDiffer(pixel, up, h);
    const bool fl = ColoursDiffer(pixel, left, h);
    const int g = int{fu} + int{fl} + (v != 0) + (e != 0);
    if (g == 0) {
        edge = 0;
        verticalEdge = 0;
        return;
    }
    if (g == 1) {
        verticalEdge = fu ? 128 : 0;
        edge = fl ? 128 : 0;
        return;
    }
    PixelColour a;
    if (g >= 3) {
        verticalEdge = fu ? 128 : 0;
        edge = fl ? 128 : 0;
        SupersamplePixelPersp(context, pixel, ray, a);
        ApplyResult(context, pixel, a, left, upLeft, up);
        return;
    }

    int hx = 0, hy = 0;
    if (fl) {
        const double sx = context->screenX;
        hx = EdgeSearchXPersp(context, 1, ray, 0, pixel, left);
        context->screenX = sx;
    }
    if (fu) {
        const double sy = context->screenY;
        hy = EdgeSearchYPersp(context, 1, ray, 0, pixel, up);
        context->screenY = sy;
    }
    // Weights out of 512: m for the pixel, o for its partner q.
    int m = 0;
    const PixelColour *q;
    if (hx != 0) {
        q = &left;
        if (e != 0)
            m = e + hx;
        else if (v != 0)
            m = 512 - ((256 - hx) * v >> 8);
        else
            m = hy * hx >> 8;
    } else if (e != 0) {
        if (v != 0) {
            q = &upLeft;
            m = 512 - ((256 - e) * (256 - v) >> 8);
        } else {
            q = &up;
            m = 512 - (e * (256 - hy) >> 8);
        }
    } else {
        q = &up;
        m = v + hy;
    }
    m = std::clamp(m, 0, 512);
    const int o = 512 - m;
    for (int ch = 0; ch < 4; ++ch)
        a.c[ch] = static_cast<uint8_t>((q->c[ch] * o + pixel.c[ch] * m) >> 9);
    verticalEdge = hy;
    edge = static_cast<uint8_t>(std::clamp(hx, 0, 255));
    ApplyResult(context, pixel, a, left, upLeft, up);
}
