// The file writers driven through their class messages with hand-made rows,
// as the render drives them: the PCX run-length code byte for byte, preview
// rows in every format, an 8-bit preview row of background, the IFF
// writer's sizes after a failed row, its pad byte, an aborted picture and
// its alpha file, the Raw file's record and header, the JPEG writer's
// incomplete and failed pictures, and files no writer may remove.
#include "core/class_calls.h"
#include "core/engine_globals.h"
#include "model/class_system.h"
#include "model/render_settings.h"
#include "pictures/ren_out.h"
#include "pictures/write_pcx8_class.h"
#include "platform/kernel/kernel.h"
#include "platform/ui/ui.h"
#include "tests/support/file_limit.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

// Assembles four bytes most significant first, the order IFF sizes are stored in. Each char goes
// through uint8_t first: where char is signed, 0x80 would widen to a negative number and set the
// bits above it. The caller must make sure that at + 3 lies inside the string.
uint32_t Big32(const std::string &s, size_t at)
{
    return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
           uint8_t(s[at + 3]);
}

// Counts the calls of AskYes. SetUp resets it, so a count left by one test does not reach the
// next.
int g_asked = 0;
int AskYes(void *, const char *, const char *)
{
    ++g_asked;
    return 1;
}

class FileWriters : public ::testing::Test {
protected:
    // Builds a fresh class system on a zeroed global context, with a temporary directory for the
    // pictures and the profile file. A test then calls Geometry, Start, Row for each line, and
    // End.
    void SetUp() override
    {
        std::memset(&vorn, 0, sizeof vorn);
        g_vorn = &vorn;
        VnSetVorn(&vorn);
        WinInitHeadless();
        ASSERT_EQ(InitClassSystem(), 1);
        // Zeroed settings mean no flags and no ask callback until a test sets them. This has to
        // come before SetPath, which stores the file name in the same struct.
        std::memset(&settings, 0, sizeof settings);
        SetPath(dir.file("out.pic"));
        g_asked = 0;
        std::filesystem::create_directory(dir.file("base"));
        dir.write("vorn.ini", "[Paths]\nBase=" + dir.file("base") + "\n");
        KernelSetProfileFiles({dir.file("vorn.ini")});
        KernelRemovePrivateDir();
    }
    void TearDown() override
    {
        // Undoes SetUp: the private directory is removed while the test's profile file is still
        // set, and the class system is freed before the pointers to the context are cleared.
        KernelRemovePrivateDir();
        KernelSetProfileFiles({});
        VnClFree();
        VnSetVorn(nullptr);
        g_vorn = nullptr;
        WinReset();
    }
    // Keeps `path`, which the checks read, in step with settings.fileName, which the writers are
    // given. A name too long for the field is cut there but not in `path`, so a test with a long
    // name must check the stored length.
    void SetPath(const std::string &p)
    {
        path = p;
        std::snprintf(settings.fileName, sizeof settings.fileName, "%s", p.c_str());
    }
    // Fills the geometry for a picture as large as its frame, and writes the same size into the
    // shared settings. A second call therefore changes the settings of a writer already attached
    // to them. Sizes must fit in 16 bits.
    RenOutGeometry Geometry(int width, int height, uint32_t content)
    {
        RenOutGeometry g{};
        g.frameWidth = g.width = int16_t(width);
        g.frameHeight = g.height = int16_t(height);
        g.content = content;
        g.aspect = 1.0;
        settings.width = int16_t(width);
        settings.height = int16_t(height);
        return g;
    }
    // Attach and open a writer of the class; null when either fails.
    void *Start(unsigned classId, RenOutGeometry *g)
    {
        void *writer = VnObjCreate(classId, nullptr);
        if (!writer)
            return nullptr;
        // The || sends RO_OPEN only after the attach returned 1. The attach may also write to the
        // geometry, as the alpha test sees in g.requests.
        if (SendMsgTags(writer, RO_ATTACH, RO_GEOMETRY, g, RO_SETTINGS, &settings, 0) != 1 ||
            SendMsgTags(writer, RO_OPEN, 0) != 1) {
            // After a failure the writer is closed as unsuccessful and disposed of here, so a
            // caller that gets null has nothing left to release.
            SendMsgTags(writer, RO_CLOSE, RO_SUCCESS, 0, 0);
            VnSendMsg(writer, 2, 0);
            return nullptr;
        }
        return writer;
    }
    // The pixels are untyped because the row's layout follows the content given to Geometry:
    // RenOutPixel records for shaded pictures, 32-bit values for previews.
    intptr_t Row(void *writer, int y, const void *pixels, int32_t background = 0)
    {
        return SendMsgTags(writer, RO_LINE, RO_ROW, y, RO_PIXELS, pixels, RO_BACKGROUND, background, 0);
    }
    // Takes the result of the close before message 2 disposes of the object. The writer pointer
    // must not be used afterwards.
    intptr_t End(void *writer, int success)
    {
        const intptr_t result = SendMsgTags(writer, RO_CLOSE, RO_SUCCESS, success, 0);
        VnSendMsg(writer, 2, 0);
        return result;
    }
    bool Exists(const std::string &p) { return std::filesystem::exists(p); }
    // The incomplete picture a writer kept beside `path` under its
    // temporary name (the picture's name never holds one); "" when none.
    std::string Kept()
    {
        EXPECT_FALSE(Exists(path));
        const std::vector<std::string> kept = TemporariesBeside(path);
        EXPECT_EQ(kept.size(), 1u);
        // The expectation above does not stop the test, so an empty list has to be caught here
        // before back() is called.
        return kept.empty() ? "" : kept.back();
    }

