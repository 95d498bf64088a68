// Every output format end to end: a small scene script (a red ball before a
// blue background) rendered by the program with each format code, the file
// read back with netpbm and ImageMagick and compared with the Targa
// picture of the same scene; the 8-bit pictures judged against the file
// palette computed independently in python; the sizes of a 17 x 9
// picture; codes without a writer; pictures that cannot be written whole;
// and an output name that names a directory.
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

// Runs the program as a child process on a generated scene script and judges the picture files it
// leaves in a temporary directory. WriteScript puts the output name, format code, dither and size
// into scene.vnl, Queue runs it, and Render does both and turns a nonzero exit into a test
// failure. Decode reads the file back through an outside decoder into an Rgb, so that pictures of
// different formats can be compared byte for byte. Reference gives the Targa picture the other
// formats are measured against. Tests that expect a failed run call WriteScript and start the
// program without Render.
const std::string kDataDir = std::string(VORN_SOURCE_DIR) + "/tests/pictures/data";

// A decoded picture, rows from the top and without padding, so the pixel at x, y starts at byte 3
// * (y * width + x). An empty pixel string stands for a picture that could not be read.
struct Rgb {
    int width = 0, height = 0;
    std::string pixels;  // red, green, blue bytes
};

bool ParsePpm(const std::string &ppm, Rgb *image)
{
    image->pixels = PpmPixels(ppm, &image->width, &image->height);
    return !image->pixels.empty();
}

bool Decode(const std::string &command, Rgb *image)
{
    // The decoder's messages are dropped and its exit status is not looked at: a decoder that
    // prints no picture is noticed by the empty pixels in ParsePpm.
    return ParsePpm(CommandOutput(command + " 2>/dev/null"), image);
}

bool Exists(const std::string &path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

bool HaveTools()
{
    return std::system("command -v tgatoppm ilbmtoppm pcxtoppm bmptopnm jpegtopnm convert compare python3 "
                       ">/dev/null 2>&1") == 0;
}

struct Format {
    int code;
    const char *name;     // the output picture name
    const char *decoder;  // the netpbm program that reads it
};

const Format kTga{2, "ball.tga", "tgatoppm"};
// Tests pick entries by position, such as kFormats[4] for JPEG and kFormats[5] and kFormats[6] for
// the 8-bit pictures, so a new entry must not shift the present ones.
const Format kFormats[] = {
    {0, "ball0.bmp", "bmptopnm"}, {4, "ball.bmp", "bmptopnm"}, {6, "ball.ppm", "pnmtopnm"},
    {1, "ball.iff", "ilbmtoppm"}, {9, "ball.jpg", "jpegtopnm"}, {7, "ball8.bmp", "bmptopnm"},
    {8, "ball.pcx", "pcxtoppm"},  {2, "ball.tga", "tgatoppm"},
};

class PictureFormats : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp also keeps the test body from running, so a machine without the tools
        // reports skipped tests and not failed ones.
        if (!HaveTools())
            GTEST_SKIP() << "netpbm, ImageMagick or python3 is missing (scripts/setup installs them)";
        // The engine's temporary files go to a directory of this test.
        std::filesystem::create_directory(base());
        dir.write("vorn.ini", "[Paths]\nBase=" + base() + "\n");
    }
    std::string base() const { return dir.file("base"); }

    // The scene script with the output name, format code and dither.
    void WriteScript(const std::string &name, int format, int ditherMode = 2, int ditherAmount = 64,
                     int width = 64, int height = 48)
    {
        std::ostringstream s;
        // The name is written without a directory; the run starts in dir.path() and the tests look
        // for the picture there. Width and height appear twice on the second line and have to
        // agree.
        s << "\"\" \"\" \"" << name << "\" 4 " << format << " " << ditherMode << " " << ditherAmount << " 0 8 1.0\n"
          << width << " " << height << " 0 0 " << width << " " << height << " 1 1 1 1 0 3 50\n"
          << "40 40 40 0   0 0 128 0   0 0 0 0   0 0 0 0   0 0 0 0\n"
          << "1 0 1 RSPEC\n"
          << "\"" << kDataDir << "/red_ball.vnl\" LOAD\n"
          << "RENDER\n";
        dir.write("scene.vnl", s.str());
    }
    // Hands back status and output unjudged, because several tests want the run to fail with
    // status 7.
    ProgramRun Queue() { return RunProgram({"-l", dir.file("scene.vnl")}, "", dir.path()); }
    // Renders the scene in one format; false (with the reason) when the
    // run failed.
    ::testing::AssertionResult Render(const Format &f, int ditherMode = 2, int ditherAmount = 64, int width = 64,
                                      int height = 48)
    {
        WriteScript(f.name, f.code, ditherMode, ditherAmount, width, height);
        const ProgramRun run = Queue();
        if (run.status != 0)
            return ::testing::AssertionFailure() << "format " << f.code << " exits " << run.status << "\n"
                                                 << run.out << run.err;
        return ::testing::AssertionSuccess();
    }
    // Renders and decodes the Targa picture, which also stays on disk as ball.tga. EXPECT is used
    // because ASSERT cannot stand in a function that returns a value; after a failure the width
    // may still be 0, which callers that use the pixels catch by asserting the width first.
    Rgb Reference()
    {
        Rgb tga;
        EXPECT_TRUE(Render(kTga));
        EXPECT_TRUE(Decode(std::string(kTga.decoder) + " " + dir.file(kTga.name), &tga));
        return tga;
    }

    TempDir dir;
};

