// The two quick preview loops (see quick_preview.h). Both walk the rows of
// the visible window in pairs of columns: column l is traced, and the
// column l - 1 between it and the last traced one is filled from the two
// when they agree or belong to the same item, else traced at its own ray.
// Under perspective the pixel's ray is stepped; under parallel projection
// the ray position, and the ray direction is +z for the whole frame.
#include "ren/trace/quick_preview.h"

#include "core/vector_ops.h"
#include "pictures/ren_out.h"
#include "ren/render_abort.h"
#include "ren/render_context.h"
#include "ren/setup/coverage_mask.h"
#include "ren/trace/parallel_search.h"
#include "ren/trace/picture_loop.h"
#include "ren/trace/pixel_colours.h"
#include "ren/trace/pixel_sampler.h"
#include "ren/trace/primary_search.h"

#include <cstdint>

namespace {

int32_t *PreviewRow(RenderContext *context) { return static_cast<int32_t *>(context->row); }

bool SendPreviewRow(RenderContext *context, int32_t background)
{
    return SendMsgVarTags(nullptr, context->geometry.chainHead, RO_LINE, static_cast<uint32_t>(RO_ROW),
                          static_cast<uintptr_t>(context->pixelY), static_cast<uint32_t>(RO_BACKGROUND),
                          static_cast<uintptr_t>(static_cast<uint32_t>(background)),
                          static_cast<uint32_t>(RO_PIXELS), reinterpret_cast<uintptr_t>(context->row),
                          static_cast<uint32_t>(0)) != 0;
}

// A background row: sent, then Cancel polled. 0, 1 aborted, 2 refused.
int QuickBackgroundRow(RenderContext *context, int32_t background)
{
    if (!SendPreviewRow(context, background))
        return RENDER_REFUSED;
    return RenderSetupAborted(context) ? RENDER_ABORTED : RENDER_DONE;
}

struct PerspectivePixel {
    static RenderItem *Trace(RenderContext *context, const V3 &ray)
    {
        context->ray.direction = ray;
        VecNormalizeKeepZero(&context->ray.direction);
        return FindPrimaryHit(context);
    }
    static int32_t Grey(RenderContext *context, RenderItem *item) { return QuickShadePerspective(context, item); }
};

struct ParallelPixel {
    static RenderItem *Trace(RenderContext *context, const V3 &position)
    {
        context->parallelOrigin = position;
        return FindNearestParallelHit(context);
    }
    static int32_t Grey(RenderContext *context, RenderItem *item) { return QuickShadeParallel(context, item); }
};

// One pixel of column x along the ray (or at the ray position): its grey
// value into the row, its item (null for none) answered.
template <class Projection>
RenderItem *QuickPixel(RenderContext *context, int32_t *row, int x, const V3 &ray, int32_t background)
{
    context->pixelX = x;
    SetGridCell(context, x);
    if (!CellMayHit(context)) {
        row[x] = background;
        return nullptr;
    }
    RenderItem *item = Projection::Trace(context, ray);
    row[x] = item ? Projection::Grey(context, item) : background;
    return item;
}

template <class Projection>
int QuickRows(RenderContext *context, const V3 &start, int32_t f)
{
    const int w = context->geometry.width, h = context->geometry.height;
    int32_t *row = PreviewRow(context);
    const int firstColumn = context->visibleBounds[VIS_FIRST_COLUMN];
    const int lastColumn = context->visibleBounds[VIS_LAST_COLUMN];
    const int firstRow = context->visibleBounds[VIS_FIRST_ROW];
    const int lastRow = context->visibleBounds[VIS_LAST_ROW];
    V3 pairStep;
    VecScale(&pairStep, 2.0, &context->rightStep);
    const V3 &right = context->rightStep;

    FillWords(row, f, 0, w);
    for (int y = 0; y < firstRow; ++y) {
        context->pixelY = y;
        if (int result = QuickBackgroundRow(context, f))
            return result;
    }
    context->maskRowBytes = ((context->gridW + 15) & 0x7fff0) >> 3;
    BandWalk band;
    if (!StartBands(context, band, firstRow))
        return RENDER_ABORTED;

    V3 rowStart = start;
    for (int y = firstRow; y <= lastRow; ++y) {
        context->pixelY = y;
        if (!NextBandRow(context, band))
            return RENDER_ABORTED;
        FillWords(row, f, 0, firstColumn);
        V3 r = rowStart;
        context->screenX = context->firstScreenX;
        RenderItem *remembered = QuickPixel<Projection>(context, row, firstColumn, r, f);
        int l = firstColumn + 2;
        for (; l <= lastColumn; l += 2) {
            if (RenderSetupAborted(context))
                return RENDER_ABORTED;
            VecAddTo(&r, &pairStep);
            context->screenX += 2.0 * context->dx;
            RenderItem *item = QuickPixel<Projection>(context, row, l, r, f);
            if (row[l] == row[l - 2]) {
                row[l - 1] = row[l];
            } else if (item == remembered) {
                row[l - 1] = static_cast<int32_t>((int64_t{row[l]} + row[l - 2]) >> 1);
            } else {
                V3 between = r;
                VecSubFrom(&between, &right);
                const double sx = context->screenX;
                context->screenX -= context->dx;
                QuickPixel<Projection>(context, row, l - 1, between, f);
                context->screenX = sx;
                remembered = item;
            }
        }
        // The last column when the pairs stepped over it.
        if (l - 1 == lastColumn) {
            V3 last = r;
            VecAddTo(&last, &pairStep);
            VecSubFrom(&last, &right);
            context->screenX += context->dx;
            QuickPixel<Projection>(context, row, lastColumn, last, f);
        }
        FillWords(row, f, lastColumn + 1, w);
        if (!SendPreviewRow(context, f))
            return RENDER_REFUSED;
        RowProgress(context);
        VecAddTo(&rowStart, &context->downStep);
        context->screenY += context->dy;
    }

    FillWords(row, f, 0, w);
    for (int y = lastRow + 1; y < h; ++y) {
        context->pixelY = y;
        if (int result = QuickBackgroundRow(context, f))
            return result;
    }
    return RENDER_DONE;
}

int32_t BackgroundValue(const RenderContext *context)
{
    const uint8_t *c = context->settings.backColour;
    return (c[0] + c[1] + c[2]) / 3;
}

}  // namespace

int RenderQuickPerspective(RenderContext *context)
{
    if (!context->row)
        return RENDER_NO_MEMORY;
    V3 rowRay;
    SetupPerspectiveCamera(context, rowRay);
    return QuickRows<PerspectivePixel>(context, rowRay, BackgroundValue(context));
}

int RenderQuickParallel(RenderContext *context)
{
    if (!context->row)
        return RENDER_NO_MEMORY;
    V3 rowStart;
    SetupParallelCamera(context, rowStart);
    context->ray.direction = V3{0.0, 0.0, 1.0};
    return QuickRows<ParallelPixel>(context, rowStart, BackgroundValue(context));
}
