// Placeholder definitions so that the tracer builds while this module is
// written; every one answers the failure or empty value.
#include "ren/trace/antialias.h"

void AntialiasPixelPersp(RenderContext *, PixelColour &, const PixelColour &, int, int &, const V3 &) {}
int EdgeSearchXPersp(RenderContext *, int, const V3 &, int, const PixelColour &, const PixelColour &) { return 0; }
int EdgeSearchYPersp(RenderContext *, int, const V3 &, int, const PixelColour &, const PixelColour &) { return 0; }
void SupersamplePixelPersp(RenderContext *, PixelColour &, const V3 &, PixelColour &out) { out = {}; }
