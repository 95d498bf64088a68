// The field interlacer: after the odd frame it merges the two field
// pictures of "Base" into one picture of twice the field height, written
// through the frame's own writer under the name of frame / 2; the fields
// are gone afterwards and the settings are as before. Failures say why and
// leave an older picture of the output name alone.
#include "keeper_output.h"

#include "anim/gp_context.h"
#include "core/class_calls.h"
#include "model/class_system.h"
#include "model/render_settings.h"
#include "pictures/field_interlacer.h"
#include "platform/kernel/kernel.h"
#include "tests/support/ppm_pipe.h"
#include "tests/support/run_program.h"
#include "tests/support/scene_fixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

// A field picture whose texel (x, y) is (x, y, 7).
std::string FieldPpm(int w, int h, int blue)
{
    // Red and green hold only the low byte of x and y, so texel 300 of a row has red 44. Blue is
    // the caller's, and the tests give each field its own value to tell which one a merged row
    // came from.
    std::string data = "P6\n" + std::to_string(w) + " " + std::to_string(h) + "\n255\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            data += static_cast<char>(x & 0xff);
            data += static_cast<char>(y & 0xff);
            data += static_cast<char>(blue);
        }
    return data;
}

// Leaves the settings as they stand after an odd field, frame 7, with the Keeper as the frame's
// writer and the test's own directory as "Base". No field pictures exist yet; each test writes
// f_even and f_odd as it needs them.
class FieldInterlacer : public SceneScript {
protected:
    void SetUp() override
    {
        SceneScript::SetUp();
        dir.write("vorn.ini", "[Paths]\nBase=" + dir.path() + "\n");
        KernelSetProfileFiles({dir.file("vorn.ini")});
        ASSERT_EQ(Keeper::Register(), 1);
        // The script supplies the name pattern and the output name that the merged name is built
        // from: "%s%03d.pic" with "merged" and 7 / 2 = 3 gives merged003.pic. The frame, the
        // numbering flag and the writer are set by hand afterwards.
        ASSERT_EQ(Run("8 0.0 \"anim\" 0 \"%s%03d.pic\" \"\" \"\" 7 0 1.0 ASPEC "
                      "\"\" \"\" \"merged\" 4 2 0 0 0 262152 1.0 640 256 0 0 640 256 1 1 1 1 0 3 50 "
                      "0 0 0 0  0 0 0 0  0 0 0 0  0 0 0 0  0 0 0 0  1 0 1 RSPEC"),
                  1)
            << out;
        rs()->frame = 7;
        gp()->flags |= GP_NUMBERED_NAMES;
        // The class must be registered before an object of it can be made, hence Keeper::Register
        // further up.
        rs()->outputObject = VnObjCreate(Keeper::kClass, nullptr);
        ASSERT_NE(rs()->outputObject, nullptr);
    }
    void TearDown() override
    {
        // Goes to whatever writer the settings hold now, which need not be the Keeper: the alpha
        // test puts a Targa writer in its place. The pointer is cleared before the base class
        // tears down, so that nothing there meets the old object.
        VnSendMsg(rs()->outputObject, 2, 0);
        rs()->outputObject = nullptr;
        // The profile list is not held by the fixture and would still name this test's vorn.ini
        // afterwards.
        KernelSetProfileFiles({});
        SceneScript::TearDown();
    }

    TempDir dir;
};

TEST_F(FieldInterlacer, FramesWithoutAPairToMergePassUntouched)
{
    // The directory holds no field pictures, so an attempt to merge would fail and return 0. The 1
    // shows that even frames, and an odd one in a format without a picture file, return before any
    // field is read.
    for (int frame : {4, 6}) {
        rs()->frame = frame;
        EXPECT_EQ(InterlaceFields(rs()), 1);
    }
    rs()->frame = 7;
    rs()->outputFormat = 3;  // no picture file
    EXPECT_EQ(InterlaceFields(rs()), 1);
    EXPECT_TRUE(Keeper::rows.empty());
    EXPECT_EQ(Keeper::opens, 0);
}

