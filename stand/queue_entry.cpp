// One queue entry from file to VNL text: ProjectFileKind reads the first 12
// bytes, the action picks the text, the main interpreter runs it. A failed
// entry's reason stays readable: the VNL error in the status line (headless
// also once more on standard error), a file that cannot be run in its box
// and the status line.
#include "stand/queue_entry.h"

#include "core/error.h"
#include "platform/ui/ui.h"
#include "stand/file_queue.h"
#include "stand/main_window.h"
#include "stand/queue_text.h"
#include "stand/render_picture.h"
#include "stand/scene_view.h"
#include "stand/status_display.h"
#include "vnl/string_literal.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr const char *kModule = "stand\\rmi";

// The chunk-selection mask with all 29 chunk bits, and a flags word with
// the stream-mode bit clear.
constexpr long kAllChunks = 536870911;

struct FileCloser {
    void operator()(FILE *f) const { std::fclose(f); }
};

// Reports a refused file and keeps the reason in the status line.
int Refuse(int line, int number, const char *path)
{
    SetErrorPos(kModule, line);
    ShowError(number, path);
    char text[256];
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    std::snprintf(text, sizeof text, CatalogueText(number), path);
#pragma GCC diagnostic pop
    StatusLineSet(text);
    return 0;
}

}  // namespace

int ProjectFileKind(const char *path)
{
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path, "rb"));
    if (!file)
        return Refuse(__LINE__, 2066, path);
    // A file that does not begin with "FORM" is VNL text at any length;
    // only an IFF file needs its whole 12-byte head.
    unsigned char head[12];
    const size_t got = std::fread(head, 1, sizeof head, file.get());
    if (got < 4 || std::memcmp(head, "FORM", 4) != 0)
        return FILE_VNL;
    if (got < sizeof head)
        return Refuse(__LINE__, 2064, path);
    if (std::memcmp(head + 8, "VORN", 4) == 0)
        return FILE_PROJECT;
    Refuse(__LINE__, 2024, path);
    return FILE_OTHER_IFF;
}

bool QueueEntryText(const char *path, int action, int kind, std::string *text)
{
    static const char *const kProject[] = {"FIL_LOAD RENDER", "FIL_LOAD 1.0 PLAY", "FIL_LOAD"};
    static const char *const kScript[] = {" LOAD\nRENDER", " LOAD 1.0 PLAY", " LOAD\n"};
    if (action < ACTION_RENDER || action > ACTION_LOAD)
        return false;
    std::string literal = VnlQuoteString(path);
    if (kind == FILE_PROJECT)
        *text = literal + " " + std::to_string(kAllChunks) + " " + std::to_string(kAllChunks) + " " + kProject[action];
    else
        *text = literal + kScript[action];
    return true;
}

int ProcessQueueEntry(const char *path, int action)
{
    ClearRenderAbort();
    int kind = ProjectFileKind(path);
    if (kind != FILE_VNL && kind != FILE_PROJECT)
        return 0;
    std::string text;
    if (!QueueEntryText(path, action, kind, &text)) {
        SetErrorPos(kModule, __LINE__);
        return ShowError(2060);
    }
    unsigned shown = StatusLineSerial();
    if (!RunQueueText(text.c_str())) {
        // Headless, the error that ended the entry goes to standard error
        // as well, where a failed run is looked into. A cancelled entry
        // has no error to repeat.
        if (StatusLineSerial() != shown && !MainState().cancel &&
            (WinIsHeadless() || MainWindow() == WinHandle::None)) {
            std::fflush(stdout);
            std::fprintf(stderr, "%s\n", StatusLineLastShown().c_str());
            std::fflush(stderr);
        }
        return 0;
    }
    // A loaded scene stays for the entries that follow; any other action
    // is done with it.
    if (action != ACTION_LOAD)
        SceneClear();
    return 1;
}