TEST_F(PictureFormats, TrueColourFormatsDecodeToTheExactTargaPixels)
{
    const Rgb tga = Reference();
    ASSERT_EQ(tga.width, 64);
    ASSERT_EQ(tga.height, 48);
    for (const Format &f : kFormats) {
        // Only codes 0, 4, 6 and 1 can match byte for byte. JPEG is lossy, the 8-bit formats
        // reduce the colours, and code 2 is the reference itself.
        if (f.code != 0 && f.code != 4 && f.code != 6 && f.code != 1)
            continue;
        ASSERT_TRUE(Render(f));
        Rgb image;
        ASSERT_TRUE(Decode(std::string(f.decoder) + " " + dir.file(f.name), &image)) << f.code;
        EXPECT_EQ(image.width, 64) << f.code;
        EXPECT_EQ(image.height, 48) << f.code;
        EXPECT_TRUE(image.pixels == tga.pixels) << "format " << f.code << " differs from the Targa picture";
        if (f.code == 1)
            continue;  // ImageMagick has no ILBM reader
        Rgb magick;
        ASSERT_TRUE(Decode("convert " + dir.file(f.name) + " -depth 8 ppm:-", &magick)) << f.code;
        EXPECT_TRUE(magick.pixels == tga.pixels) << "ImageMagick reads format " << f.code << " differently";
    }
    // The background is the scene's blue and the ball is red in the middle.
    EXPECT_EQ(tga.pixels.substr(0, 3), std::string("\0\0\x80", 3));
    // Row 24, column 32 of the 64 x 48 picture: 3 * (24 * 64 + 32) = 4704 is its red byte and 4706
    // its blue one. The casts matter because a plain char may be signed and would then read 200 as
    // -56.
    const size_t centre = 3 * (24 * 64 + 32);
    EXPECT_GT(uint8_t(tga.pixels[centre]), 100);
    EXPECT_EQ(uint8_t(tga.pixels[centre + 2]), 0);
}

TEST_F(PictureFormats, AJpegPictureIsCloseToTheTargaAtTheWritersQuality)
{
    // Called for the ball.tga it leaves on disk, which the compare command below reads; the
    // returned pixels are not needed.
    Reference();
    const Format jpeg = kFormats[4];
    ASSERT_TRUE(Render(jpeg));
    Rgb image, magick;
    ASSERT_TRUE(Decode("jpegtopnm " + dir.file(jpeg.name), &image));
    EXPECT_EQ(image.width, 64);
    EXPECT_EQ(image.height, 48);
    ASSERT_TRUE(Decode("convert " + dir.file(jpeg.name) + " -depth 8 ppm:-", &magick));
    EXPECT_EQ(magick.width, 64);
    // compare prints the metric on its error stream, hence the redirection, and null: discards the
    // difference picture. strtod takes the leading number; an error text that does not start with
    // one gives 0 and fails the bound.
    const std::string psnr =
        CommandOutput("compare -metric PSNR " + dir.file(kTga.name) + " " + dir.file(jpeg.name) + " null: 2>&1");
    EXPECT_GE(std::strtod(psnr.c_str(), nullptr), 27.0) << psnr;
    // The conversion left nothing behind in the temporary directory.
    EXPECT_TRUE(std::filesystem::is_empty(base()));
}

