// Placeholder definitions so that the tracer builds while this module is
// written; every one answers the failure or empty value.
#include "ren/trace/pixel_sampler.h"

void TracePixelPersp(RenderContext *, const V3 &, PixelColour &out) { out = {}; }
void TracePixelJitteredPersp(RenderContext *, const V3 &, PixelColour &out) { out = {}; }
void TraceSamplePersp(RenderContext *, ColourSum &) {}
void BackgroundSample(RenderContext *, PixelColour &out) { out = {}; }
void ClampPixelColor(RenderContext *, ColourSum &) {}
