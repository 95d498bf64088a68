/*
 * Starts programs with posix_spawn and collects their results through files. ProgramStart puts the
 * input into a private TempDir and ties the child's three standard streams to files there; Finish
 * waits for the child and reads its output back. RunProgram and RunProgramAt do both steps at
 * once, while a test that holds a ProgramStart can act on its pid during the run. The remaining
 * functions prepare the child's environment, read files and command output, and take PPM text
 * apart.
 */
#include "tests/support/run_program.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

TempDir::TempDir()
{
    // mkdtemp replaces the six X characters in place, so this string holds the real directory name
    // afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "vorn-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

TempDir::~TempDir()
{
    // With an error code remove_all reports a failed removal there instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

void TempDir::write(const std::string &name, const std::string &content) const
{
    std::ofstream f(file(name), std::ios::binary);
    f << content;
}

std::string ReadFileText(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<std::string> TemporariesBeside(const std::string &path)
{
    const std::filesystem::path picture(path);
    const std::string prefix = picture.filename().string() + ".";
    std::vector<std::string> found;
    std::error_code ec;
    const std::filesystem::path folder = picture.has_parent_path() ? picture.parent_path() : ".";
    // A folder that cannot be opened yields an empty range through ec, so the result is an empty
    // list.
    for (const auto &entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // For out.tga, the name out.tga.Ab12Cd matches, while out.tga.bak is too short.
        if (name.size() == prefix.size() + 6 && name.rfind(prefix, 0) == 0)
            found.push_back(entry.path().string());
    }
    std::sort(found.begin(), found.end());
    return found;
}

std::vector<std::string> ProgramEnvironment(const std::string &setting)
{
    // The inherited copies of these variables are dropped so that none competes with the setting.
    // The = in each prefix keeps variables whose names merely begin the same way.
    std::vector<std::string> texts{setting};
    for (char **e = environ; *e; ++e)
        if (std::string(*e).rfind("VORN_HEADLESS=", 0) != 0 && std::string(*e).rfind("DISPLAY=", 0) != 0 &&
            std::string(*e).rfind("VORN_FRAME_TIMES=", 0) != 0)
            texts.emplace_back(*e);
    return texts;
}

// The pointers lead into the strings of texts, which must stay alive and unchanged until the spawn
// is done.
std::vector<char *> SpawnPointers(std::vector<std::string> &texts)
{
    std::vector<char *> pointers;
    for (auto &t : texts)
        pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
}

ProgramRun RunProgram(const std::vector<std::string> &words, const std::string &input, const std::string &dir)
{
    return RunProgramAt(VORN_PROGRAM, words, input, dir);
}

ProgramRun RunProgramAt(const std::string &program, const std::vector<std::string> &words, const std::string &input,
                        const std::string &dir)
{
    // The temporary lives until the end of this statement; its destructor then finds pid_ at -1
    // and does not wait again.
    return ProgramStart(program, words, input, dir).Finish();
}

ProgramStart::ProgramStart(const std::string &program, const std::vector<std::string> &words,
                           const std::string &input, const std::string &dir)
    : io_(std::make_unique<TempDir>())
{
    TempDir &io = *io_;
    io.write("stdin", input);
    std::string outPath = io.file("stdout"), errPath = io.file("stderr"), inPath = io.file("stdin");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    // Output goes to a file, so a child that prints a lot cannot block on a full pipe before
    // Finish reads it.
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!dir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());

    std::vector<std::string> argvText{program};
    argvText.insert(argvText.end(), words.begin(), words.end());
    std::vector<std::string> envText = ProgramEnvironment("VORN_HEADLESS=1");
    std::vector<char *> argv = SpawnPointers(argvText), envp = SpawnPointers(envText);

    // The stop signals reach the run as they reach a program started from
    // a terminal, also when this test runs as a background job.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t stops;
    sigemptyset(&stops);
    for (const int number : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&stops, number);
    posix_spawnattr_setsigdefault(&attributes, &stops);
    // Without this flag the signal set is ignored, and a signal that this process ignores would
    // stay ignored in the child.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    int rc = posix_spawn(&pid_, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number directly. A throw here skips the destructor of
    // ProgramStart, but io_ is already built and still removes its directory.
    if (rc != 0)
        throw std::runtime_error("cannot start " + program);
}

// An unfinished run is waited for, not killed, so the child must be able to end by itself.
ProgramStart::~ProgramStart()
{
    if (pid_ > 0)
        Finish();
}

// Call this once per run: it clears pid_, and waitpid with -1 would wait for any child of the
// test.
ProgramRun ProgramStart::Finish()
{
    ProgramRun run;
    int wstatus = 0;
    waitpid(pid_, &wstatus, 0);
    pid_ = -1;
    // An exit with 3 gives status 3 and signal 0; an end by SIGTERM gives status -1 and signal 15.
    run.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    run.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
    run.out = ReadFileText(io_->file("stdout"));
    run.err = ReadFileText(io_->file("stderr"));
    return run;
}

std::string CommandOutput(const std::string &command, int *status)
{
    std::string out;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    const int rc = pclose(pipe);
    // This is the raw wait status, to be taken apart with WIFEXITED and WEXITSTATUS. It stays
    // unset when popen fails.
    if (status)
        *status = rc;
    return out;
}

std::string PpmPixels(const std::string &ppm, int *width, int *height)
{
    std::istringstream in(ppm);
    std::string magic;
    int maxValue = 0;
    in >> magic >> *width >> *height >> maxValue;
    if (!in || magic != "P6" || maxValue != 255 || *width <= 0 || *height <= 0)
        return {};
    const size_t start = static_cast<size_t>(in.tellg()) + 1;
    const size_t bytes = 3 * static_cast<size_t>(*width) * static_cast<size_t>(*height);
    if (ppm.size() < start + bytes)
        return {};
    // Cuts off anything after the last pixel: a 4 x 2 picture gives exactly 24 bytes.
    return ppm.substr(start, bytes);
}
