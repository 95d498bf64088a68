// LOAD: runs a script file line by line, lines of any length, in the
// context. Each line is run one nesting level deeper, so its tokens go
// before the rest of the enclosing text without taking any of it. Errors
// inside the file are shown with its path and line, a definition left open
// at its end among them; an unwind ends this load (and the loading
// state of any load around it) and the text around LOAD goes on to stop at
// its next token. The outermost load shows its progress in the main window
// and pumps its messages after each line, so "Cancel" can stop it.
#include "vnl/vnl_internal.h"

#include "core/file_search.h"
#include "core/read_line.h"
#include "stand/progress.h"

#include "platform/kernel/kernel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The path as the progress text: the text is a format with the percent as
// its argument, so a '%' of the path is doubled.
std::string ProgressText(const std::string &path)
{
    std::string text;
    for (char ch : path) {
        if (ch == '%')
            text += '%';
        text += ch;
    }
    return text;
}

int Percent(long position, long size)
{
    if (size <= 0 || position >= size)
        return 100;
    return static_cast<int>(position * 100 / size);
}

// The default poll: the bar at the position reached, then the pump.
int WindowProgressPoll(VnlContext *c, long position, long size)
{
    if (!c->progress)
        return 0;
    ProgressUpdate(c->host, c->progress, nullptr, Percent(position, size));
    return PumpMessagesAbort(c->host, c->progress);
}

VnlLoadPoll g_poll = WindowProgressPoll;

void EndProgress(VnlContext *c)
{
    if (c->progress) {
        ProgressEnd(c->host, c->progress);
        c->progress = nullptr;
    }
}

// The file named, or its base name along the "VnlPaths" directories and
// their subdirectories.
FILE *OpenScript(const std::string &name, std::string *found)
{
    std::string list = KernelProfileString("Paths", "VnlPaths", ".\\vnl;.\\macros;");
    if (list.size() > 255)
        list.resize(255);
    PathSearch search;
    FILE *f = OpenOnSearchPath(list.c_str(), name.c_str(), "r", &search);
    if (f)
        *found = search.path;
    return f;
}

long FileSize(FILE *f)
{
    long at = std::ftell(f);
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fseek(f, at, SEEK_SET);
    return size;
}

}  // namespace

void VnlSetLoadPoll(VnlLoadPoll poll) { g_poll = poll ? poll : WindowProgressPoll; }

int VnlLoadFile(VnlContext *c)
{
    FILE *f = nullptr;
    char outerName[256];
    int outerLine = c->line;
    long outerSize = c->fileSize, outerPosition = c->filePosition;
    std::memcpy(outerName, c->fileName, sizeof outerName);
    int depth = c->callDepth, texts = c->textDepth;
    bool outermost = (c->runFlags & VNL_LOADING) == 0;
    // This load's progress text, and the outer load's to show again after it.
    std::string progressText;
    const char *outerText = c->progress ? c->progress->text : nullptr;
    try {
        if (c->textDepth >= kVnlMaxTextDepth) {
            VnlError(c, 2124);
            return 0;
        }
        const char *text = VnlTextAt(c, VnlPopInt(c));
        if (!text)
            return 0;
        std::string name = text, found;
        f = OpenScript(name, &found);
        if (!f) {
            VnlError(c, 2110, name.c_str());
            return 0;
        }
        std::snprintf(c->fileName, sizeof c->fileName, "%s", found.c_str());
        c->line = 0;
        c->runFlags |= VNL_LOADING;
        progressText = ProgressText(found);
        if (outermost)
            c->progress = ProgressBegin(c->host, progressText.c_str());
        c->fileSize = FileSize(f);
        c->filePosition = 0;
        if (c->progress)
            ProgressUpdate(c->host, c->progress, progressText.c_str(), 0);
        ++c->textDepth;
        std::string line;
        while (ReadTextLine(f, &line)) {
            ++c->line;
            ++c->nestingLevel;
            VnlRunText(c, line.c_str());
            --c->nestingLevel;
            if (c->errorFlag || c->abortFlag)
                break;  // only without a running VnlInterpret to unwind to
            if (c->state == 0) {
                c->filePosition = std::ftell(f);
                if (g_poll(c, c->filePosition, c->fileSize)) {
                    c->abortFlag = 1;
                    VnlQuit(c);
                    break;
                }
            }
        }
        // A definition the file opened and never ended is an error of its last line.
        if (c->state != 0 && !c->errorFlag && !c->abortFlag)
            VnlError(c, 2112);
        --c->textDepth;
        std::fclose(f);
        f = nullptr;
        if (outermost) {
            c->runFlags &= ~VNL_LOADING;
            EndProgress(c);
        }
        std::memcpy(c->fileName, outerName, sizeof outerName);
        c->line = outerLine;
        c->fileSize = outerSize;
        c->filePosition = outerPosition;
        if (c->progress && outerText)
            ProgressUpdate(c->host, c->progress, outerText, Percent(outerPosition, outerSize));
        return (c->errorFlag || c->abortFlag) ? 0 : 1;
    } catch (const VnlUnwind &) {
        if (f)
            std::fclose(f);
        c->callDepth = depth;
        c->textDepth = texts;
        c->dataDepth = std::min(c->dataDepth, c->baseData);
        c->returnDepth = c->baseReturn;
        c->controlDepth = c->baseControl;
        c->frameTop = c->frameBase = c->baseFrame;
        c->nestingLevel = 0;
        c->fileName[0] = '\0';
        c->line = 0;
        c->runFlags &= ~VNL_LOADING;
        EndProgress(c);
        return 0;
    }
}
