// Placeholder definitions so that the tracer builds while this module is
// written; every one answers the failure or empty value.
#include "ren/trace/shade_callbacks.h"

int SetShadeCallbacks(RenderContext *) { return 0; }
