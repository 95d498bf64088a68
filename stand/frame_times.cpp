// The per-frame processor times of RENDER and PLAY (VORN_FRAME_TIMES).
#include "stand/frame_times.h"

#include "platform/kernel/kernel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double s_evaluation;
double s_render;

bool TimesOn()
{
    // The static is set on the first call, so changing the variable later in the run has no
    // effect. Unset, empty and exactly "0" mean off; "00" means on.
    static const bool on = [] {
        const char *value = std::getenv("VORN_FRAME_TIMES");
        return value && value[0] && std::strcmp(value, "0") != 0;
    }();
    return on;
}

}  // namespace

FrameTimer::FrameTimer(FramePart part) : part_(part), start_(TimesOn() ? KernelCpuSeconds() : 0.0) {}

FrameTimer::~FrameTimer()
{
    if (!TimesOn())
        return;
    // Added rather than stored, so several timers of the same part within one frame sum up.
    double took = KernelCpuSeconds() - start_;
    (part_ == FramePart::Evaluation ? s_evaluation : s_render) += took;
}

void FrameTimesReset()
{
    s_evaluation = 0.0;
    s_render = 0.0;
}

void FrameTimesPrint(int frame)
{
    if (TimesOn()) {
        std::fprintf(stderr, "frame %d: evaluation %.6f s, render %.6f s\n", frame, s_evaluation, s_render);
        std::fflush(stderr);
    }
    FrameTimesReset();
}
