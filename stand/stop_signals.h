// SIGINT, SIGTERM and SIGHUP while the program runs: during a picture the
// first one sets the render abort that "Cancel" sets, so the picture ends
// as a user abort and the program then ends by that signal; a second one,
// or one outside a picture, ends the program at once, removing the
// temporary files of pictures being written. Either way the engine's
// private directory goes with the program.
#ifndef VORN_STAND_STOP_SIGNALS_H
#define VORN_STAND_STOP_SIGNALS_H

// Installs the handlers (once, at start-up).
void InstallStopSignals();
// Marks the time a picture is being made.
void StopSignalsPictureBegin();
void StopSignalsPictureEnd();
// The signal seen during a picture, 0 when none.
int StopSignalSeen();
// When a signal was seen: releases the engine and ends by that signal.
void EndOnStopSignal();

#endif
