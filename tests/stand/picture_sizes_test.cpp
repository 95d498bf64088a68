// Pictures one row high or one column wide, made end to end: a scene
// script run by the program writes them in every file format and render
// mode, independent tools read them back at their size and see the ball
// that fills the view; nothing is left beside them.
#include "tests/support/ppm_pipe.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A red ball under a lamp, filling the picture, in the format, size, render
// mode and anti-aliasing level; background colour 30 40 80.
std::string Scene(const std::string &name, int format, int width, int height, int mode, int antiAlias)
{
    const std::string w = std::to_string(width), h = std::to_string(height);
    return "\"\" \"\" \"" + name + "\"\n" + std::to_string(mode) + " " + std::to_string(format) + " 0 0 " +
           std::to_string(antiAlias) + " 0 1.0\n" + w + " " + h + " 0 0 " + w + " " + h +
           " 1 1 1 1 0 3 50\n"
           "40 40 40 0   30 40 80 0   0 0 0 0   0 0 200 0   0 0 0 0\n"
           "1 0 1 RSPEC\n"
           "0 \"scene\" 0 \"C\" C_LEVEL DROP\n"
           "0.0 0.0 0.0  3.0 0 0  0 3.0 0  0 0 3.0  255 0 0 255 \"ball\" 0 \"C\" C_ELLIPSOID DROP\n"
           "0.0 5.0 5.0  255 255 255 255 \"lamp\" 8 \"C\" 100 \"ILBR\" C_OFFSET DROP\n"
           "RENDER\n";
}

struct Format {
    int code;
    const char *decoder;  // a command that prints the file as a binary PPM
};
const Format kFormats[] = {
    {1, "ilbmtoppm"}, {2, "tgatoppm"}, {4, "bmptopnm"},  {6, "cat"},
    {7, "bmptopnm"},  {8, "pcxtoppm"}, {9, "jpegtopnm"},
};

TEST(PictureSizes, APictureOneRowHighOrOneColumnWideIsWrittenInEveryFormatAndMode)
{
    const struct {
        int width, height, mode, antiAlias;
    } sizes[] = {
        {64, 1, 2, 0}, {64, 1, 2, 3}, {2, 1, 4, 0}, {64, 1, 0, 0},
        {64, 1, 5, 0}, {64, 1, 1, 2}, {64, 2, 2, 0}, {1, 1, 2, 0}, {1, 9, 2, 0},
    };
    TempDir dir;
    for (const Format &f : kFormats) {
        for (const auto &s : sizes) {
            const std::string what = "format " + std::to_string(f.code) + ", " + std::to_string(s.width) + " x " +
                                     std::to_string(s.height) + ", mode " + std::to_string(s.mode) +
                                     ", anti-aliasing " + std::to_string(s.antiAlias);
            dir.write("scene.vnl", Scene("row.pic", f.code, s.width, s.height, s.mode, s.antiAlias));
            const ProgramRun run = RunProgram({"-c", "\"scene.vnl\" LOAD"}, "", dir.path());
            EXPECT_EQ(run.status, 0) << what << run.err;
            RgbPicture picture;
            ASSERT_TRUE(ReadPpmFromCommand(std::string(f.decoder) + " " + dir.file("row.pic") + " 2>/dev/null",
                                           &picture))
                << what;
            EXPECT_EQ(picture.width, s.width) << what;
            EXPECT_EQ(picture.height, s.height) << what;
            if (s.mode == 2 && f.code != 9) {
                // The ball fills the middle of the picture, not the sky.
                EXPECT_GT(picture.R(s.width / 2, s.height / 2), 100) << what;
                EXPECT_LT(picture.B(s.width / 2, s.height / 2), 60) << what;
            }
            EXPECT_TRUE(TemporariesBeside(dir.file("row.pic")).empty()) << what;
            std::remove(dir.file("row.pic").c_str());
        }
    }
}

}  // namespace
