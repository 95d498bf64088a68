// The stop signals (see stop_signals.h). The handler only touches
// sig_atomic_t flags, the render abort flag, the temporaries' table and the
// private directory, whose removal is safe inside a handler; the orderly
// end after an aborted picture runs outside it.
#include "stand/stop_signals.h"

#include "core/host.h"
#include "platform/kernel/kernel.h"
#include "platform/kernel/replace_file.h"
#include "stand/exit_engine.h"

#include <csignal>

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

volatile std::sig_atomic_t g_seen = 0;
volatile std::sig_atomic_t g_inPicture = 0;

// Ends by the signal itself, so the parent sees which one it was; the
// exit handlers do not run then, so the private directory goes here.
void EndBySignal(int number)
{
    KernelRemovePrivateDirNow();
    std::signal(number, SIG_DFL);
    std::raise(number);
}

void OnStopSignal(int number)
{
    if (g_seen || !g_inPicture) {
        KernelTemporaryRemoveAll();
        EndBySignal(number);
        return;
    }
    g_seen = number;
    SetRenderAbort();
}

}  // namespace

void InstallStopSignals()
{
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    for (int number : kStopSignals)
        sigaddset(&action.sa_mask, number);
    // A signal ignored from the start (nohup, a background job) stays so.
    for (int number : kStopSignals) {
        struct sigaction old {};
        if (sigaction(number, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
            sigaction(number, &action, nullptr);
    }
}

void StopSignalsPictureBegin() { g_inPicture = 1; }
void StopSignalsPictureEnd() { g_inPicture = 0; }
int StopSignalSeen() { return g_seen; }

void EndOnStopSignal()
{
    const int number = g_seen;
    if (!number)
        return;
    ReleaseEngine();
    EndBySignal(number);
}
