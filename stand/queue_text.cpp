// The runner of queue texts: the main interpreter, which reports its own
// errors in the status line.
#include "stand/queue_text.h"

#include "anim/gp_context.h"
#include "core/engine_globals.h"
#include "core/error.h"
#include "vnl/vnl.h"

namespace {

int RunInMainInterpreter(const char *text)
{
    if (!g_vorn || !g_vorn->gp || !g_vorn->gp->interpreter) {
        SetErrorPos("stand\\rmi", __LINE__);
        return ShowError(2060);
    }
    return VnlInterpret(g_vorn->gp->interpreter, text);
}

QueueTextRunner g_runner = RunInMainInterpreter;

}  // namespace

int RunQueueText(const char *text) { return g_runner(text); }

QueueTextRunner SetQueueTextRunner(QueueTextRunner runner)
{
    QueueTextRunner previous = g_runner;
    g_runner = runner ? runner : RunInMainInterpreter;
    return previous;
}
