// Runs the engine program as a user would and collects what it printed.
#ifndef VORN_TESTS_SUPPORT_RUN_PROGRAM_H
#define VORN_TESTS_SUPPORT_RUN_PROGRAM_H

#include <memory>
#include <string>
#include <vector>

#include <sys/types.h>

struct ProgramRun {
    int status = -1;  // exit status, or -1 when it did not exit normally
    int signal = 0;   // the signal that ended it, 0 when it exited
    std::string out;
    std::string err;
};

// Runs the program with the words (without the program name) in `dir`
// (empty: the current directory), feeding `input` to standard input.
// The run is headless.
ProgramRun RunProgram(const std::vector<std::string> &words, const std::string &input = "",
                      const std::string &dir = "");
// The same with another copy of the program.
ProgramRun RunProgramAt(const std::string &program, const std::vector<std::string> &words,
                        const std::string &input = "", const std::string &dir = "");

class TempDir;
// A run of the program going on in the background.
class ProgramStart {
public:
    ProgramStart(const std::string &program, const std::vector<std::string> &words, const std::string &input,
                 const std::string &dir);
    ~ProgramStart();
    ProgramStart(const ProgramStart &) = delete;
    ProgramStart &operator=(const ProgramStart &) = delete;
    pid_t pid() const { return pid_; }
    // Waits for the end of the run and collects what it printed.
    ProgramRun Finish();

private:
    std::unique_ptr<TempDir> io_;
    pid_t pid_ = -1;
};

// A fresh private directory under the system temporary directory, removed
// with its contents when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    void write(const std::string &name, const std::string &content) const;

private:
    std::string path_;
};

std::string ReadFileText(const std::string &path);
// The temporary files a writer made beside the picture `path` (its name
// and a dot and six characters), sorted.
std::vector<std::string> TemporariesBeside(const std::string &path);

// The environment of a program a test starts: this one's without
// VORN_HEADLESS, DISPLAY and VORN_FRAME_TIMES, with `setting` first.
std::vector<std::string> ProgramEnvironment(const std::string &setting);
// The texts as posix_spawn takes them, ending with null.
std::vector<char *> SpawnPointers(std::vector<std::string> &texts);
// Standard output of a shell command line (paths of our own temporary
// directories only); *status gets its wait status when asked for.
std::string CommandOutput(const std::string &command, int *status = nullptr);
// The pixels (red, green, blue bytes) of a binary PPM of maximum value 255
// as netpbm and ImageMagick write it; empty when the text is not one.
std::string PpmPixels(const std::string &ppm, int *width, int *height);

#endif
