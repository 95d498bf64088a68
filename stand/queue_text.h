// Where the VNL text of a queue entry runs: the main interpreter.
#ifndef VORN_STAND_QUEUE_TEXT_H
#define VORN_STAND_QUEUE_TEXT_H

// Runs the text; 1 on success, 0 when it failed (the error is reported).
int RunQueueText(const char *text);

// Tests put their own runner in place of the interpreter; null restores it.
// Returns the runner that was in place.
using QueueTextRunner = int (*)(const char *text);
QueueTextRunner SetQueueTextRunner(QueueTextRunner runner);

#endif
