// The render's door to the user: the shell's abort poll, which lets pending
// window messages run while a picture shows its progress and reports
// "Cancel" (a context without progress display only reads the flag).
#ifndef VORN_REN_RENDER_ABORT_H
#define VORN_REN_RENDER_ABORT_H

#include "core/host.h"
#include "ren/render_context.h"

inline int RenderSetupAborted(RenderContext *context) { return PollRenderAbort(context->progress); }

#endif
