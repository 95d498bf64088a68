// Picture files as a user meets them when a render goes wrong: a picture
// "old.tga" already on disk stays byte for byte whole through a render that
// fails after its file was opened, a write cut short by the file-size
// limit, a SIGTERM in the middle of the picture and a second render
// writing the same name at the same time; only a good render replaces it.
// What a failed picture leaves is the one temporary file its message
// names. Pictures that cannot be written say which file and why.
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A red ball under a lamp, written as the Targa picture `name` at the size
// and anti-aliasing (format 2, render mode 2); `extra` goes before RENDER.
std::string Scene(const std::string &name, int width, int height, int antiAlias, const std::string &extra = "")
{
    const std::string w = std::to_string(width), h = std::to_string(height);
    return "\"\" \"\" \"" + name + "\"\n" + "2 2 0 0 " + std::to_string(antiAlias) +
           " 0 1.0\n" + w + " " + h + " 0 0 " + w + " " + h +
           " 1 1 1 1 0 3 50\n"
           "40 40 40 0   20 20 20 0   0 0 0 0   0 0 200 0   0 0 0 0\n"
           "1 0 1 RSPEC\n"
           "0 \"scene\" 0 \"C\" C_LEVEL DROP\n"
           "0.0 0.0 0.0  1.0 0 0  0 1.0 0  0 0 1.0  255 0 0 255 \"ball\" 0 \"C\" C_ELLIPSOID DROP\n"
           "0.0 5.0 5.0  255 255 255 255 \"lamp\" 8 \"C\" 100 \"ILBR\" C_OFFSET DROP\n" +
           extra + "RENDER\n";
}

// A material whose colour formula does not parse, laid on the ball: the
// picture stops at the first pixel that shows it, after the file was opened.
const std::string kBrokenMaterial =
    "\"bad\" 0 0 0 0 0 75 0 100 0 0 0 0 2 0 1 1 0.0 0.0 1.0 1.0 \"\" \"\" 0 0 0 255 0 0\n"
    "0 \"\" 0.0 0.0  0 \"\" 0.0 0.0  0 \"\" 0.0 0.0  1 \"R = (255\" 0.0 0.0  0 \"\" 0.0 0.0 \"C\" MAT_CREATE DROP\n"
    "0.0 0.0 0.0  1.0 0 0  0 1.0 0  0 0 1.0  255 255 255 255 \"map\" 2048 \"C\" \"bad\" \"SMAT\" C_ELLIPSOID DROP\n";

// A picture that takes seconds, so a signal or a second run meets it
// half-way.
const std::string kSlowScene = Scene("old.tga", 1000, 800, 8);
constexpr size_t kSlowBytes = 18 + 1000 * 800 * 3;

std::string Name(const std::string &path) { return std::filesystem::path(path).filename().string(); }

class PictureFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The picture that must survive: a good render of another size.
        dir.write("first.vnl", Scene("old.tga", 40, 30, 0));
        ASSERT_EQ(Run("first.vnl").status, 0);
        old = ReadFileText(dir.file("old.tga"));
        ASSERT_EQ(old.size(), 18u + 40u * 30u * 3u);
    }
    ProgramRun Run(const std::string &script)
    {
        return RunProgram({"-c", "\"" + script + "\" LOAD"}, "", dir.path());
    }
    std::unique_ptr<ProgramStart> Start(const std::string &script)
    {
        return std::make_unique<ProgramStart>(VORN_PROGRAM, std::vector<std::string>{"-c", "\"" + script + "\" LOAD"},
                                              "", dir.path());
    }
    // Waits until the run has written more than `bytes` of its temporary.
    bool WaitForRows(size_t bytes)
    {
        for (int i = 0; i < 3000; ++i) {
            for (const std::string &t : TemporariesBeside(dir.file("old.tga"))) {
                std::error_code ec;
                if (std::filesystem::file_size(t, ec) > bytes)
                    return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    // The slow picture, sent the signals once its rows are coming.
    ProgramRun SignalledMidPicture(const std::vector<int> &signals)
    {
        dir.write("slow.vnl", kSlowScene);
        auto run = Start("slow.vnl");
        EXPECT_TRUE(WaitForRows(10000));
        for (const int number : signals)
            kill(run->pid(), number);
        return run->Finish();
    }

    TempDir dir;
    std::string old;
};

TEST_F(PictureFiles, AFailedPictureLeavesThePictureOfItsNameWhole)
{
    struct Case {
        const char *what;
        std::function<ProgramRun()> run;
        bool exited;          // ended by exit, not by a signal
        const char *reason;   // the "Cannot write picture" reason, "" for none
        size_t temporaries;   // left beside the picture (the message names it)
    };
    const Case cases[] = {
        {"a render that fails after its file was opened",
         [&] {
             dir.write("broken.vnl", Scene("old.tga", 64, 48, 0, kBrokenMaterial));
             return Run("broken.vnl");
         },
         true, "", 1},
        {"a write past the file-size limit",
         [&] {
             dir.write("big.vnl", Scene("old.tga", 64, 48, 0));
             return RunProgramAt("/bin/bash",
                                 {"-c", std::string("ulimit -f 4; trap '' XFSZ; exec ") + VORN_PROGRAM +
                                            " -c '\"big.vnl\" LOAD'"},
                                 "", dir.path());
         },
         true, "File too large", 1},
        {"a SIGTERM in the middle of the picture", [&] { return SignalledMidPicture({SIGTERM}); }, false, "", 1},
        {"a second signal ends at once", [&] { return SignalledMidPicture({SIGTERM, SIGINT}); }, false, "", 0},
    };
    for (const Case &c : cases) {
        const ProgramRun run = c.run();
        EXPECT_EQ(run.status != -1, c.exited) << c.what << run.err;
        EXPECT_NE(run.status, 0) << c.what;
        EXPECT_EQ(ReadFileText(dir.file("old.tga")), old) << c.what;
        const std::vector<std::string> left = TemporariesBeside(dir.file("old.tga"));
        ASSERT_EQ(left.size(), c.temporaries) << c.what << run.err;
        if (!left.empty()) {
            EXPECT_NE(run.err.find("Incomplete picture kept as " + Name(left[0])), std::string::npos)
                << c.what << run.err;
            EXPECT_LT(std::filesystem::file_size(left[0]), kSlowBytes) << c.what;
        }
        const std::string said = std::string("Cannot write picture old.tga: ") + c.reason;
        EXPECT_EQ(run.err.find(said) != std::string::npos, *c.reason != '\0') << c.what << run.err;
        for (const std::string &t : left)
            std::remove(t.c_str());
    }
}

TEST_F(PictureFiles, AStopSignalDuringAJpegPictureLeavesNothingOfTheEngines)
{
    // The engine's private directory goes inside "Base", here.
    std::filesystem::create_directory(dir.file("base"));
    dir.write("vorn.ini", "[Paths]\nBase=" + dir.file("base") + "\n");
    std::string jpeg = Scene("old.jpg", 1000, 800, 8);
    jpeg.replace(jpeg.find("\n2 2 "), 5, "\n2 9 ");  // render mode 2, format 9
    dir.write("slow.vnl", jpeg);
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        auto run = Start("slow.vnl");
        // Rows are coming once the private directory's "tmp.ppm" (under its
        // own temporary name until it is whole) grows.
        bool coming = false;
        for (int i = 0; i < 3000 && !coming; ++i) {
            std::error_code ec;
            for (const auto &entry : std::filesystem::recursive_directory_iterator(dir.file("base"), ec))
                coming = coming || (entry.path().filename().string().rfind("tmp.ppm", 0) == 0 &&
                                    entry.file_size(ec) > 10000);
            if (!coming)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(coming) << strsignal(number);
        kill(run->pid(), number);
        const ProgramRun done = run->Finish();
        EXPECT_EQ(done.signal, number) << strsignal(number) << done.err;
        EXPECT_TRUE(std::filesystem::is_empty(dir.file("base"))) << strsignal(number);
        EXPECT_FALSE(std::filesystem::exists(dir.file("old.jpg"))) << strsignal(number);
        EXPECT_TRUE(TemporariesBeside(dir.file("old.jpg")).empty()) << strsignal(number);
    }
}

TEST_F(PictureFiles, OnlyAWholePictureTakesTheName)
{
    // A good render replaces the picture and leaves no temporary.
    dir.write("small.vnl", Scene("old.tga", 64, 48, 0));
    ASSERT_EQ(Run("small.vnl").status, 0);
    const std::string small = ReadFileText(dir.file("old.tga"));
    EXPECT_EQ(small.size(), 18u + 64u * 48u * 3u);
    EXPECT_NE(small, old);
    EXPECT_TRUE(TemporariesBeside(dir.file("old.tga")).empty());

    // Two runs writing the one name: while the slow one writes, the quick
    // one's picture takes the name whole; then the slow one's replaces it.
    dir.write("slow.vnl", kSlowScene);
    std::remove(dir.file("old.tga").c_str());
    auto slow = Start("slow.vnl");
    ASSERT_TRUE(WaitForRows(10000));
    EXPECT_EQ(Run("small.vnl").status, 0);
    EXPECT_EQ(ReadFileText(dir.file("old.tga")), small);
    EXPECT_EQ(TemporariesBeside(dir.file("old.tga")).size(), 1u);  // the slow run's, still growing
    const ProgramRun done = slow->Finish();
    EXPECT_EQ(done.status, 0) << done.err;
    const std::string big = ReadFileText(dir.file("old.tga"));
    ASSERT_EQ(big.size(), kSlowBytes);
    EXPECT_EQ(big.substr(12, 4), std::string("\xe8\x03\x20\x03", 4));  // 1000 x 800
    EXPECT_TRUE(TemporariesBeside(dir.file("old.tga")).empty());
}

// Runs the program as a user who may not write where root may. That user
// may not reach the build tree (a checkout inside a private directory), so
// it runs a copy of the program and its core library from a directory of
// its own.
ProgramRun RunUnprivileged(const std::vector<std::string> &words, const std::string &dir)
{
    if (geteuid() != 0)
        return RunProgram(words, "", dir);
    static TempDir reachable;
    const std::filesystem::path bin = reachable.path();
    const std::filesystem::path program = bin / "vorn";
    if (!std::filesystem::exists(program)) {
        chmod(bin.c_str(), 0755);
        const std::filesystem::path library = VORN_CORE_LIBRARY;
        std::filesystem::copy_file(VORN_PROGRAM, program);
        std::filesystem::copy_file(library, bin / library.filename());
    }
    std::vector<std::string> all{"--reuid=65534", "--regid=65534", "--clear-groups",
                                 "/usr/bin/env", "LD_LIBRARY_PATH=" + bin.string(), program.string()};
    all.insert(all.end(), words.begin(), words.end());
    return RunProgramAt("/usr/bin/setpriv", all, "", dir);
}

TEST_F(PictureFiles, APictureThatCannotBeWrittenSaysWhichFileAndWhy)
{
    chmod(dir.path().c_str(), 0755);
    std::filesystem::create_directory(dir.file("locked"));
    std::filesystem::create_directory(dir.file("taken"));
    chmod(dir.file("locked").c_str(), 0555);
    const struct {
        const char *what;
        std::string name;
        const char *reason;
    } cases[] = {
        {"a directory it may not write in", "locked/scene.tga", "Permission denied"},
        {"a directory as the picture's name", "taken", "Is a directory"},
        {"a directory that is not there", "missing/scene.tga", "No such file or directory"},
    };
    for (const auto &c : cases) {
        dir.write("scene.vnl", Scene(c.name, 16, 12, 0));
        chmod(dir.file("scene.vnl").c_str(), 0644);
        const std::string said = "Cannot write picture " + c.name + ": " + c.reason;
        // The statuses stay: a -c text fails with 2, a queue entry with 7.
        const ProgramRun direct = RunUnprivileged({"-c", "\"scene.vnl\" LOAD"}, dir.path());
        EXPECT_EQ(direct.status, 2) << c.what;
        EXPECT_NE(direct.err.find(said), std::string::npos) << c.what << direct.err;
        const ProgramRun queued = RunUnprivileged({"-r", "scene.vnl"}, dir.path());
        EXPECT_EQ(queued.status, 7) << c.what;
        EXPECT_NE(queued.err.find(said), std::string::npos) << c.what << queued.err;
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("locked")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("taken")));
}

}  // namespace
