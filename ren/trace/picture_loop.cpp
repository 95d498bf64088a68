// The shaded picture loop under perspective projection. The camera set-up
// finds the visible window (the rows and columns the screen outlines can
// touch), the steps by which the primary ray moves from pixel to pixel and
// the halving tables of the edge search. Rows outside the window are sent
// as background; inside it every pixel goes through the sampler in the
// context's slot and, with anti-aliasing, is compared with its left and
// upper neighbours. Every row goes to the head of the output chain once,
// in order; Cancel and a refused row end the loop at once.
#include "ren/trace/picture_loop.h"

#include "core/host.h"
#include "core/vector_ops.h"
#include "model/material_instance.h"
#include "pictures/ren_out.h"
#include "ren/render_abort.h"
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/setup/coverage_mask.h"
#include "ren/trace/antialias.h"
#include "ren/trace/medium_list.h"
#include "ren/trace/pixel_colours.h"
#include "ren/trace/pixel_sampler.h"
#include "ren/trace/shade_callbacks.h"

#include <algorithm>
#include <cstdint>

namespace {

RenOutPixel *RowBuffer(RenderContext *context) { return static_cast<RenOutPixel *>(context->row); }

// The next column of a traced row: its grid cell, the ray and the screen x
// one step to the right.
void StepToColumn(RenderContext *context, int c, V3 &ray)
{
    context->pixelX = c;
    SetGridCell(context, c);
    VecAddTo(&ray, &context->rightStep);
    context->screenX += context->dx;
}

// One row that lies wholly outside the window: 0 sent, 1 aborted, 2 refused.
int BackgroundRow(RenderContext *context)
{
    if (RenderSetupAborted(context))
        return RENDER_ABORTED;
    if (context->gradientOn)
        RowBackground(context);
    FillLineBackground(context, 0, context->geometry.width);
    if (!SendPictureRow(context))
        return RENDER_REFUSED;
    RowProgress(context);
    return RENDER_DONE;
}

// The medium of a node's first material layer is dense when its
// turbulence is not 0 (the layer cell names a mapping record whose first
// field is the material instance).
bool DenseMedium(const RenderNode *node)
{
    if (!node || !node->layers || !node->layers->mapping)
        return false;
    const MaterialInstance *instance = *static_cast<MaterialInstance *const *>(node->layers->mapping);
    return instance && instance->props.turbulence != 0.0;
}

// The seed pass: the first window row traced once for its upper-row
// samples and edge weights. 0, or 1 aborted.
int SeedPass(RenderContext *context, V3 ray)
{
    const int first = context->visibleBounds[VIS_FIRST_COLUMN];
    const int last = context->visibleBounds[VIS_LAST_COLUMN];
    const int threshold = context->aaThreshold;
    context->pixelX = first;
    SetGridCell(context, first);
    context->screenX = context->firstScreenX;
    PixelColour sample;
    context->pixelSampler(context, ray, sample);
    SetUpperSample(context, first - 1, sample);
    for (int c = first; c <= last; ++c) {
        if (RenderSetupAborted(context))
            return RENDER_ABORTED;
        StepToColumn(context, c, ray);
        context->pixelSampler(context, ray, sample);
        SetUpperSample(context, c, sample);
        const PixelColour left = UpperSample(context, c - 1);
        if (ColoursDiffer(sample, left, threshold)) {
            const double x = context->screenX;
            context->edgeWeights[c] = static_cast<uint8_t>(EdgeSearchXPersp(context, 1, ray, 0, sample, left));
            context->screenX = x;
        } else {
            context->edgeWeights[c] = 0;
        }
    }
    return RENDER_DONE;
}

}  // namespace

