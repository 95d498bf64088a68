// The choice of the light slots for the shaded render modes.
#ifndef VORN_REN_TRACE_SHADE_CALLBACKS_H
#define VORN_REN_TRACE_SHADE_CALLBACKS_H

struct RenderContext;

int SetShadeCallbacks(RenderContext *context);

#endif