    GlobalContext vorn;
    RenderSettings settings;
    TempDir dir;
    std::string path;
};

TEST(Pcx8Rle, RowsAreCodedByteForByte)
{
    using Bytes = std::vector<uint8_t>;
    // A count byte is 0xC0 plus a run length of at most 63, so 130 equal bytes give 0xFF, 0xFF and
    // 0xC4. A lone byte of 200 (0xC8) would itself read as a count and so needs 0xC1 before it;
    // the writer does the same for 64.
    const struct {
        const char *what;
        Bytes row, coded;
    } cases[] = {
        {"130 equal bytes: 63 + 63 + 4", Bytes(130, 7), {0xFF, 7, 0xFF, 7, 0xC4, 7}},
        {"a run of exactly 63", Bytes(63, 9), {0xFF, 9}},
        {"a run of 64", Bytes(64, 9), {0xFF, 9, 0xC1, 9}},
        {"a single 64 takes a count", {64}, {0xC1, 64}},
        {"a single 63 stands alone", {63}, {63}},
        {"a single 200", {200}, {0xC1, 200}},
        {"two equal bytes are a run", {5, 5}, {0xC2, 5}},
        {"a run stops at the row end", {1, 2, 2, 2}, {1, 0xC3, 2}},
        {"a different last byte stands alone", {3, 3, 4}, {0xC2, 3, 4}},
        {"nothing", {}, {}},
    };
    TempDir dir;
    for (const auto &c : cases) {
        const std::string name = dir.file("row.bin");
        FILE *file = std::fopen(name.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        // The extra byte keeps the vector from being empty, so data() points to real storage even
        // for the row of no bytes.
        std::vector<uint8_t> coded(Pcx8CodedLimit(c.row.size()) + 1);
        EXPECT_EQ(Pcx8WriteRle(c.row.data(), c.row.size(), file, coded.data()), 1) << c.what;
        // Closing flushes the buffered bytes, which must be on disk before the file is read back.
        std::fclose(file);
        const std::string bytes = ReadFileText(name);
        EXPECT_EQ(Bytes(bytes.begin(), bytes.end()), c.coded) << c.what;
    }
}

TEST_F(FileWriters, PreviewValuesBecomeGreyBytesInEveryFormat)
{
    // 300 has bit 8 set: white; 65536 has bits 8 to 15 clear: black.
    const int32_t values[] = {0, 255, 300, 65536, 256, -1, 65791};
    // A value with bits 8 to 15 clear keeps its low byte: 65791 is 65536 + 255 and gives 255. 256
    // has bit 8 set and -1 has every bit set, so both become white.
    const uint8_t grey[] = {0, 255, 255, 0, 255, 255, 255};
    const int n = int(std::size(values));
    const struct {
        unsigned classId;
        const char *decoder;
    } cases[] = {{CLASS_BMP_FILE, "bmptopnm"},   {CLASS_PPM_FILE, "pnmtopnm"}, {CLASS_IFF_FILE, "ilbmtoppm"},
                 {CLASS_BMP8_FILE, "bmptopnm"},  {CLASS_PCX8_FILE, "pcxtoppm"}, {CLASS_TGA_FILE, "tgatoppm"},
                 {CLASS_JPEG_FILE, "jpegtopnm"}};
    for (const auto &c : cases) {
        RenOutGeometry g = Geometry(n, 2, RO_CONTENT_PREVIEW);
        void *writer = Start(c.classId, &g);
        ASSERT_NE(writer, nullptr) << c.classId;
        // The background 7 equals none of the values, so no pixel here counts as background.
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(Row(writer, y, values, 7), 1) << c.classId;
        EXPECT_EQ(End(writer, 1), 1) << c.classId;
        int w = 0, h = 0;
        const std::string rgb = PpmPixels(CommandOutput(std::string(c.decoder) + " " + path + " 2>/dev/null"), &w, &h);
        ASSERT_EQ(rgb.size(), size_t(3 * n * 2)) << c.classId;
        for (int i = 0; i < 2 * n; ++i)
            for (int k = 0; k < 3; ++k) {
                const int want = grey[i % n], got = uint8_t(rgb[size_t(3 * i + k)]);
                // JPEG is lossy, and neighbouring black and white pixels disturb each other, so
                // its greys are compared with a tolerance. The other formats must return the exact
                // byte.
                if (c.classId == CLASS_JPEG_FILE)
                    EXPECT_NEAR(got, want, 40) << "JPEG value " << values[i % n];
                else
                    EXPECT_EQ(got, want) << c.classId << " value " << values[i % n];
            }
        std::remove(path.c_str());
    }
}

TEST_F(FileWriters, AnEightBitPreviewRowOfBackgroundIsOneRunPaddingIncluded)
{
    // Every pixel equals the background value passed to Row below, which makes the whole row
    // background.
    const int32_t values[5] = {77, 77, 77, 77, 77};
    RenOutGeometry g = Geometry(5, 1, RO_CONTENT_PREVIEW);
    void *writer = Start(CLASS_BMP8_FILE, &g);
    ASSERT_NE(writer, nullptr);
    EXPECT_EQ(Row(writer, 0, values, 77), 1);
    EXPECT_EQ(End(writer, 1), 1);
    const std::string file = ReadFileText(path);
    // 1078 bytes are the two BMP headers (14 + 40) and a palette of 256 entries of 4 bytes. The
    // row of 5 pixels is padded to a multiple of 4, which is 8.
    ASSERT_EQ(file.size(), 1078u + 8u);
    const std::string row = file.substr(1078);
    // The three pad bytes must hold the pixel code too, not zero.
    EXPECT_EQ(row, std::string(8, row[0]));
    // 77 has its top bits 010 010 01: code 0x49, whatever its position.
    EXPECT_NE(uint8_t(row[0]), 0);
}

TEST_F(FileWriters, AnIffRowThatFailsLeavesThePlaceholderSizesAndTheFile)
{
    RenOutGeometry g = Geometry(10, 2, RO_CONTENT_SHADED);
    void *writer = Start(CLASS_IFF_FILE, &g);
    ASSERT_NE(writer, nullptr);
    std::vector<RenOutPixel> row(10, RenOutPixel{10, 200, 30, 255, 1.0, 0, 0});
    // A red that changes from pixel to pixel gives the low bit planes mixed bits instead of one
    // flat run.
    for (int i = 0; i < 10; ++i)
        row[size_t(i)].red = uint8_t(i * 25);
    // The headers take 48 bytes, so a limit of 60 leaves 12 for the body. One row has 24 plane
    // rows of at least 2 packed bytes each, 48 in all, and cannot fit. The later row must fail as
    // well, yet the unsuccessful close still returns 1.
    WithFileLimit(60, [&] {
        EXPECT_EQ(Row(writer, 0, row.data()), 0);
        EXPECT_EQ(Row(writer, 1, row.data()), 0);
        EXPECT_EQ(End(writer, 0), 1);
    });
    const std::string file = ReadFileText(Kept());
    // 48 is the FORM header with its type (12), the BMHD chunk (8 + 20) and the BODY header (8).
    // The FORM size is therefore at offset 4 and the BODY size at 44.
    ASSERT_GE(file.size(), 48u);
    EXPECT_EQ(Big32(file, 4), 0x80000001u);
    EXPECT_EQ(Big32(file, 44), 0x80000001u);
    // The page width is 16 bytes into the BMHD data, which starts at offset 20. Ten pixels round
    // up to 16, a whole number of 16-bit words.
    EXPECT_EQ(file.substr(36, 2), std::string("\0\x10", 2));  // page width 16
}

TEST_F(FileWriters, AnIffBodyOfOddLengthEndsWithAPadThatTheFormCounts)
{
    // Red 1 sets only plane 0 (a literal of two bytes, 3 packed); the other
    // 23 plane rows are zero (2 packed each): a body of 49 bytes.
    RenOutGeometry g = Geometry(10, 1, RO_CONTENT_SHADED);
    void *writer = Start(CLASS_IFF_FILE, &g);
    ASSERT_NE(writer, nullptr);
    std::vector<RenOutPixel> row(10, RenOutPixel{1, 0, 0, 255, 1.0, 0, 0});
    EXPECT_EQ(Row(writer, 0, row.data()), 1);
    EXPECT_EQ(End(writer, 1), 1);
    const std::string file = ReadFileText(path);
    ASSERT_EQ(file.size(), 48u + 49u + 1u);
    // The BODY size leaves the pad byte out, while the FORM size includes it: 98 bytes in the file
    // give 90.
    EXPECT_EQ(Big32(file, 44), 49u);
    EXPECT_EQ(Big32(file, 4), file.size() - 8);
    EXPECT_EQ(file.back(), '\0');
    int w = 0, h = 0;
    const std::string rgb = PpmPixels(CommandOutput("ilbmtoppm " + path + " 2>/dev/null"), &w, &h);
    ASSERT_EQ(rgb.size(), 30u);
    EXPECT_EQ(rgb.substr(0, 3), std::string("\x01\0\0", 3));
}

TEST_F(FileWriters, AnAbortedIffPictureIsWellFormedWithFewerRows)
{
    RenOutGeometry g = Geometry(12, 4, RO_CONTENT_SHADED);
    void *writer = Start(CLASS_IFF_FILE, &g);
    ASSERT_NE(writer, nullptr);
    std::vector<RenOutPixel> row(12, RenOutPixel{200, 100, 50, 255, 1.0, 0, 0});
    EXPECT_EQ(Row(writer, 0, row.data()), 1);
    // Only one of four rows was sent. Unlike after a failed row, the close still patches both
    // sizes, so a reader can walk the chunks.
    EXPECT_EQ(End(writer, 0), 1);
    const std::string file = ReadFileText(Kept());
    const uint32_t body = Big32(file, 44);
    EXPECT_EQ(Big32(file, 4), file.size() - 8);
    EXPECT_EQ(48 + body + (body & 1), file.size());
    EXPECT_EQ(file.substr(22, 2), std::string("\0\x04", 2));  // the header still says 4 rows
}

TEST_F(FileWriters, AlphaGoesToAnIffFileWithATwoLetterPrefix)
{
    std::filesystem::create_directory(dir.file("pics"));
    SetPath(dir.file("pics/name.iff"));
    // The flag must be set before Start, because the attach acts on it: it requests alpha in the
    // geometry and checks the length of the alpha name.
    settings.flags = RS_ALPHA;
    RenOutGeometry g = Geometry(5, 2, RO_CONTENT_SHADED);
    void *writer = Start(CLASS_IFF_FILE, &g);
    ASSERT_NE(writer, nullptr);
    EXPECT_NE(g.requests & RO_REQUEST_ALPHA, 0u);
    std::vector<RenOutPixel> row(5);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 5; ++x)
            row[size_t(x)] = RenOutPixel{uint8_t(x * 50), 7, 9, uint8_t(x * 60 + y), 1.0, 0, 0};
        EXPECT_EQ(Row(writer, y, row.data()), 1);
    }
    EXPECT_EQ(End(writer, 1), 1);
    // The prefix goes before the file name, not before the whole path, so the alpha file lands in
    // the same directory.
    const std::string alpha = dir.file("pics/a_name.iff");
    ASSERT_TRUE(Exists(alpha));
    EXPECT_EQ(uint8_t(ReadFileText(alpha)[28]), 8);  // planes
    int w = 0, h = 0;
    const std::string rgb = PpmPixels(CommandOutput("ilbmtoppm " + alpha + " 2>/dev/null"), &w, &h);
    ASSERT_EQ(rgb.size(), 30u);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(uint8_t(rgb[size_t(3 * (y * 5 + x))]), x * 60 + y) << x << "," << y;
    const std::string colour = PpmPixels(CommandOutput("ilbmtoppm " + path + " 2>/dev/null"), &w, &h);
    ASSERT_EQ(colour.size(), 30u);
    // The fifth pixel of the first row has red 4 * 50 = 200, while its alpha is 240. The colour
    // file must carry the former.
    EXPECT_EQ(uint8_t(colour[3 * 4]), 200);

    // An alpha name that would not fit whole is refused, not cut; without
    // alpha the same picture name is fine.
    SetPath(dir.file(std::string(255 - dir.path().size() - 1, 'n')));
    // Two more letters would make 257 characters. The full 255 must have reached the settings
    // uncut, or the refusal below would prove nothing.
    ASSERT_EQ(std::strlen(settings.fileName), 255u);
    void *refusing = VnObjCreate(CLASS_IFF_FILE, nullptr);
    EXPECT_EQ(SendMsgTags(refusing, RO_ATTACH, RO_GEOMETRY, &g, RO_SETTINGS, &settings, 0), 0);
    settings.flags = 0;
    // A refused attach leaves the object usable, so the same writer accepts the name once alpha is
    // off. It was not opened and is disposed of without a close.
    EXPECT_EQ(SendMsgTags(refusing, RO_ATTACH, RO_GEOMETRY, &g, RO_SETTINGS, &settings, 0), 1);
    VnSendMsg(refusing, 2, 0);
}