TEST_F(PictureFormats, EightBitPicturesStoreThePalettePositionOfEachCell)
{
    Rgb tga = Reference();
    ASSERT_EQ(tga.width, 64);
    const std::string reference = dir.file("reference.ppm");
    // The checker reads files, so the reference goes to disk under a header with its size written
    // out as 64 48; the pixels must really have that size.
    dir.write("reference.ppm", "P6 64 48 255\n" + tga.pixels);
    for (const Format &f : {kFormats[5], kFormats[6]}) {
        const std::string kind = f.code == 7 ? "bmp8" : "pcx8";
        // Mode 0 is judged as exact palette matching and mode 2 as dithering; the word passed to
        // the checker below has to follow this value.
        for (const int dither : {0, 2}) {
            ASSERT_TRUE(Render(f, dither, 64));
            const std::string decoded = dir.file("decoded.ppm");
            int status = 0;
            // The decoder writes to a file here and not through Decode, since both the python
            // check and the comparison with ImageMagick need the same decoded picture.
            CommandOutput(std::string(f.decoder) + " " + dir.file(f.name) + " >" + decoded + " 2>/dev/null", &status);
            ASSERT_EQ(status, 0) << f.code;
            const std::string verdict = CommandOutput("python3 " + kDataDir + "/palette8_check.py " + kind + " " +
                                                    dir.file(f.name) + " " + decoded + " " + reference + " " +
                                                    (dither ? "dither" : "exact") + " 2>&1",
                                                &status);
            EXPECT_EQ(status, 0) << kind << " dither " << dither << ": " << verdict;
            Rgb magick, netpbm;
            ASSERT_TRUE(Decode("convert " + dir.file(f.name) + " -depth 8 ppm:-", &magick)) << f.code;
            ASSERT_TRUE(ParsePpm(ReadFileText(decoded), &netpbm));
            EXPECT_TRUE(magick.pixels == netpbm.pixels) << "ImageMagick reads format " << f.code << " differently";
        }
    }
}

TEST_F(PictureFormats, APictureOf17By9HasTheSizesOfItsFormat)
{
    // 17 pixels make rows that need padding. The 24-bit BMP pads 51 bytes to 52: 54 + 9 * 52 =
    // 522. The 8-bit BMP pads 17 to 20: 1078 + 9 * 20 = 1258. PPM pads nothing: 12 header bytes +
    // 459 = 471.
    const struct {
        Format format;
        long size;  // -1: not fixed
    } cases[] = {{kFormats[1], 522}, {kFormats[5], 1258}, {kFormats[2], 471}, {kTga, 18 + 17 * 9 * 3},
                 {kFormats[6], -1},  {kFormats[3], -1}};
    for (const auto &c : cases) {
        ASSERT_TRUE(Render(c.format, 0, 0, 17, 9));
        const std::string file = ReadFileText(dir.file(c.format.name));
        if (c.size >= 0) {
            EXPECT_EQ(long(file.size()), c.size) << c.format.code;
        }
        Rgb image;
        ASSERT_TRUE(Decode(std::string(c.format.decoder) + " " + dir.file(c.format.name), &image)) << c.format.code;
        EXPECT_EQ(image.width, 17) << c.format.code;
        EXPECT_EQ(image.height, 9) << c.format.code;
        ASSERT_GE(file.size(), 40u);
        // Going through uint8_t keeps bytes from 0x80 up from being sign-extended, which would
        // spoil the values put together by shifts below.
        const auto byte = [&](size_t i) { return unsigned(uint8_t(file[i])); };
        switch (c.format.code) {
        case 4:
            EXPECT_EQ(file.substr(0, 2), "BM");
            EXPECT_EQ(byte(10), 54u);
            EXPECT_EQ(byte(28), 24u);
            break;
        case 7:
            // The pixel data starts after 14 + 40 header bytes and 256 palette entries of 4 bytes:
            // 54 + 1024 = 1078, too large for one byte, so two are joined with the low one first.
            EXPECT_EQ(byte(10) | byte(11) << 8, 1078u);
            EXPECT_EQ(byte(28), 8u);
            break;
        case 6:
            EXPECT_EQ(file.substr(0, 12), "P6 17 9 255 ");
            break;
        case 8:
            EXPECT_EQ(byte(0), 0x0Au);
            EXPECT_EQ(byte(1), 5u);
            EXPECT_EQ(byte(8) | byte(9) << 8, 16u);  // last column
            EXPECT_EQ(byte(10) | byte(11) << 8, 8u);  // last row
            EXPECT_EQ(byte(12) | byte(13) << 8, 640u);
            EXPECT_EQ(byte(14) | byte(15) << 8, 480u);
            EXPECT_EQ(byte(66) | byte(67) << 8, 18u);  // bytes per row
            // The file ends with a marker byte and 256 palette entries of 3 bytes, so the marker
            // is 769 bytes before the end.
            EXPECT_EQ(byte(file.size() - 769), 0x0Cu);
            break;
        case 1:
            EXPECT_EQ(file.substr(0, 4), "FORM");
            EXPECT_EQ(file.substr(8, 8), std::string("ILBMBMHD\0\0\0\x14", 12).substr(0, 8));
            EXPECT_EQ(byte(28), 24u);                  // planes
            EXPECT_EQ(byte(36) << 8 | byte(37), 32u);  // page width
            // The FORM length is stored high byte first and leaves out the 8 bytes of the FORM
            // name and the length itself.
            EXPECT_EQ((byte(4) << 24 | byte(5) << 16 | byte(6) << 8 | byte(7)) + 8, file.size());
            break;
        default:
            break;
        }
    }
}

