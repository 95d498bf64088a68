// The external-program runner of SYSTEM.
#include "stand/run_process.h"

#include "platform/ui/ui.h"
#include "stand/host_services.h"

#include <cerrno>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>

// Splits a command line into words, starts the program named by the first and, when asked to wait,
// polls for its end. Between polls it dispatches window messages. The child gets this process's
// environment through environ.
extern char **environ;

std::vector<std::string> SplitProgramWords(const char *commandLine)
{
    std::vector<std::string> words;
    const char *p = commandLine ? commandLine : "";
    for (;;) {
        while (*p == ' ' || *p == '\t')
            ++p;
        if (!*p)
            break;
        std::string word;
        bool quoted = false;
        // A quote toggles the state in mid-word too: a"b c"d becomes the one word ab cd. An
        // unclosed quote runs to the end of the text.
        for (; *p && (quoted || (*p != ' ' && *p != '\t')); ++p) {
            if (*p == '"')
                quoted = !quoted;
            else
                word += *p;
        }
        words.push_back(std::move(word));
    }
    return words;
}

int RunProcessWait(void *, const char *commandLine, int wait)
{
    std::vector<std::string> words = SplitProgramWords(commandLine);
    if (words.empty())
        return 0;
    // The pointers lead into the strings of words, which must stay unchanged until the spawn call.
    std::vector<char *> argv;
    for (std::string &w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return 0;
    ErrorBoxPrintf("hProcess %x", static_cast<unsigned>(pid));
    if (!wait)
        return 0;
    int status = 0;
    for (;;) {
        // WNOHANG yields 0 while the child runs; the loop then handles one message or sleeps 10
        // ms.
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid)
            break;
        if (done < 0) {
            ErrorBoxPrintf("error %d", errno);
            return 0;
        }
        WinMsg msg;
        if (WinPeekMessage(&msg)) {
            WinDispatchMessage(msg);
        } else {
            const timespec pause = {0, 10 * 1000 * 1000};
            nanosleep(&pause, nullptr);
        }
    }
    ErrorBoxPrintf("status %d", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    ErrorBoxPrintf("Process terminated");
    return 1;
}