TEST_F(FileWriters, ARawFileStoresEachPixelIn24BytesBehindItsHeader)
{
    RenOutGeometry g = Geometry(2, 1, RO_CONTENT_SHADED);
    void *writer = Start(CLASS_RAW_FILE, &g);
    ASSERT_NE(writer, nullptr);
    const RenOutPixel row[2] = {{1, 2, 3, 4, 100000.0, -2, 300}, {5, 6, 7, 8, 0.5, 7, -1}};
    EXPECT_EQ(Row(writer, 0, row), 1);
    EXPECT_EQ(End(writer, 1), 1);
    const std::string file = ReadFileText(path);
    // The record holds four colour bytes, the depth as a double at offset 8 and two 16-bit extras
    // at 16 and 18. Bytes 4 to 7 are not compared.
    ASSERT_EQ(file.size(), 12u + 48u);
    const std::string first = file.substr(12, 24);
    EXPECT_EQ(first.substr(0, 4), "\x01\x02\x03\x04");
    EXPECT_EQ(first.substr(8, 8), std::string("\0\0\0\0\0\x6a\xf8\x40", 8));  // 100000.0
    // The extras are little-endian: -2 is FE FF and 300 (0x012C) is 2C 01.
    EXPECT_EQ(first.substr(16, 4), std::string("\xfe\xff\x2c\x01", 4));
    EXPECT_EQ(file.substr(12 + 24 + 16, 4), std::string("\x07\0\xff\xff", 4));

    const struct {
        int width, height;
        uint32_t content;
        size_t size;
    } sizes[] = {{640, 512, RO_CONTENT_SHADED, 12 + 512 * 640 * 24},
                 {640, 512, RO_CONTENT_PREVIEW, 12 + 512 * 640 * 4},
                 {17, 9, RO_CONTENT_SHADED, 3684}};
    for (const auto &s : sizes) {
        RenOutGeometry big = Geometry(s.width, s.height, s.content);
        void *raw = Start(CLASS_RAW_FILE, &big);
        ASSERT_NE(raw, nullptr);
        // Preview rows need only 4 bytes per pixel, so this buffer is more than large enough for
        // both contents.
        std::vector<RenOutPixel> pixels(size_t(s.width));
        for (int y = 0; y < s.height; ++y)
            ASSERT_EQ(Row(raw, y, pixels.data()), 1);
        EXPECT_EQ(End(raw, 1), 1);
        EXPECT_EQ(std::filesystem::file_size(path), s.size);
        if (s.width == 640) {
            const char preview = s.content == RO_CONTENT_PREVIEW ? 1 : 0;
            // Unlike the records, the header stores its sizes high byte first: 640 is 02 80 and
            // 512 is 02 00. Byte 4 tells a preview from a shaded picture, and the remaining seven
            // are zero.
            EXPECT_EQ(ReadFileText(path).substr(0, 12),
                      std::string("\x02\x80\x02\x00", 4) + std::string(1, preview) + std::string(7, '\0'));
        }
    }
}