namespace {

// The visible window: the rows and columns the screen outlines can touch,
// or the whole picture when items without outline or a background picture
// are present.
void SetVisibleWindow(RenderContext *context)
{
    const int w = context->geometry.width, h = context->geometry.height;
    int16_t *bounds = context->visibleBounds;
    if (context->plainItems || (context->settings.flags & RS_BACKGROUND_PRESENT)) {
        bounds[VIS_FIRST_COLUMN] = 0;
        bounds[VIS_LAST_COLUMN] = static_cast<int16_t>(w - 1);
        bounds[VIS_FIRST_ROW] = 0;
        bounds[VIS_LAST_ROW] = static_cast<int16_t>(h - 1);
        return;
    }
    int16_t minX = static_cast<int16_t>(w - 1), maxX = 0, minY = static_cast<int16_t>(h - 1), maxY = 0;
    GetTreeScreenBounds(context->tree, &minX, &minY, &maxX, &maxY);
    // Grid cells to pixels, one cell wider on both sides, inside the window.
    int lastColumn = (maxX + 1) << context->shiftX;
    if (lastColumn >= w)
        lastColumn = w - 1;
    int lastRow = (maxY + 1) << context->shiftY;
    if (lastRow >= h)
        lastRow = h - 1;
    int firstColumn = std::max(minX - 1, 0) << context->shiftX;
    int firstRow = std::max(minY - 1, 0) << context->shiftY;
    firstColumn = std::min(firstColumn, lastColumn);
    firstRow = std::min(firstRow, lastRow);
    bounds[VIS_FIRST_COLUMN] = static_cast<int16_t>(std::max(firstColumn, 0));
    bounds[VIS_LAST_COLUMN] = static_cast<int16_t>(lastColumn);
    bounds[VIS_FIRST_ROW] = static_cast<int16_t>(std::max(firstRow, 0));
    bounds[VIS_LAST_ROW] = static_cast<int16_t>(lastRow);
}

// The screen position of the first visible pixel, the sub-pixel steps of
// the supersampling grid and the halving tables of the edge search, all
// from the right and down steps.
void SetStepTables(RenderContext *context)
{
    const double dx = context->dx, dy = context->dy;
    context->firstScreenX = context->visibleBounds[VIS_FIRST_COLUMN] * dx + context->x0;
    context->firstScreenY = context->visibleBounds[VIS_FIRST_ROW] * dy + context->y0;
    context->screenY = context->firstScreenY;

    const double split = 1.0 / (std::clamp<int>(context->settings.antiAlias, 0, kHalvingLevels) + 1);
    VecScale(&context->subRightStep, split, &context->rightStep);
    VecScale(&context->subDownStep, split, &context->downStep);
    context->subColumnStep = dx * split;
    context->subRowStep = dy * split;

    double d = 1.0;
    for (int k = 0; k < kHalvingLevels; ++k, d *= 0.5) {
        VecScale(&context->halfRight[k], d, &context->rightStep);
        VecScale(&context->halfLeft[k], -d, &context->rightStep);
        VecScale(&context->halfDown[k], d, &context->downStep);
        VecScale(&context->halfUp[k], -d, &context->downStep);
        context->halfColumnPlus[k] = d * dx;
        context->halfColumnMinus[k] = -d * dx;
        context->halfRowPlus[k] = d * dy;
        context->halfRowMinus[k] = -d * dy;
    }
}

// The start point of the window's first row once the steps are scaled to
// a pixel.
void AddWindowStart(const RenderContext *context, V3 &start)
{
    V3 t;
    VecAddTo(&start, VecScale(&t, context->visibleBounds[VIS_FIRST_COLUMN], &context->rightStep));
    VecAddTo(&start, VecScale(&t, context->visibleBounds[VIS_FIRST_ROW], &context->downStep));
}

// The shaded loop after the camera set-up: sampler, mask rows, frame.
int RunShadedLoop(RenderContext *context, const V3 &start, PixelSamplerFn plain, PixelSamplerFn jittered)
{
    context->pixelSampler = context->jitter ? jittered : plain;
    context->jitter = static_cast<int16_t>(context->settings.subSamples >> 2);
    context->maskRowBytes = ((context->gridW + 15) >> 3) & 0xfffe;
    BeginShadedFrame(context);
    return TraceShadedRows(context, start);
}

bool RowBuffersMissing(const RenderContext *context)
{
    const int n = std::clamp<int>(context->settings.antiAlias, 0, kHalvingLevels);
    return !context->row || (n > 0 && (!context->upperSamples || !context->edgeWeights));
}

}  // namespace

bool SendPictureRow(RenderContext *context)
{
    return SendMsgVarTags(nullptr, context->geometry.chainHead, RO_LINE, static_cast<uint32_t>(RO_ROW),
                          static_cast<uintptr_t>(context->pixelY), static_cast<uint32_t>(RO_PIXELS),
                          reinterpret_cast<uintptr_t>(context->row), static_cast<uint32_t>(0)) != 0;
}

void RowProgress(RenderContext *context)
{
    if (context->progress && context->geometry.height > 0)
        ProgressUpdate(context->hostWindow, context->progress, nullptr,
                       context->pixelY * 100 / context->geometry.height);
}

bool StartBands(RenderContext *context, BandWalk &band, int firstRow)
{
    band.origin = firstRow >> context->shiftY;
    band.rowsLeft = -1;
    if (!SetCoverageBand(context, band.origin))
        return false;
    context->bandByteOffset = 0;
    context->bandRow = 0;
    return true;
}

