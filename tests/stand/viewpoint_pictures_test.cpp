// Which way a viewpoint object turns the picture, rendered by the program:
// the third vector of C_VIEWPOINT points toward the bottom of the picture,
// as the package's projects store it, so 0 -1 0 gives the upright view of
// a scene with +y up (the view of the default camera) and 0 1 0 shows it
// upside down.
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr int kSize = 32;

// A red ball above the middle of the view, seen from (0, 0, 10) through
// the viewpoint text given (none: the default camera); the rows of the
// binary PPM picture in which red shows, as '#' and '.' from the top.
std::string RedRows(const std::string &viewpoint)
{
    TempDir dir;
    const std::string size = std::to_string(kSize);
    const ProgramRun run = RunProgram(
        {"-c", "\"\" \"\" \"view.ppm\" 4 6 0 0 0 8 1.0 " + size + " " + size + " 0 0 " + size + " " + size +
                   " 1 1 1 1 0 3 50 40 40 40 0 30 40 80 0 0 0 0 0 0 0 0 0 0 0 0 0 1 0 1 RSPEC\n"
                   "2 \"scene\" 0 \"C\" C_LEVEL DROP\n"
                   "0.0 0.0 12.0 255 255 255 255 \"lamp\" 8 \"C\" 100 \"ILBR\" C_OFFSET DROP\n"
                   "0.0 1.0 0.0 0.5 0 0 0 0.5 0 0 0 0.5 250 20 20 255 \"ball\" 0 \"C\" C_ELLIPSOID DROP\n" +
                   viewpoint + " RENDER"},
        "", dir.path());
    EXPECT_EQ(run.status, 0) << run.err;
    int w = 0, h = 0;
    const std::string pixels = PpmPixels(ReadFileText(dir.file("view.ppm")), &w, &h);
    EXPECT_EQ(w, kSize);
    EXPECT_EQ(h, kSize);
    std::string rows;
    for (int y = 0; y < h && !pixels.empty(); ++y) {
        bool red = false;
        for (int x = 0; x < w; ++x)
            red = red || static_cast<unsigned char>(pixels[3 * (y * w + x)]) > 100;
        rows += red ? '#' : '.';
    }
    return rows;
}

std::string Viewpoint(const std::string &up)
{
    return "0.0 0.0 11.0  0.0 0.0 9.0  " + up + "  0.5 0.0 0.0 0 0 0 0 \"cam\" 0 \"C\" C_VIEWPOINT DROP";
}

// Red in the top half of the picture and none in the bottom half, or the
// other way round.
bool RedAtTop(const std::string &rows)
{
    return rows.size() == kSize && rows.find('#') < kSize / 2 && rows.substr(kSize / 2) == std::string(kSize / 2, '.');
}

bool RedAtBottom(const std::string &rows)
{
    return rows.size() == kSize && rows.rfind('#') >= kSize / 2 && rows.rfind('#') != std::string::npos &&
           rows.substr(0, kSize / 2) == std::string(kSize / 2, '.');
}

TEST(ViewpointPictures, ItsThirdVectorPointsTowardTheBottomOfThePicture)
{
    const std::string camera = RedRows("");
    EXPECT_TRUE(RedAtTop(camera)) << camera;
    const std::string upright = RedRows(Viewpoint("0.0 -1.0 0.0"));
    EXPECT_EQ(upright, camera);
    const std::string turned = RedRows(Viewpoint("0.0 1.0 0.0"));
    EXPECT_TRUE(RedAtBottom(turned)) << turned;
}

}  // namespace