TEST_F(FieldInterlacer, TheOddFrameMergesBothFieldsRowByRowUnderTheNameOfHalfItsNumber)
{
    // The odd field is one row shorter on purpose. Only whole pairs are merged, so the result has
    // 2 * 255 = 510 rows and the last row of the even field is dropped.
    dir.write("f_even", FieldPpm(640, 256, 1));
    dir.write("f_odd", FieldPpm(640, 255, 2));
    ASSERT_EQ(InterlaceFields(rs()), 1) << ShownText();
    EXPECT_EQ(Keeper::width, 640);
    ASSERT_EQ(Keeper::rows.size(), 510u);
    // The first two pairs and the last one. Row r is row r / 2 of its field, so 508 and 509 both
    // come from field row 254, which green shows.
    for (int r : {0, 1, 2, 3, 508, 509}) {
        EXPECT_EQ(Keeper::rows[r].number, r);
        const RenOutPixel &p = Keeper::rows[r].pixels[300];
        EXPECT_EQ(p.red, 300 & 0xff);
        EXPECT_EQ(p.green, r / 2);
        EXPECT_EQ(p.blue, r % 2 ? 2 : 1);  // odd rows from the odd field
    }
    EXPECT_EQ(Keeper::lastSuccess, 1u);
    EXPECT_STREQ(rs()->fileName, "merged003.pic");
    // The fields are gone; the settings are the field's again.
    EXPECT_FALSE(std::filesystem::exists(dir.file("f_even")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("f_odd")));
    // The writer took 510 rows, yet height and window are back at the field's 256, ready for the
    // next field.
    EXPECT_EQ(rs()->width, 640);
    EXPECT_EQ(rs()->height, 256);
    EXPECT_EQ(rs()->windowH, 256);
    EXPECT_EQ(rs()->renderMode, 4);
    EXPECT_EQ(rs()->scaleX, 1);
}

TEST_F(FieldInterlacer, AMissingFieldFailsWithItsPathAndLeavesTheOutputAlone)
{
    dir.write("f_even", FieldPpm(8, 4, 1));
    dir.write("merged003.pic", "an older picture");
    // The output name "merged" is relative, so the older picture is only at risk when the working
    // directory is the one that holds it. The directory is changed back before anything is
    // checked, so a failed check cannot leave later tests running elsewhere.
    const std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    const int result = InterlaceFields(rs());
    std::filesystem::current_path(cwd);
    EXPECT_EQ(result, 0);
    EXPECT_NE(ShownText().find(dir.file("f_odd")), std::string::npos) << ShownText();
    EXPECT_EQ(ReadFileText(dir.file("merged003.pic")), "an older picture");
    // The writer is not even opened, which is why the older picture survives: both fields have to
    // be read first.
    EXPECT_EQ(Keeper::opens, 0);
}

TEST_F(FieldInterlacer, ARefusedRowClosesTheWriterUnsuccessfullyAndRemovesTheFile)
{
    dir.write("f_even", FieldPpm(8, 4, 1));
    dir.write("f_odd", FieldPpm(8, 4, 2));
    const std::string cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // The test puts the file there itself, as the part a writer would have left on disk when it
    // was stopped.
    std::ofstream(dir.file("merged003.pic")) << "begun by the writer";
    // Row 3 of the eight merged ones is turned down, so the failure comes after the writer was
    // opened. Unlike with a missing field, the output has then been begun and has to go.
    Keeper::refuseRow = 3;
    const int result = InterlaceFields(rs());
    std::filesystem::current_path(cwd);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Keeper::lastSuccess, 0u);
    // Closed exactly once: the failure path must neither skip the close nor repeat it.
    EXPECT_EQ(Keeper::closes, 1);
    EXPECT_FALSE(std::filesystem::exists(dir.file("merged003.pic")));
    EXPECT_NE(ShownText().find("merged003.pic"), std::string::npos) << ShownText();
}

// A 32-bit Targa field, rows from the top, whose texel (x, y) is (x, y,
// blue) with alpha 10 y + blue.
std::string FieldTarga(int w, int h, int blue)
{
    // The 18-byte Targa header; fields left at zero mean no image ID and no colour map. Type 2 is
    // uncompressed true colour, sizes are stored low byte first, and 0x28 is the top-first bit
    // 0x20 plus 8 alpha bits.
    std::string data(18, '\0');
    data[2] = 2;
    data[12] = static_cast<char>(w & 0xff), data[13] = static_cast<char>(w >> 8);
    data[14] = static_cast<char>(h & 0xff), data[15] = static_cast<char>(h >> 8);
    data[16] = 32;
    data[17] = 0x28;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Targa stores a pixel as blue, green, red, alpha.
            data += static_cast<char>(blue);
            data += static_cast<char>(y);
            data += static_cast<char>(x);
            data += static_cast<char>(10 * y + blue);
        }
    return data;
}

