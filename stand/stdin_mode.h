// Standard-input mode (-i): each line of standard input runs as VNL text
// in the main interpreter; the line "BYE" ends the program.
#ifndef VORN_STAND_STDIN_MODE_H
#define VORN_STAND_STDIN_MODE_H

// Returns 0 when the mode stops (a failing line or the end of input).
int InteractiveStdin();

#endif
