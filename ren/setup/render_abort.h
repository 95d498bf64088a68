// The render's door to the user: the shell's abort poll, which lets pending
// window messages run while a picture shows its progress and reports
// "Cancel". The set-up reaches it through RenderSetupAborted, which answers
// 0 in a program built without the shell (the set-up then runs to its end).
#ifndef VORN_REN_SETUP_RENDER_ABORT_H
#define VORN_REN_SETUP_RENDER_ABORT_H

#include "ren/setup/render_context.h"

struct ProgressRecord;

// Defined by the shell; 1 when the user asked to stop.
int PollRenderAbort(ProgressRecord *progress) __attribute__((weak));

inline int RenderSetupAborted(RenderContext *context)
{
    return PollRenderAbort ? PollRenderAbort(context->progress) : 0;
}

#endif
