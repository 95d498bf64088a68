// Pictures named after a device or a pipe, which are written in place: a
// full device fails every format with the picture's name and the reason;
// through a pipe, a format written from its first byte to its last arrives
// whole, and one that goes back to places it wrote before (BMP, 8-bit BMP,
// IFF) is refused with the reason before the reader gets a byte.
#include "tests/support/ball_scene.h"
#include "tests/support/ppm_pipe.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

struct Format {
    int code;
    const char *decoder;  // a command that prints the file as a binary PPM
    bool inOrder;         // written from the first byte to the last
};
const Format kFormats[] = {
    {1, "ilbmtoppm", false}, {2, "tgatoppm", true}, {4, "bmptopnm", false}, {6, "cat", true},
    {7, "bmptopnm", false},  {8, "pcxtoppm", true}, {9, "jpegtopnm", true},
};

TEST(PicturePipes, AFullDeviceFailsEveryFormatWithTheNameAndTheReason)
{
    TempDir dir;
    for (const Format &f : kFormats) {
        dir.write("scene.vnl", BallSceneScript("/dev/full", f.code));
        const ProgramRun run = RunProgram({"-c", "\"scene.vnl\" LOAD"}, "", dir.path());
        EXPECT_EQ(run.status, 2) << "format " << f.code;
        EXPECT_NE(run.err.find("Cannot write picture /dev/full: No space left on device"), std::string::npos)
            << "format " << f.code << run.err;
    }
}

TEST(PicturePipes, APipeGetsAWholePictureOrNoByteAndTheReason)
{
    TempDir dir;
    const std::string pipe = dir.file("pipe");
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    for (const Format &f : kFormats) {
        const std::string what = "format " + std::to_string(f.code);
        dir.write("scene.vnl", BallSceneScript(pipe, f.code));
        std::string received;
        std::thread reader([&] {
            const int fd = open(pipe.c_str(), O_RDONLY);
            char buffer[4096];
            ssize_t n;
            while (fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0)
                received.append(buffer, size_t(n));
            if (fd >= 0)
                close(fd);
        });
        const ProgramRun run = RunProgram({"-c", "\"scene.vnl\" LOAD"}, "", dir.path());
        // Should the run not have opened the pipe, the reader still ends.
        const int unblock = open(pipe.c_str(), O_WRONLY | O_NONBLOCK);
        if (unblock >= 0)
            close(unblock);
        reader.join();
        if (f.inOrder) {
            EXPECT_EQ(run.status, 0) << what << run.err;
            dir.write("received", received);
            RgbPicture picture;
            ASSERT_TRUE(ReadPpmFromCommand(std::string(f.decoder) + " " + dir.file("received") + " 2>/dev/null",
                                           &picture))
                << what;
            EXPECT_EQ(picture.width, 16) << what;
            EXPECT_EQ(picture.height, 12) << what;
            EXPECT_GT(picture.R(8, 6), 100) << what;  // the ball, not an empty picture
        } else {
            EXPECT_EQ(run.status, 2) << what;
            EXPECT_NE(run.err.find("Cannot write picture " + pipe + ": Illegal seek"), std::string::npos)
                << what << run.err;
            EXPECT_EQ(received.size(), 0u) << what;
        }
    }
}

}  // namespace
