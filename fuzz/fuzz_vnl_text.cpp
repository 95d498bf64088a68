// Fuzz target of the VNL interpreter: every input is run as one text in a
// fresh interpreter over an emptied scene. Texts that name a word reaching
// raw memory, other programs or files are passed over, so that the target
// neither writes where a script may write on purpose nor touches the
// machine it runs on. Crashes, hangs, leaks and out-of-bounds accesses are
// the faults it looks for.
#include "fuzz/engine_fuzz.h"

#include "core/lookup_tables.h"
#include "vnl/vnl.h"

#include <sys/time.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Words a script uses to reach memory by address, run other programs or
// texts as code, or read, write and remove files; and the render words,
// which write pictures.
const char *const kPassedOver[] = {
    "FETCH", "STORE", "MEM_FREE", "EXECUTE", "SYSTEM", "INTERP", "FOPEN", "FCLOSE", "FWRITE", "FREAD", "FPUTS",
    "FGETS", "REMOVE", "FSEEK", "FTELL", "FEOF", "SCANDIR", "LOAD", "RENDER", "PLAY", "UI_", "ERR_INSTALL",
};

using engine_fuzz::g_context;

void StartEngine()
{
    engine_fuzz::StartEngine();
    // NOISE reads the tables start-up makes.
    InitLookupTables();
    // The status line goes to standard output: kept off it.
    if (!std::freopen("/dev/null", "w", stdout))
        std::perror("fuzz");
    // get() reads standard input: it reads nothing here.
    if (!std::freopen("/dev/null", "r", stdin))
        std::perror("fuzz");
}

// A loop that never ends is a program, not a fault: after a second the run
// is stopped as an error stops it (the inner interpreter looks at the flag
// before every word).
VnlContext *volatile g_running = nullptr;

void StopRun(int)
{
    if (VnlContext *c = g_running)
        c->errorFlag = 1;
}

void Watch(VnlContext *c)
{
    g_running = c;
    itimerval t{};
    t.it_value.tv_sec = c ? 1 : 0;
    setitimer(ITIMER_REAL, &t, nullptr);
}

void EmptyEngine()
{
    engine_fuzz::EmptyScene();
    g_context.currentPath[0] = 0;
    GpSetDefaults();
}

}  // namespace

// Big allocations that fail cleanly are no fault: the limit on one block
// is raised above what the interpreter can ask for.
extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static std::string limit = "-malloc_limit_mb=1048576";
    static char **args = nullptr;
    args = new char *[*argc + 2];
    for (int i = 0; i < *argc; ++i)
        args[i] = (*argv)[i];
    args[*argc] = limit.data();
    args[*argc + 1] = nullptr;
    ++*argc;
    *argv = args;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static bool started = false;
    if (!started) {
        StartEngine();
        std::signal(SIGALRM, StopRun);
        started = true;
    }
    const std::string text(reinterpret_cast<const char *>(data), size);
    for (const char *word : kPassedOver)
        if (text.find(word) != std::string::npos)
            return 0;
    VnlContext *c = VnlCreate(2000, 400, 100, 6000, 20);
    if (!c)
        return 0;
    GpContext *gp = g_context.gp;
    gp->interpreter = c;
    Watch(c);
    VnlInterpret(c, text.c_str());
    VnlEndOfText(c);
    Watch(nullptr);
    gp->interpreter = nullptr;
    VnlFree(c);
    VnlFreeBlocks();
    VnlFreeQueries();
    EmptyEngine();
    return 0;
}