bool NextBandRow(RenderContext *context, BandWalk &band)
{
    // The first window row starts the band's first grid row.
    if (band.rowsLeft < 0) {
        band.rowsLeft = (1 << context->shiftY) - 1;
        return true;
    }
    if (band.rowsLeft > 0) {
        --band.rowsLeft;
        return true;
    }
    band.rowsLeft = (1 << context->shiftY) - 1;
    ++context->bandRow;
    if (context->bandRow == context->bandHeight) {
        band.origin += context->bandHeight;
        if (!SetCoverageBand(context, band.origin))
            return false;
        context->bandRow = 0;
    }
    context->bandByteOffset = context->bandRow * context->maskRowBytes;
    return true;
}

void SetupPerspectiveCamera(RenderContext *context, V3 &startRay)
{
    const double focal = context->focal;
    const double dx = context->dx, dy = context->dy;
    context->pixelFootprint = focal != 0.0 ? std::max(dx, dy) / focal : 0.0;
    SetVisibleWindow(context);

    context->rightStep = context->axisU;
    VecCross(&context->downStep, &context->viewDir, &context->axisU);
    V3 t;
    VecScale(&startRay, focal, &context->viewDir);
    VecAddTo(&startRay, VecScale(&t, context->x0, &context->rightStep));
    VecAddTo(&startRay, VecScale(&t, context->y0, &context->downStep));
    VecScaleBy(&context->rightStep, dx);
    VecScaleBy(&context->downStep, dy);
    AddWindowStart(context, startRay);
    SetStepTables(context);
}

void SetupParallelCamera(RenderContext *context, V3 &startPosition)
{
    const double focal = context->focal;
    const double dx = context->dx, dy = context->dy;
    // One footprint for the frame: it does not grow with distance.
    context->footprint = focal != 0.0 ? std::max(dx, dy) / focal : 0.0;
    context->pixelFootprint = context->footprint;
    SetVisibleWindow(context);

    const double scale = focal != 0.0 ? 1.0 / focal : 0.0;
    VecScale(&context->rightStep, scale, &context->axisU);
    VecCross(&context->downStep, &context->viewDir, &context->rightStep);
    V3 t;
    VecScale(&startPosition, context->x0, &context->rightStep);
    VecAddTo(&startPosition, VecScale(&t, context->y0, &context->downStep));
    VecScaleBy(&context->rightStep, dx);
    VecScaleBy(&context->downStep, dy);
    AddWindowStart(context, startPosition);
    // A column moves the ray position along x only and a row along y only:
    // the loops, the edge searches and the supersampling grid step the
    // position by these vectors as they step a perspective ray.
    context->rightStep.y = context->rightStep.z = 0.0;
    context->downStep.x = context->downStep.z = 0.0;
    SetStepTables(context);
}

void BeginShadedFrame(RenderContext *context)
{
    context->eyeMedia = nullptr;
    BuildMediumList(context, context->eye, context->visible, &context->eyeMedia, 0);
    const MediumCell *eye = context->eyeMedia;
    if (eye && DenseMedium(eye->node)) {
        const uint8_t *c = eye->node->colour;
        SetCurrentBackground(context, PixelColour{{c[0], c[1], c[2], c[3]}});
        context->gradientOn = 0;
        context->background2On = 0;
        context->settings.flags &= ~static_cast<uint32_t>(RS_LOOP_WORK);
        context->background = nullptr;
        context->environment = nullptr;
    } else {
        const uint8_t *c = context->settings.backColour;
        SetCurrentBackground(context, PixelColour{{c[0], c[1], c[2], 255}});
    }
    SetShadeCallbacks(context);
    ResetPixelRecord(context);
    FillLineBackground(context, 0, context->geometry.width);
}

void RowBackground(RenderContext *context)
{
    const double position = (context->pixelY * context->gradientStep + context->gradientStart) * 1024.0;
    int a = position <= 0.0 ? 0 : position >= 1024.0 ? 1024 : static_cast<int>(position);
    PixelColour bg = CurrentBackground(context);
    const uint8_t *top = context->settings.backColour;
    const uint8_t *bottom = context->settings.gradientColour;
    for (int i = 0; i < 3; ++i)
        bg.c[i] = static_cast<uint8_t>((top[i] * (1024 - a) + bottom[i] * a) >> 10);
    SetCurrentBackground(context, bg);
    SetPixelRecordColour(context->pixel, bg);
}

