// Placeholder definitions so that the tracer builds while this module is
// written; every one answers the failure or empty value.
#include "ren/trace/picture_loop.h"

int RenderShadedPerspective(RenderContext *) { return 1; }
void SetupPerspectiveCamera(RenderContext *, V3 &startRay) { startRay = {}; }
void BeginShadedFrame(RenderContext *) {}
void RowBackground(RenderContext *) {}
void ResetPixelRecord(RenderContext *) {}
void FillLineBackground(RenderContext *, int, int) {}