TEST_F(PictureFormats, ACodeWithoutAWriterFailsNamingItAndMakesNoFile)
{
    // 3 and 5 are gaps between the codes in kFormats, 42 lies above them and -1 below.
    for (const int code : {3, 5, 42, -1}) {
        WriteScript("nothing.pic", code);
        const ProgramRun queued = Queue();
        EXPECT_EQ(queued.status, 7) << code << queued.out << queued.err;
        const std::string text = "Output format " + std::to_string(code) + " writes no picture file";
        EXPECT_NE((queued.out + queued.err).find(text), std::string::npos) << queued.out << queued.err;
        // The same script loaded directly and not queued: the failure then ends the program with 2
        // where the queue gives 7.
        const ProgramRun direct = RunProgram({"-c", "\"scene.vnl\" LOAD"}, "", dir.path());
        EXPECT_EQ(direct.status, 2) << code;
        EXPECT_FALSE(Exists(dir.file("nothing.pic"))) << code;
    }
}

TEST_F(PictureFormats, APictureThatCannotBeWrittenWholeFailsInEveryFormat)
{
    for (const Format &f : kFormats) {
        // The limit and the ignored signal are set in a shell that then becomes the program
        // through exec. Both survive exec, and the status checked below is the program's own.
        WriteScript(f.name, f.code);
        // 1024 bytes is less than any of these pictures takes; the signal
        // is ignored so that the write fails instead of ending the run.
        const ProgramRun run = RunProgramAt(
            "/bin/bash", {"-c", std::string("ulimit -f 1; trap '' XFSZ; exec ") + VORN_PROGRAM + " -l scene.vnl"}, "",
            dir.path());
        EXPECT_EQ(run.status, 7) << f.code << run.out << run.err;
        // The picture's name is never touched. The delete writers leave
        // nothing; the others keep what they wrote under the temporary name
        // the message gives, as no ask callback is installed.
        const bool deletes = f.code == 6 || f.code == 9;
        EXPECT_FALSE(Exists(dir.file(f.name))) << f.code;
        const std::vector<std::string> kept = TemporariesBeside(dir.file(f.name));
        // This has to be an ASSERT, since kept[0] is read below for the formats that keep their
        // temporary file.
        ASSERT_EQ(kept.size(), deletes ? 0u : 1u) << f.code;
        EXPECT_NE(run.err.find(std::string("Cannot write picture ") + f.name + ": File too large"), std::string::npos)
            << f.code << run.err;
        if (!deletes) {
            const std::string keptName = std::filesystem::path(kept[0]).filename().string();
            EXPECT_NE(run.err.find("Incomplete picture kept as " + keptName), std::string::npos) << run.err;
        }
        EXPECT_TRUE(std::filesystem::is_empty(base())) << f.code;
        for (const std::string &k : kept)
            std::remove(k.c_str());
    }
}

TEST_F(PictureFormats, AnOutputNameThatIsADirectoryIsLeftAlone)
{
    std::filesystem::create_directory(dir.file("taken"));
    dir.write("taken/inside.txt", "keep");
    for (const Format &f : kFormats) {
        // One name serves every format, so the directory must survive all the runs in turn, and
        // the file inside shows that it was not replaced by an empty one.
        WriteScript("taken", f.code);
        const ProgramRun run = Queue();
        EXPECT_EQ(run.status, 7) << f.code << run.out << run.err;
        EXPECT_TRUE(std::filesystem::is_directory(dir.file("taken"))) << f.code;
        EXPECT_EQ(ReadFileText(dir.file("taken/inside.txt")), "keep") << f.code;
        EXPECT_TRUE(std::filesystem::is_empty(base())) << f.code;
    }
}

}  // namespace