TEST_F(FieldInterlacer, WithAlphaATargaWriterTakesTheAlphaOfTheFields)
{
    dir.write("f_even", FieldTarga(4, 3, 1));
    dir.write("f_odd", FieldTarga(4, 3, 2));
    // The Keeper is let go before its pointer is overwritten; TearDown then deals with the Targa
    // writer.
    VnSendMsg(rs()->outputObject, 2, 0);
    rs()->outputObject = VnObjCreate(CLASS_TGA_FILE, nullptr);
    rs()->outputFormat = 2;
    rs()->flags |= RS_ALPHA;
    // A full path, so this test need not change the working directory.
    std::snprintf(rs()->outputName, sizeof rs()->outputName, "%s", dir.file("merged").c_str());
    ASSERT_EQ(InterlaceFields(rs()), 1) << ShownText();
    const std::string file = ReadFileText(dir.file("merged003.pic"));
    // Header plus 4 x 6 pixels of 4 bytes, 114 in all: nothing may follow the pixels.
    ASSERT_EQ(file.size(), 18u + 4 * 6 * 4);
    ASSERT_EQ(static_cast<uint8_t>(file[16]), 32);
    // The writer may store rows in either order, so the header bit decides where picture row r
    // lies.
    const bool topFirst = file[17] & 0x20;
    for (int r = 0; r < 6; ++r) {
        const size_t row = static_cast<size_t>(topFirst ? r : 5 - r);
        // The alpha byte of the second pixel in the row. For r = 3 in a top-first file it is byte
        // 18 + 13 * 4 + 3 = 73, and its value is 10 * 1 + 2 = 12, from row 1 of the odd field.
        const auto alpha = static_cast<uint8_t>(file[18 + (row * 4 + 1) * 4 + 3]);
        EXPECT_EQ(alpha, 10 * (r / 2) + (r % 2 ? 2 : 1)) << r;
    }
}

// ---- through the program ----------------------------------------------------

const char *const kBall = "2 \"scene\" 0 \"C\" C_LEVEL DROP\n"
                          "0.1 0.05 0.0  0.6 0.0 0.0  0.0 0.6 0.0  0.0 0.0 0.6 "
                          "220 60 40 255 \"ball\" 0 \"C\" C_ELLIPSOID DROP\n"
                          "-4.0 5.0 8.0  255 255 255 255 \"lamp\" 8 \"C\" 60 \"ILBR\" C_OFFSET DROP\n";

// Builds the RSPEC line for a picture 64 wide. The height goes in twice, for the picture and for
// its window, so the window always covers the whole picture.
std::string Settings(const std::string &name, int flags, int height, double aspect, int format = 2,
                     const std::string &background = "")
{
    return "\"" + background + "\" \"\" \"" + name + "\" 4 " + std::to_string(format) + " 0 0 0 " +
           std::to_string(flags) + " " + std::to_string(aspect) +
           " 64 " + std::to_string(height) + " 0 0 64 " + std::to_string(height) +
           " 1 1 1 1 0 3 50 40 40 40 0  30 40 80 0  0 0 0 0  0 0 0 0  0 0 0 0  1 0 1 RSPEC\n";
}

TEST(FieldRendering, PlayOverFourFieldsWritesTwoFullPicturesOfTheScene)
{
    if (!HaveCommand("tgatoppm"))
        GTEST_SKIP() << "netpbm's tgatoppm is needed (scripts/setup installs it)";
    TempDir dir;
    // Base gets a directory of its own, so that finding it empty at the end proves both fields
    // were removed.
    std::filesystem::create_directory(dir.file("base"));
    dir.write("vorn.ini", "[Paths]\nBase=" + dir.file("base") + "\n");
    const std::string animation = "4 0.0 \"anim\" 0 \"%s%03d.tga\" \"\" \"\" 0 0 1.0 ASPEC\n";
    // Fields of 24 rows at aspect 2.0 cover the same view as the 48 rows at 1.0 below. The merged
    // rows can equal the full picture only if each field samples its own lines of it.
    dir.write("fields.vnl", Settings("pic", 0x40048, 24, 2.0) + animation + kBall + "1.0 PLAY\n");
    dir.write("full.vnl", Settings("full.tga", 8, 48, 1.0) + kBall + "RENDER\n");
    const ProgramRun fields = RunProgram({"-l", "fields.vnl"}, "", dir.path());
    ASSERT_EQ(fields.status, 0) << fields.out << fields.err;
    const ProgramRun full = RunProgram({"-l", "full.vnl"}, "", dir.path());
    ASSERT_EQ(full.status, 0) << full.out << full.err;

    RgbPicture reference;
    ASSERT_TRUE(ReadTargaWithNetpbm(dir.file("full.tga"), &reference));
    for (const char *name : {"pic000.tga", "pic001.tga"}) {
        RgbPicture merged;
        ASSERT_TRUE(ReadTargaWithNetpbm(dir.file(name), &merged)) << name;
        EXPECT_EQ(merged.width, 64);
        EXPECT_EQ(merged.height, 48);
        EXPECT_EQ(merged.rgb, reference.rgb) << name;
    }
    // Frames 0 to 3 form the pairs 0, 1 and 2, 3, named 0 and 1, so there is no third picture.
    EXPECT_FALSE(std::filesystem::exists(dir.file("pic002.tga")));
    EXPECT_TRUE(std::filesystem::is_empty(dir.file("base")));
}

struct LossyFormat {
    int code;
    const char *extension;
    const char *decoder;  // the netpbm program that reads it
};

