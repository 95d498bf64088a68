// LOAD: runs a script file line by line in the context. Each line is run
// one nesting level deeper, so its tokens go before the rest of the
// enclosing text without taking any of it. Errors inside the file are
// shown with its path and line; an unwind ends this load (and the loading
// state of any load around it) and the text around LOAD goes on to stop at
// its next token.
#include "vnl/vnl_internal.h"

#include "platform/kernel/kernel.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

VnlLoadPoll g_poll = nullptr;

// The file named, or its base name along the "VnlPaths" directories.
FILE *OpenScript(const std::string &name, std::string *found)
{
    FILE *f = std::fopen(KernelMapPath(name).c_str(), "r");
    if (f)
        *found = name;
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

void VnlSetLoadPoll(VnlLoadPoll poll) { g_poll = poll; }

int VnlLoadFile(VnlContext *c)
{
    FILE *f = nullptr;
    char outerName[256];
    int outerLine = c->line;
    long outerSize = c->fileSize, outerPosition = c->filePosition;
    std::memcpy(outerName, c->fileName, sizeof outerName);
    int depth = c->callDepth;
    bool outermost = (c->runFlags & VNL_LOADING) == 0;
    try {
        if (c->callDepth >= kVnlMaxCallDepth) {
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
        c->fileSize = FileSize(f);
        c->filePosition = 0;
        ++c->callDepth;
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, f)) {
            size_t length = std::strlen(buffer);
            while (length > 0 && (buffer[length - 1] == '\n' || buffer[length - 1] == '\r'))
                buffer[--length] = '\0';
            ++c->line;
            ++c->nestingLevel;
            VnlRunText(c, buffer);
            --c->nestingLevel;
            if (c->errorFlag || c->abortFlag)
                break;  // only without a running VnlInterpret to unwind to
            if (c->state == 0) {
                c->filePosition = std::ftell(f);
                if (g_poll && g_poll(c, c->filePosition, c->fileSize)) {
                    c->abortFlag = 1;
                    VnlQuit(c);
                    break;
                }
            }
        }
        --c->callDepth;
        std::fclose(f);
        f = nullptr;
        if (outermost)
            c->runFlags &= ~VNL_LOADING;
        std::memcpy(c->fileName, outerName, sizeof outerName);
        c->line = outerLine;
        c->fileSize = outerSize;
        c->filePosition = outerPosition;
        return (c->errorFlag || c->abortFlag) ? 0 : 1;
    } catch (const VnlUnwind &) {
        if (f)
            std::fclose(f);
        c->callDepth = depth;
        c->dataDepth = std::min(c->dataDepth, c->baseData);
        c->returnDepth = c->baseReturn;
        c->controlDepth = c->baseControl;
        c->frameTop = c->frameBase = c->baseFrame;
        c->nestingLevel = 0;
        c->fileName[0] = '\0';
        c->line = 0;
        c->runFlags &= ~VNL_LOADING;
        return 0;
    }
}