TEST_F(FileWriters, AJpegPictureIsMadeOnlyFromACompleteTemporaryFile)
{
    RenOutGeometry g = Geometry(4, 2, RO_CONTENT_SHADED);
    std::vector<RenOutPixel> row(4, RenOutPixel{200, 10, 10, 255, 1.0, 0, 0});
    const struct {
        const char *what;
        bool tags;
        int success;
        intptr_t result;
        bool made;
    } cases[] = {
        {"complete", true, 1, 1, true},
        {"aborted", true, 0, 1, false},
        {"closed without tags", false, 0, 1, false},
    };
    for (const auto &c : cases) {
        void *writer = Start(CLASS_JPEG_FILE, &g);
        ASSERT_NE(writer, nullptr) << c.what;
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(Row(writer, y, row.data()), 1);
        // A close without tags carries no RO_SUCCESS and must count as unsuccessful: no picture is
        // made, though the close itself returns 1.
        const intptr_t result = c.tags ? SendMsgTags(writer, RO_CLOSE, RO_SUCCESS, c.success, 0)
                                       : VnSendMsg(writer, RO_CLOSE, 0);
        VnSendMsg(writer, 2, 0);
        EXPECT_EQ(result, c.result) << c.what;
        EXPECT_EQ(Exists(path), c.made) << c.what;
        // The rows go to this temporary file, which must be gone after the close whatever the
        // outcome.
        const std::string tmp = KernelPrivateFile("tmp.ppm");
        EXPECT_FALSE(Exists(tmp)) << c.what;
        std::remove(path.c_str());
    }
    // A JPEG file that cannot be made fails the close and leaves nothing.
    SetPath(dir.file("missing/out.jpg"));
    void *writer = Start(CLASS_JPEG_FILE, &g);
    // Start succeeds although the directory does not exist, because the JPEG path is not needed
    // until the close.
    ASSERT_NE(writer, nullptr);
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(Row(writer, y, row.data()), 1);
    EXPECT_EQ(End(writer, 1), 0);
    EXPECT_FALSE(Exists(KernelPrivateFile("tmp.ppm")));
}

