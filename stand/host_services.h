// Small services the shell offers the interpreter and the tool windows: a
// diagnostic box through the core library and dialog-unit conversion; and
// the shell's own word on a cancelled picture.
#ifndef VORN_STAND_HOST_SERVICES_H
#define VORN_STAND_HOST_SERVICES_H

#include "platform/vorn/vorn.h"

// Formats a text of at most 199 characters and reports it with
// VnWinErrPos and VnWinError.
void ErrorBoxPrintf(const char *format, ...) VN_PRINTF(1, 2);
// Dialog units to pixels: x and widths with the horizontal base unit
// (value * unit / 4), y and heights with the vertical one (value * unit / 8).
int DialogUnitsX(int value);
int DialogUnitsY(int value);
// The animation system's help request: there is no help viewer, so it only
// reports its arguments.
void GpHelp(const char *document, const char *topic, int number);

// The picture messages of one picture: forgotten when it starts. After
// "Cancel" the status line says the picture was cancelled, followed by its
// last message (where the incomplete picture was kept).
void PictureMessagesBegin();
void ShowPictureCancelled();

#endif
