// Diagnostic box, dialog units, the disk-full question, picture-file
// messages and the word on a cancelled picture.
#include "stand/host_services.h"

#include "core/host.h"
#include "platform/ui/ui.h"
#include "stand/main_window.h"
#include "stand/status_display.h"
#include "stand/stop_signals.h"

#include <cstdarg>
#include <cstdio>
#include <string>

namespace {

// The latest picture message of the picture being made.
std::string g_pictureMessage;

}  // namespace

void ErrorBoxPrintf(const char *format, ...)
{
    char text[200];
    va_list args;
    va_start(args, format);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // A null format is reported as an empty text, since vsnprintf must not be given one.
    if (format)
        std::vsnprintf(text, sizeof text, format, args);
    else
        text[0] = '\0';
#pragma GCC diagnostic pop
    va_end(args);
    VnWinErrPos("stand\\rmiwin", __LINE__);
    // The finished text is passed through "%s", so a percent sign in it is not read as a format a
    // second time.
    VnWinError("%s", text);
}

int DialogUnitsX(int value)
{
    // The low 16 bits are the horizontal base unit. Multiplying before dividing loses the fraction
    // only once: with a unit of 6, a value of 5 gives 30 / 4 = 7, where 5 / 4 * 6 would give 6.
    return value * static_cast<int>(WinDialogBaseUnits() & 0xFFFF) / 4;
}

int DialogUnitsY(int value)
{
    // The shift binds tighter than the mask, so this takes the high 16 bits.
    return value * static_cast<int>(WinDialogBaseUnits() >> 16 & 0xFFFF) / 8;
}

void GpHelp(const char *document, const char *topic, int number)
{
    VnWinErrPos("stand\\rmiwin", __LINE__);
    VnWinError("WSTUB: GpHelp %s %s %d\n", document ? document : "", topic ? topic : "", number);
}

int AskDiskFullRetry()
{
    static constexpr const char *kDiskFullText =
        "Not enough free space on disk !\nYou may create more free space\nby deleting any unnecessary files.";
    static constexpr const char *kDiskFullCaption = "Disk Full";
    return WinMessageBox(MainWindow(), kDiskFullText, kDiskFullCaption, WinBoxRetryCancel | WinBoxIconError) ==
           WinIdRetry;
}

void ShowPictureMessage(const char *text)
{
    // Kept for ShowPictureCancelled, which appends it to its own text.
    g_pictureMessage = text;
    if (MainWindow() != WinHandle::None)
        StatusLineSet(text);
    // The window goes with a program that a stop signal ends.
    if (MainWindow() == WinHandle::None || WinIsHeadless() || StopSignalSeen()) {
        // Flushed first, so that earlier output comes before the message when both streams go to
        // the same place.
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", text);
        std::fflush(stderr);
    }
}

void PictureMessagesBegin() { g_pictureMessage.clear(); }

void ShowPictureCancelled()
{
    std::string text = "Render cancelled";
    if (!g_pictureMessage.empty())
        text += ". " + g_pictureMessage;
    StatusLineSet(text.c_str());
}
