// The shaded picture loop under perspective and parallel projection:
// camera steps, the visible window, background rows and the traced band
// rows. Every row goes
// to the head of the output chain once, in order 0 to height - 1.
#ifndef VORN_REN_TRACE_PICTURE_LOOP_H
#define VORN_REN_TRACE_PICTURE_LOOP_H

#include "core/vector.h"
#include "ren/render_context.h"

struct RenderContext;

// 0 picture done, 1 aborted, 2 an output refused a row.
int RenderShadedPerspective(RenderContext *context);
int RenderShadedParallel(RenderContext *context);
void SetupPerspectiveCamera(RenderContext *context, V3 &startRay);
// Parallel rays along +z: the start is the ray position of the window's
// first pixel; the right step moves along x only, the down step along y
// only. Sets the frame's footprint.
void SetupParallelCamera(RenderContext *context, V3 &startPosition);
void BeginShadedFrame(RenderContext *context);
void RowBackground(RenderContext *context);
void ResetPixelRecord(RenderContext *context);
void FillLineBackground(RenderContext *context, int first, int end);
// The rows of the picture after the frame start, with the sampler in the
// context's slot; the start is the ray (or ray position) the camera
// set-up gave, stepped by the context's right and down steps.
// The same results as RenderShadedPerspective (3 when a row buffer or the
// sampler is missing).
int TraceShadedRows(RenderContext *context, const V3 &startRay);

// The pieces the grey preview and the outline loop share with the shaded
// loop. The grid cell of a column: its mask byte and bit in the band.
inline void SetGridCell(RenderContext *context, int column)
{
    const int g = column >> context->shiftX;
    context->gridColumn = static_cast<int16_t>(g);
    context->cellByte = context->bandByteOffset + (g >> 3);
    context->cellBit = static_cast<uint8_t>(1u << (g & 7));
}
// Hands the row buffer to the head of the output chain as row pixelY;
// false when the row was refused.
bool SendPictureRow(RenderContext *context);
// The progress display after row pixelY, when the context has one.
void RowProgress(RenderContext *context);
// The coverage bands of the window rows: StartBands before the first
// window row, NextBandRow at the start of every window row (the first
// included); false when a band cannot be made (the loop ends as aborted).
struct BandWalk {
    int origin;    // grid row of the band's first row
    int rowsLeft;  // picture rows left in the current grid row; -1 before the first
};
bool StartBands(RenderContext *context, BandWalk &band, int firstRow);
bool NextBandRow(RenderContext *context, BandWalk &band);

#endif
