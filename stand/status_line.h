// The status line of the main window: everything VNL prints goes here,
// each text replacing the one before. Without a window each text is one
// line of standard output.
#ifndef VORN_STAND_STATUS_LINE_H
#define VORN_STAND_STATUS_LINE_H

void SetStatusText(const char *text);
// Formats (at most 511 characters) and shows the text.
void StatusPrintf(const char *format, ...) __attribute__((format(printf, 1, 2)));

#endif