TEST(FieldRendering, AnInterlacedFrameInALossyFormatIsOneEncodingOfTheInterlacedTargaFrame)
{
    if (!HaveCommand("tgatoppm") || !HaveCommand("jpegtopnm") || !HaveCommand("bmptopnm") || !HaveCommand("pcxtoppm"))
        GTEST_SKIP() << "netpbm is needed (scripts/setup installs it)";
    TempDir dir;
    std::filesystem::create_directory(dir.file("base"));
    dir.write("vorn.ini", "[Paths]\nBase=" + dir.file("base") + "\n");
    // Plays the same four fields each time, with only the format code and extension changed;
    // fields.vnl is overwritten on each call.
    const auto play = [&](int format, const char *extension) {
        const std::string animation =
            std::string("4 0.0 \"anim\" 0 \"%s%03d.") + extension + "\" \"\" \"\" 0 0 1.0 ASPEC\n";
        dir.write("fields.vnl", Settings("pic", 0x40048, 24, 2.0, format) + animation + kBall + "1.0 PLAY\n");
        return RunProgram({"-l", "fields.vnl"}, "", dir.path());
    };
    // Has to run first, as its pic000.tga is the background of each reference picture below.
    const ProgramRun targa = play(2, "tga");
    ASSERT_EQ(targa.status, 0) << targa.out << targa.err;

    for (const LossyFormat f : {LossyFormat{9, "jpg", "jpegtopnm"}, LossyFormat{7, "bmp", "bmptopnm"},
                                LossyFormat{8, "pcx", "pcxtoppm"}}) {
        const ProgramRun fields = play(f.code, f.extension);
        ASSERT_EQ(fields.status, 0) << f.code << ": " << fields.out << fields.err;
        EXPECT_TRUE(std::filesystem::is_empty(dir.file("base"))) << f.code;
        // The merged Targa frame as the background of a picture of its
        // size, one texel a pixel, written once in the format.
        const std::string one = std::string("one.") + f.extension;
        // The scene is an empty level, so the picture shows the background alone. Had the fields
        // been encoded in the format before the merge, the result would carry two encodings and
        // could differ from this one.
        dir.write("one.vnl", Settings(one, 0x808, 48, 1.0, f.code, "pic000.tga") +
                                 "0 \"scene\" 0 \"C\" C_LEVEL DROP\nRENDER\n");
        const ProgramRun encoded = RunProgram({"-l", "one.vnl"}, "", dir.path());
        ASSERT_EQ(encoded.status, 0) << f.code << ": " << encoded.out << encoded.err;
        RgbPicture want;
        ASSERT_TRUE(ReadPpmFromCommand(std::string(f.decoder) + " " + dir.file(one) + " 2>/dev/null", &want));
        EXPECT_EQ(want.width, 64);
        EXPECT_EQ(want.height, 48);
        // Nothing in the scene moves, so one reference serves both pictures. The strings end in
        // the dot before the extension.
        for (const char *number : {"000.", "001."}) {
            const std::string name = std::string("pic") + number + f.extension;
            RgbPicture merged;
            ASSERT_TRUE(ReadPpmFromCommand(std::string(f.decoder) + " " + dir.file(name) + " 2>/dev/null", &merged))
                << name;
            EXPECT_EQ(merged.width, 64) << name;
            EXPECT_EQ(merged.height, 48) << name;
            // Must hold before the loop, which indexes both by the same i.
            ASSERT_EQ(merged.rgb.size(), want.rgb.size()) << name;
            size_t differing = 0;
            for (size_t i = 0; i < want.rgb.size(); ++i)
                differing += merged.rgb[i] != want.rgb[i];
            EXPECT_EQ(differing, 0u) << name << ": channel values that differ from one encoding";
        }
    }
}

TEST(FieldRendering, AMissingFieldFailsTheQueuedPlayAndKeepsTheOlderPicture)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("base"));
    dir.write("vorn.ini", "[Paths]\nBase=" + dir.file("base") + "\n");
    dir.write("pic000.tga", "an older picture");
    // The even field is deleted before the odd frame renders.
    const std::string animation = ": GONE \"base/f_even\" REMOVE DROP ;\n"
                                  "2 0.0 \"anim\" 0 \"%s%03d.tga\" \"\" \"GONE\" 0 0 1.0 ASPEC\n";
    dir.write("fields.vnl", Settings("pic", 0x40048, 24, 2.0) + animation + kBall + "1.0 PLAY\n");
    const ProgramRun run = RunProgram({"-l", "fields.vnl"}, "", dir.path());
    EXPECT_EQ(run.status, 7) << run.out << run.err;
    EXPECT_NE((run.out + run.err).find("f_even"), std::string::npos) << run.out << run.err;
    EXPECT_EQ(ReadFileText(dir.file("pic000.tga")), "an older picture");
}

}  // namespace
