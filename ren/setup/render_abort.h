// The render's door to the user: the shell's abort poll, which lets pending
// window messages run and reports "Cancel". The set-up reaches it through
// RenderSetupAborted, which answers 0 in a program without the shell's poll
// (the set-up then simply runs to its end).
#ifndef VORN_REN_SETUP_RENDER_ABORT_H
#define VORN_REN_SETUP_RENDER_ABORT_H

struct RenderContext;

// Defined by the shell; 1 when the user asked to stop.
int PollRenderAbort(RenderContext *context) __attribute__((weak));

inline int RenderSetupAborted(RenderContext *context)
{
    return PollRenderAbort ? PollRenderAbort(context) : 0;
}

#endif