TEST_F(FileWriters, AFailedOpenRemovesNothingEvenWhenAskedTo)
{
    // An empty directory would go with a plain remove().
    std::filesystem::create_directory(dir.file("empty"));
    SetPath(dir.file("empty"));
    settings.askCallback = AskYes;
    for (const unsigned id : {CLASS_IFF_FILE, CLASS_TGA_FILE, CLASS_RAW_FILE, CLASS_BMP_FILE, CLASS_BMP8_FILE,
                              CLASS_PCX8_FILE, CLASS_PPM_FILE, CLASS_JPEG_FILE}) {
        RenOutGeometry g = Geometry(3, 2, RO_CONTENT_SHADED);
        void *writer = VnObjCreate(id, nullptr);
        ASSERT_EQ(SendMsgTags(writer, RO_ATTACH, RO_GEOMETRY, &g, RO_SETTINGS, &settings, 0), 1) << id;
        // The open is sent directly instead of through Start, which would dispose of the writer on
        // failure before the unsuccessful close could be tried on it.
        const intptr_t opened = SendMsgTags(writer, RO_OPEN, 0);
        if (opened) {
            std::vector<RenOutPixel> row(3);
            Row(writer, 0, row.data());  // JPEG: the temporary file opens
        }
        // JPEG alone opens here, since its rows go to a temporary file. The others open the
        // picture's own path, which is a directory, and fail.
        EXPECT_EQ(opened, id == CLASS_JPEG_FILE) << id;
        End(writer, 0);
        EXPECT_TRUE(std::filesystem::is_directory(dir.file("empty"))) << id;
    }
    // The callback would have answered yes, so the directory must survive because no writer asked
    // or removed it.
    EXPECT_EQ(g_asked, 0);
}

