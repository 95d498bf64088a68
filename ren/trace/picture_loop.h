// The shaded picture loop under perspective projection: camera steps, the
// visible window, background rows and the traced band rows. Every row goes
// to the head of the output chain once, in order 0 to height - 1.
#ifndef VORN_REN_TRACE_PICTURE_LOOP_H
#define VORN_REN_TRACE_PICTURE_LOOP_H

#include "core/vector.h"

struct RenderContext;

// 0 picture done, 1 aborted, 2 an output refused a row.
int RenderShadedPerspective(RenderContext *context);
void SetupPerspectiveCamera(RenderContext *context, V3 &startRay);
void BeginShadedFrame(RenderContext *context);
void RowBackground(RenderContext *context);
void ResetPixelRecord(RenderContext *context);
void FillLineBackground(RenderContext *context, int first, int end);
// The rows of the picture after the frame start, with the sampler in the
// context's slot; the start ray is the one SetupPerspectiveCamera gave.
// The same results as RenderShadedPerspective (3 when a row buffer or the
// sampler is missing).
int TraceShadedRows(RenderContext *context, const V3 &startRay);

#endif
