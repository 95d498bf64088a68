// RenderOutline and its samplers (see outline_loop.h). A seed pass traces
// the first window row into the upper samples; then every band row is
// traced into the current samples and each pixel compared with its left
// and upper neighbours. An edge pixel takes the colour of the nearest of
// the three surfaces; every other pixel, and every pixel outside the
// window, the line background (background colour 1 with its fourth byte).
// The depth stays 100000.0 throughout.
#include "ren/trace/outline_loop.h"

#include "core/vector_ops.h"
#include "pictures/ren_out.h"
#include "ren/render_abort.h"
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/render_record.h"
#include "ren/setup/item_lists.h"
#include "ren/trace/parallel_search.h"
#include "ren/trace/picture_loop.h"
#include "ren/trace/pixel_colours.h"
#include "ren/trace/pixel_sampler.h"
#include "ren/trace/primary_search.h"

#include <cmath>
#include <utility>

namespace {

using OutlineSamplerFn = void (*)(RenderContext *, const V3 &, OutlineSample &);

// The search only hands back the item; distance and root are read from the best hit, so this has
// to run before the next search overwrites it. On a miss t and rootCode keep values from an
// earlier pixel, so readers test record first.
void TakeHit(const RenderContext *context, RenderItem *item, OutlineSample &out)
{
    if (!item) {
        out.record = nullptr;
        return;
    }
    out.record = item->record;
    out.t = context->bestHit->distance;
    out.rootCode = static_cast<int16_t>(context->bestHit->rootCode);
}

// A background row: Cancel polled, the row sent, progress. 0, 1, 2.
int OutlineBackgroundRow(RenderContext *context)
{
    if (RenderSetupAborted(context))
        return RENDER_ABORTED;
    // The row goes out as it stands: the caller must have filled it with background beforehand.
    if (!SendPictureRow(context))
        return RENDER_REFUSED;
    RowProgress(context);
    return RENDER_DONE;
}

void SetOwnerColour(RenOutPixel &pixel, const RenderRecord *record)
{
    // Without an owner the pixel keeps what it had, the background or the colour of a farther
    // surface set just before.
    if (!record->owner)
        return;
    const uint8_t *c = record->owner->colour;
    pixel.red = c[0], pixel.green = c[1], pixel.blue = c[2], pixel.alpha = c[3];
}

// The edge pixel's colour: the nearest of S, L and U; on a tie S wins over
// L, and U has to be strictly nearest.
void EdgeColour(RenOutPixel &pixel, const OutlineSample &S, const OutlineSample &L, const OutlineSample &U)
{
    // The order matters, since a later call overwrites an earlier one. With S at 5, L at 3 and U
    // at 3, S is set first, L replaces it (3 < 5) and U fails 3 < 3, so L's colour stays.
    if (S.record)
        SetOwnerColour(pixel, S.record);
    if (L.record && (!S.record || L.t < S.t))
        SetOwnerColour(pixel, L.record);
    if (U.record && (!S.record || U.t < S.t) && (!L.record || U.t < L.t))
        SetOwnerColour(pixel, U.record);
}

// The start vector belongs to the first window column and row; every other ray is reached from it
// by adding rightStep and downStep.
int OutlineRows(RenderContext *context, const V3 &start, OutlineSamplerFn sampler)
{
    const int w = context->geometry.width, h = context->geometry.height;
    auto *row = static_cast<RenOutPixel *>(context->row);
    OutlineSample *upper = context->outlineRows[0];
    OutlineSample *current = context->outlineRows[1];
    const int firstColumn = context->visibleBounds[VIS_FIRST_COLUMN];
    const int lastColumn = context->visibleBounds[VIS_LAST_COLUMN];
    const int firstRow = context->visibleBounds[VIS_FIRST_ROW];
    const int lastRow = context->visibleBounds[VIS_LAST_ROW];

    // Bits rounded up to whole 16-bit units, then turned into bytes: a gridW of 100 gives 115,
    // masked to 112, so 14 bytes.
    context->maskRowBytes = ((context->gridW + 15) & 0x7fff0) >> 3;
    const uint8_t *bg = context->settings.backColour;
    RenOutPixel &pixel = context->pixel;
    pixel.red = bg[0], pixel.green = bg[1], pixel.blue = bg[2], pixel.alpha = bg[3];
    pixel.depth = kRenOutNoDepth;
    pixel.extra1 = pixel.extra2 = 0;
    // Copied by value once all fields are set, as pixel is a reference into the context.
    const RenOutPixel background = pixel;
    FillLineBackground(context, 0, w);

    for (int y = 0; y < firstRow; ++y) {
        context->pixelY = y;
        if (int result = OutlineBackgroundRow(context))
            return result;
    }
    BandWalk band;
    if (!StartBands(context, band, firstRow))
        return RENDER_ABORTED;

    // The seed pass: the first window row as the upper row of itself.
    V3 rowStart = start;
    // Neither rowStart nor screenY is stepped after this pass, so the main loop traces the same
    // rays again. Its first row is thus compared with itself, and the window's top border draws no
    // edge.
    V3 ray = rowStart;
    context->pixelY = firstRow;
    context->screenX = context->firstScreenX;
    for (int c = firstColumn; c <= lastColumn; ++c) {
        if (RenderSetupAborted(context))
            return RENDER_ABORTED;
        context->pixelX = c;
        SetGridCell(context, c);
        sampler(context, ray, upper[c]);
        VecAddTo(&ray, &context->rightStep);
        context->screenX += context->dx;
    }

    for (int y = firstRow; y <= lastRow; ++y) {
        context->pixelY = y;
        if (!NextBandRow(context, band))
            return RENDER_ABORTED;
        ray = rowStart;
        FillLineBackground(context, 0, firstColumn);
        context->pixelX = firstColumn;
        context->screenX = context->firstScreenX;
        SetGridCell(context, firstColumn);
        // This column has no left neighbour: it is sampled to serve as L for the next column and
        // as U for the next row, and is itself left as background.
        sampler(context, ray, current[firstColumn]);
        row[firstColumn] = background;
        VecAddTo(&ray, &context->rightStep);
        context->screenX += context->dx;
        for (int c = firstColumn + 1; c <= lastColumn; ++c) {
            if (RenderSetupAborted(context))
                return RENDER_ABORTED;
            context->pixelX = c;
            SetGridCell(context, c);
            OutlineSample &S = current[c];
            sampler(context, ray, S);
            const OutlineSample &L = current[c - 1], &U = upper[c];
            RenOutPixel &out = row[c];
            out = background;
            // A miss next to a hit counts too, so the line can fall just outside an object: one
            // covering columns 10 to 20 marks column 10 (hit after miss) and column 21 (miss after
            // hit).
            if (OutlineDiffers(S, L) || OutlineDiffers(S, U))
                EdgeColour(out, S, L, U);
            VecAddTo(&ray, &context->rightStep);
            context->screenX += context->dx;
        }
        if (lastColumn < w - 1)
            FillLineBackground(context, lastColumn + 1, w);
        if (!SendPictureRow(context))
            return RENDER_REFUSED;
        RowProgress(context);
        // The step is applied to the row's start because ray has by now moved past the last
        // column.
        VecAddTo(&rowStart, &context->downStep);
        context->screenY += context->dy;
        // Only the local pointers change places: the row just traced becomes the upper one, and
        // the older samples are overwritten next.
        std::swap(upper, current);
    }

    // The buffer still holds the last window row, so it is cleared once for the rows below.
    FillLineBackground(context, 0, w);
    for (int y = lastRow + 1; y < h; ++y) {
        context->pixelY = y;
        if (int result = OutlineBackgroundRow(context))
            return result;
    }
    return RENDER_DONE;
}

}  // namespace

