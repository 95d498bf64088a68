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

#include <cctype>
#include <cstdint>
#include <cstdio>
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

// One decimal integer as "%d" reads it (blanks, a sign, digits), with its
// range checked: false when no digit was found, `*inRange` false when the
// value is below `low` or above `high`.
bool ReadNumber(const char **p, int64_t low, int64_t high, int64_t *value, bool *inRange)
{
    const char *s = *p;
    while (std::isspace(static_cast<unsigned char>(*s)))
        ++s;
    bool negative = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;
    if (!std::isdigit(static_cast<unsigned char>(*s)))
        return false;
    // Digits past any range are read to their end and only remembered as too large.
    int64_t n = 0;
    bool huge = false;
    for (; std::isdigit(static_cast<unsigned char>(*s)); ++s) {
        if (n > (INT64_MAX - 9) / 10)
            huge = true;
        else
            n = n * 10 + (*s - '0');
    }
    *p = s;
    *value = negative ? -n : n;
    *inRange = !huge && *value >= low && *value <= high;
    return true;
}

int ReportOutOfRange(const std::string &option)
{
    SetErrorPos(kModule, __LINE__);
    ShowError(2280, option.c_str());
    return 1;
}

// "%d,%d,%d,%d,%d" into the five sizes. Fewer than five numbers is the
// usage error alone; a number below what the interpreter needs for its own
// words, or beyond what a size can be, is reported as out of range.
int ReadInterpreterSizes(const std::string &option, const std::string &text)
{
    const int64_t minimum[5] = {kVnlMinDataStack, kVnlMinReturnStack, kVnlMinControlFlow, kVnlMinDictionary,
                                kVnlMinStrings};
    uint32_t v[5];
    bool allInRange = true;
    const char *p = text.c_str();
    for (int i = 0; i < 5; ++i) {
        if (i > 0 && *p++ != ',')
            return 1;
        int64_t n = 0;
        bool inRange = false;
        if (!ReadNumber(&p, minimum[i], INT32_MAX, &n, &inRange))
            return 1;
        allInRange = allInRange && inRange;
        v[i] = inRange ? static_cast<uint32_t>(n) : 0;
    }
    if (!allInRange)
        return ReportOutOfRange(option);
    g_vorn->dataStackCells = v[0];
    g_vorn->returnStackCells = v[1];
    g_vorn->controlFlowCells = v[2];
    g_vorn->dictionaryCells = v[3];
    g_vorn->stringSlots = v[4];
    return 0;
}

// The budget in bytes as atoi reads it (a word without digits is 0: ask the
// system); a negative budget or one beyond 32 bits is out of range.
int ReadMemoryBudget(const std::string &option, const std::string &text)
{
    const char *p = text.c_str();
    int64_t n = 0;
    bool inRange = true;
    if (!ReadNumber(&p, 0, INT32_MAX, &n, &inRange))
        n = 0;
    if (!inRange)
        return ReportOutOfRange(option);
    g_vorn->renderSettings->memoryBudget = static_cast<int32_t>(n);
    g_memoryBudgetGiven = 1;
    return 0;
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
            errors += ReadInterpreterSizes(words[i], words[i + 1]);
            ++i;
        } else if (code == OptionOf('m')) {
            errors += ReadMemoryBudget(words[i], words[i + 1]);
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

int CommandLineSecondPass(const CommandWords &words)
{
    int failedInput = 0;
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
            VnlContext *vnl = g_vorn->gp->interpreter;
            if (!VnlInterpret(vnl, words[++i].c_str()) || !VnlEndOfText(vnl))
                ExitEngine(EXIT_BAD_START, 2194);
        } else if (code == OptionOf('i')) {
            failedInput += InteractiveStdin();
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
    return failedInput;
}
