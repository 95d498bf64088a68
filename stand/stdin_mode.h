// Standard-input mode (-i): each line of standard input runs as VNL text
// in the main interpreter; the line "BYE" ends the program.
#ifndef VORN_STAND_STDIN_MODE_H
#define VORN_STAND_STDIN_MODE_H

// Runs until a line fails or the input ends; returns 1 when a line failed,
// 0 at the end of input.
int InteractiveStdin();

#endif
