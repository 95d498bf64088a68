// The status line of the main window. Every text replaces the previous one;
// without a display (headless or no window) each shown text is also one
// line on standard output.
#ifndef VORN_STAND_STATUS_DISPLAY_H
#define VORN_STAND_STATUS_DISPLAY_H

#include <string>

// Shows a text the user is meant to read (VNL output and errors).
void StatusLineShow(const char *text);
// Sets the line without the standard-output copy: clearing, progress texts.
void StatusLineSet(const char *text);
// The text the line holds now; the last text shown with StatusLineShow, and
// a count that grows with every one.
const std::string &StatusLineText();
const std::string &StatusLineLastShown();
unsigned StatusLineSerial();

#endif
