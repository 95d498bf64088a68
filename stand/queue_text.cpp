// The runner of queue texts. The main interpreter is not part of the
// program yet, so a text cannot run and the entry fails with message 2060.
#include "stand/queue_text.h"

#include "core/error.h"

namespace {

int InterpreterMissing(const char *)
{
    SetErrorPos("stand\\rmi", __LINE__);
    return ShowError(2060);
}

QueueTextRunner g_runner = InterpreterMissing;

}  // namespace

int RunQueueText(const char *text) { return g_runner(text); }

QueueTextRunner SetQueueTextRunner(QueueTextRunner runner)
{
    QueueTextRunner previous = g_runner;
    g_runner = runner ? runner : InterpreterMissing;
    return previous;
}
