// The end of the program when the connection to the display is lost.
#ifndef VORN_STAND_LOST_DISPLAY_H
#define VORN_STAND_LOST_DISPLAY_H

// Removes the temporary of the picture being made, reports the loss on
// standard error and exits with EXIT_DISPLAY_LOST; never returns.
[[noreturn]] void EndOnLostDisplay();

#endif