TEST_F(FileWriters, AnOpenWriterRefusesASecondAttachUntilItsClose)
{
    for (const unsigned id : {CLASS_IFF_FILE, CLASS_TGA_FILE, CLASS_RAW_FILE, CLASS_BMP_FILE, CLASS_BMP8_FILE,
                              CLASS_PCX8_FILE, CLASS_PPM_FILE, CLASS_JPEG_FILE}) {
        RenOutGeometry g = Geometry(3, 2, RO_CONTENT_SHADED);
        void *writer = Start(id, &g);
        ASSERT_NE(writer, nullptr) << id;
        // This call also sets the shared settings to a width of 300 while the writer is open at 3.
        RenOutGeometry wider = Geometry(300, 2, RO_CONTENT_SHADED);
        EXPECT_EQ(SendMsgTags(writer, RO_ATTACH, RO_GEOMETRY, &wider, RO_SETTINGS, &settings, 0), 0) << id;
        std::vector<RenOutPixel> row(3);
        // The row holds three pixels. Had the refused attach changed the writer's width to 300,
        // this call would read past the end of the vector.
        EXPECT_EQ(Row(writer, 0, row.data()), 1) << id;
        EXPECT_EQ(SendMsgTags(writer, RO_CLOSE, RO_SUCCESS, 0, 0), 1) << id;
        // The close frees the same object for a new attach, which is now accepted with the wider
        // geometry.
        EXPECT_EQ(SendMsgTags(writer, RO_ATTACH, RO_GEOMETRY, &wider, RO_SETTINGS, &settings, 0), 1) << id;
        VnSendMsg(writer, 2, 0);
        std::remove(path.c_str());
    }
}

}  // namespace