void ResetPixelRecord(RenderContext *context)
{
    SetPixelRecordColour(context->pixel, CurrentBackground(context));
    context->pixel.depth = kRenOutNoDepth;
    context->pixel.extra1 = 0;
    context->pixel.extra2 = 0;
}

void FillLineBackground(RenderContext *context, int first, int end)
{
    RenOutPixel *row = RowBuffer(context);
    if (!row)
        return;
    first = std::max(first, 0);
    end = std::min(end, static_cast<int>(context->geometry.width));
    for (int c = first; c < end; ++c)
        row[c] = context->pixel;
}

int RenderShadedPerspective(RenderContext *context)
{
    if (RowBuffersMissing(context))
        return RENDER_NO_MEMORY;
    V3 rowRay;
    SetupPerspectiveCamera(context, rowRay);
    return RunShadedLoop(context, rowRay, &TracePixelPersp, &TracePixelJitteredPersp);
}

int RenderShadedParallel(RenderContext *context)
{
    if (RowBuffersMissing(context))
        return RENDER_NO_MEMORY;
    V3 rowStart;
    SetupParallelCamera(context, rowStart);
    return RunShadedLoop(context, rowStart, &TracePixelParallel, &TracePixelJitteredParallel);
}

int TraceShadedRows(RenderContext *context, const V3 &startRay)
{
    const int w = context->geometry.width, h = context->geometry.height;
    const int n = std::clamp<int>(context->settings.antiAlias, 0, kHalvingLevels);
    if (!context->row || !context->pixelSampler || (n > 0 && (!context->upperSamples || !context->edgeWeights)))
        return RENDER_NO_MEMORY;
    V3 rowRay = startRay;
    V3 ray = rowRay;

    const int firstColumn = context->visibleBounds[VIS_FIRST_COLUMN];
    const int lastColumn = context->visibleBounds[VIS_LAST_COLUMN];
    const int firstRow = context->visibleBounds[VIS_FIRST_ROW];
    const int lastRow = context->visibleBounds[VIS_LAST_ROW];
    const int threshold = context->aaThreshold;

    for (int y = 0; y < firstRow; ++y) {
        context->pixelY = y;
        if (int result = BackgroundRow(context))
            return result;
    }

    BandWalk band;
    if (!StartBands(context, band, firstRow))
        return RENDER_ABORTED;
    context->pixelY = firstRow;
    if (context->gradientOn)
        RowBackground(context);
    if (n > 0 && firstRow <= lastRow) {
        if (int result = SeedPass(context, ray))
            return result;
        ray = rowRay;
    }

    RenOutPixel *row = RowBuffer(context);
    for (int y = firstRow; y <= lastRow; ++y) {
        context->pixelY = y;
        if (context->gradientOn)
            RowBackground(context);
        if (!NextBandRow(context, band))
            return RENDER_ABORTED;
        ResetPixelRecord(context);
        FillLineBackground(context, 0, firstColumn);

        context->pixelX = firstColumn;
        SetGridCell(context, firstColumn);
        context->screenX = context->firstScreenX;
        PixelColour left{};
        int vertical = 0;
        if (n > 0) {
            context->pixelSampler(context, ray, left);
            const PixelColour up = UpperSample(context, firstColumn - 1);
            if (ColoursDiffer(left, up, threshold)) {
                const double sy = context->screenY;
                vertical = EdgeSearchYPersp(context, 1, ray, 0, left, up);
                context->screenY = sy;
            }
        }
        for (int c = firstColumn; c <= lastColumn; ++c) {
            if (RenderSetupAborted(context))
                return RENDER_ABORTED;
            StepToColumn(context, c, ray);
            context->sampleCount = 0;
            PixelColour p;
            context->pixelSampler(context, ray, p);
            if (n > 0) {
                const PixelColour raw = p;
                AntialiasPixelPersp(context, p, left, c, vertical, ray);
                SetUpperSample(context, c - 1, left);
                left = raw;
            }
            SetPixelRecordColour(context->pixel, p);
            row[c] = context->pixel;
        }
        if (n > 0)
            SetUpperSample(context, lastColumn, left);
        if (lastColumn < w - 1) {
            ResetPixelRecord(context);
            FillLineBackground(context, lastColumn + 1, w);
        }
        if (!SendPictureRow(context))
            return RENDER_REFUSED;
        RowProgress(context);
        VecAddTo(&rowRay, &context->downStep);
        context->screenY += context->dy;
        ray = rowRay;
    }

    ResetPixelRecord(context);
    for (int y = lastRow + 1; y < h; ++y) {
        context->pixelY = y;
        if (int result = BackgroundRow(context))
            return result;
    }
    return RENDER_DONE;
}