void OutlineSamplePersp(RenderContext *context, const V3 &ray, OutlineSample &out)
{
    if (!CellMayHit(context)) {
        out.record = nullptr;
        return;
    }
    // The unit vector is made in the context's copy; the caller's ray keeps its length, which its
    // linear stepping across the row relies on. Unit length also makes t comparable between
    // neighbouring pixels.
    context->ray.direction = ray;
    VecNormalizeKeepZero(&context->ray.direction);
    TakeHit(context, FindPrimaryHit(context), out);
}

void OutlineSampleParallel(RenderContext *context, const V3 &position, OutlineSample &out)
{
    // The search takes its ray start from here, so the position is stored before it runs.
    context->parallelOrigin = position;
    if (!CellMayHit(context)) {
        out.record = nullptr;
        return;
    }
    TakeHit(context, FindNearestParallelHit(context), out);
}

int OutlineDiffers(const OutlineSample &a, const OutlineSample &b)
{
    // This also catches a hit beside a miss, as null differs from a record; past it both samples
    // are misses or share one record.
    if (a.record != b.record)
        return 1;
    if (!a.record)
        return 0;
    const int kind = a.record->kind;
    // Root codes 1 and 2 at distances 5.000 and 5.004 give no edge, at 5.0 and 5.3 they do. With
    // equal codes even a large jump in distance gives none.
    if ((kind >= 170 && kind <= 176) || kind == RK_GENERAL_HYPERBOLOID)
        return a.rootCode != b.rootCode && std::fabs(a.t - b.t) > 0.01 ? 1 : 0;
    return a.rootCode != b.rootCode ? 1 : 0;
}

int RenderOutline(RenderContext *context)
{
    if (!context->row || !context->outlineRows[0] || !context->outlineRows[1])
        return RENDER_NO_MEMORY;
    V3 start;
    if (context->settings.flags & RS_PARALLEL) {
        SetupParallelCamera(context, start);
        // The parallel sampler changes only the ray position, so the common direction is set once
        // here; the perspective sampler sets its own for each pixel it searches.
        context->ray.direction = V3{0.0, 0.0, 1.0};
        return OutlineRows(context, start, &OutlineSampleParallel);
    }
    SetupPerspectiveCamera(context, start);
    return OutlineRows(context, start, &OutlineSamplePersp);
}
