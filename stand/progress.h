// The progress display: the progress record of one long operation (a
// picture, loading a script, loading pictures), the bar and the times of the
// main window, and the message pump that long operations call to keep the
// window alive and to learn whether "Cancel" was pressed. The host argument
// of the calls is the caller's window host; the display is the main
// window's whatever it is.
#ifndef VORN_STAND_PROGRESS_H
#define VORN_STAND_PROGRESS_H

#include "core/host.h"

#include <cstdint>
#include <ctime>

// ProgressBegin, ProgressUpdate and ProgressEnd: core/host.h.
// Dispatches every pending message, then takes the copy's abort flag into
// the record and returns it (1: "Cancel" was pressed).
int PumpMessagesAbort(void *host, ProgressRecord *record);
// Notes now as the start of the time display.
void StartTimer();
// While PLAY or RENDER runs: the first frame and the frame count (0 ends
// the span); the percent then runs over the whole span, with the current
// frame read from `currentFrame`.
void SetPlaySpan(int firstFrame, int frameCount, const int *currentFrame);

// The percent over a PLAY span of `count` frames from `first`, at frame
// `current` and `percent` of that frame's picture.
int SpanPercent(int percent, int current, int first, int count);
// "%3d:%02d:%02d" with the hours capped at 999.
void FormatDuration(long seconds, char out[16]);

// The window's side.
void ProgressResetState();   // window created: no copy, no start time
void ProgressCancel();       // "Cancel": the copy's abort flag
void DrawProgressCopy();     // repaint from the copy
// Tests: the clock of the time display (null: the system clock).
void SetProgressClock(time_t (*clock)());

#endif
