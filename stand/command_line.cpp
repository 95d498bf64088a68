// The two command-line passes.
#include "stand/command_line.h"

#include "anim/gp_context.h"
#include "core/engine_globals.h"
#include "core/error.h"
#include "model/render_settings.h"
#include "model/view_window.h"
#include "stand/exit_engine.h"
#include "stand/file_queue.h"
#include "stand/render_picture.h"
#include "stand/stdin_mode.h"
#include "vnl/vnl.h"
#include "vnl/vnl_sizes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char *kModule = "stand\\rmi";

bool TakesValue(uint32_t code)
{
    for (char c : {'R', 'm', 'c', 'l', 'p', 'r', 'w'})
        if (code == OptionOf(c))
            return true;
    return false;
}

int ReportBadWord(const std::string &word)
{
    SetErrorPos(kModule, __LINE__);
    ShowError(2106, word.c_str());
    return 1;
}

// "%d,%d,%d,%d,%d" into the five sizes; refused when fewer than five are
// read or any is below what the interpreter needs for its own words.
bool ReadInterpreterSizes(const std::string &text)
{
    int v[5];
    if (std::sscanf(text.c_str(), "%d,%d,%d,%d,%d", &v[0], &v[1], &v[2], &v[3], &v[4]) != 5)
        return false;
    const uint32_t minimum[5] = {kVnlMinDataStack, kVnlMinReturnStack, kVnlMinControlFlow, kVnlMinDictionary,
                                 kVnlMinStrings};
    for (int i = 0; i < 5; ++i)
        if (v[i] < 0 || static_cast<uint32_t>(v[i]) < minimum[i])
            return false;
    g_vorn->dataStackCells = static_cast<uint32_t>(v[0]);
    g_vorn->returnStackCells = static_cast<uint32_t>(v[1]);
    g_vorn->controlFlowCells = static_cast<uint32_t>(v[2]);
    g_vorn->dictionaryCells = static_cast<uint32_t>(v[3]);
    g_vorn->stringSlots = static_cast<uint32_t>(v[4]);
    return true;
}

}  // namespace

uint32_t OptionCode(const std::string &word)
{
    if (word.empty() || word[0] != '-')
        return 0;
    return OptionOf(word.size() > 1 ? word[1] : '\0');
}

int CommandLineFirstPass(const CommandWords &words)
{
    int errors = 0;
    for (size_t i = 1; i < words.size(); ++i) {
        uint32_t code = OptionCode(words[i]);
        if (code == 0)
            continue;
        if (TakesValue(code) && i + 1 >= words.size()) {
            errors += ReportBadWord(words[i]);
            continue;
        }
        if (code == OptionOf('R')) {
            if (!ReadInterpreterSizes(words[i + 1]))
                ++errors;
            ++i;
        } else if (code == OptionOf('m')) {
            g_vorn->renderSettings->memoryBudget = std::atoi(words[i + 1].c_str());
            g_memoryBudgetGiven = 1;
            ++i;
        } else if (code == OptionOf('c') || code == OptionOf('i') || code == OptionOf('l') ||
                   code == OptionOf('p') || code == OptionOf('r') || code == OptionOf('w') ||
                   code == OptionOf('g')) {
            // Accepted; the following word is examined as a word of its own.
        } else {
            errors += ReportBadWord(words[i]);
        }
    }
    return errors;
}

void CommandLineSecondPass(const CommandWords &words)
{
    for (size_t i = 1; i < words.size(); ++i) {
        ClearRenderAbort();
        uint32_t code = OptionCode(words[i]);
        if (code == OptionOf('R') || code == OptionOf('m')) {
            ++i;
        } else if (code == OptionOf('w')) {
            std::snprintf(g_viewName, sizeof g_viewName, "%s", words[++i].c_str());
            // Pins the name: view windows of other names are passed over.
            g_vorn->flags |= GC_VIEW_NAME_PINNED;
        } else if (code == OptionOf('c')) {
            if (!VnlInterpret(g_vorn->gp->interpreter, words[++i].c_str()))
                ExitEngine(EXIT_BAD_START, 2194);
        } else if (code == OptionOf('i')) {
            InteractiveStdin();
        } else if (code == OptionOf('l')) {
            QueueFile(words[++i].c_str(), ACTION_LOAD);
        } else if (code == OptionOf('p')) {
            QueueFile(words[++i].c_str(), ACTION_PLAY);
        } else if (code == OptionOf('r')) {
            QueueFile(words[++i].c_str(), ACTION_RENDER);
        } else {
            // A file name (or "-g") is rendered.
            QueueFile(words[i].c_str(), ACTION_RENDER);
        }
    }
}
