// The Targa writer driven through its class messages as the render drives
// it, the files read back with independent readers (netpbm and
// ImageMagick); SafeWrite on a full disk; the output of formats that write
// no file; the interlacer's pictures with nothing to merge.
#include "core/class_calls.h"
#include "core/engine_globals.h"
#include "model/class_system.h"
#include "model/render_settings.h"
#include "pictures/field_interlacer.h"
#include "pictures/ren_out.h"
#include "pictures/safe_write.h"
#include "platform/ui/ui.h"
#include "stand/render_picture.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The tests create output objects by class number, send them attach, open, rows and close, and
// check the return values, the geometry and the files left on disk. The fixture supplies what the
// objects rely on: a zeroed global context, the class system, a user interface without a display
// that counts message boxes, and settings that name a file in a temporary directory. An attach
// answers through the geometry, adding request bits and the chain head that later messages go to.
// The questions asked about unfinished pictures are counted in globals, which a test resets before
// it relies on them.
constexpr unsigned kTgaClass = 161;

// Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string, so
// check the size before indexing.
std::string ReadAll(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Rgba {
    uint8_t r, g, b, a;
};

// Each channel has its own formula, so swapped channels, rows or columns show up. Larger pictures
// wrap at 8 bits, for example red at x = 7, y = 0 is 280 - 256 = 24; the sender and the check both
// call this function, so they wrap alike.
Rgba Pattern(int x, int y) { return {uint8_t(x * 40 + y), uint8_t(y * 60 + 3), uint8_t(255 - x * 30), uint8_t(x * 50 + y)}; }

class TgaWriter : public ::testing::Test {
protected:
    // The context is installed before the class system starts. Zeroed settings mean no flags and
    // no ask callback, so a test sets just what it needs.
    void SetUp() override
    {
        std::memset(&vorn, 0, sizeof vorn);
        g_vorn = &vorn;
        VnSetVorn(&vorn);
        WinInitHeadless();
        ASSERT_EQ(InitClassSystem(), 1);
        std::memset(&settings, 0, sizeof settings);
        path = dir.file("out.tga");
        std::snprintf(settings.fileName, sizeof settings.fileName, "%s", path.c_str());
    }
    // The classes are freed while the context is still installed; the global pointers are cleared
    // afterwards because the context is a member and dies with the fixture.
    void TearDown() override
    {
        VnClFree();
        VnSetVorn(nullptr);
        g_vorn = nullptr;
        WinReset();
    }

    // Requests and chain head start out as zero, so whatever a test finds there was put in by an
    // attach.
    RenOutGeometry Geometry(int width, int height, uint32_t content)
    {
        RenOutGeometry g{};
        g.frameWidth = g.width = static_cast<int16_t>(width);
        g.frameHeight = g.height = static_cast<int16_t>(height);
        g.content = content;
        g.aspect = 1.0;
        return g;
    }

    // Attach, open, every row from `row`, close with success; the writer
    // is deleted afterwards. Returns false at the first refused step.
    bool WritePicture(RenOutGeometry *g, const std::function<void(int, std::vector<RenOutPixel> &)> &row)
    {
        void *writer = VnObjCreate(kTgaClass, nullptr);
        if (!writer)
            return false;
        // The && chain stops at the first failure, so the open is sent only when the attach
        // succeeded and made the writer the chain head.
        bool ok = SendMsgTags(writer, RO_ATTACH, RO_GEOMETRY, g, RO_SETTINGS, &settings, 0) == 1 &&
                  g->chainHead == writer && SendMsgTags(g->chainHead, RO_OPEN, 0) == 1;
        // One buffer serves all rows, and the callback overwrites it for each. It is sized after
        // the attach, from the width the geometry then holds.
        std::vector<RenOutPixel> pixels(static_cast<size_t>(g->width));
        for (int y = 0; ok && y < g->height; ++y) {
            row(y, pixels);
            ok = SendMsgTags(g->chainHead, RO_LINE, RO_ROW, y, RO_PIXELS, pixels.data(), 0) == 1;
        }
        // The close is sent even after a failed step, with success 0. Testing ok last keeps an
        // earlier failure from being hidden by a close that works.
        ok = SendMsgTags(writer, RO_CLOSE, RO_SUCCESS, ok ? 1 : 0, 0) == 1 && ok;
        VnSendMsg(writer, 2, 0);
        return ok;
    }

    // Installed globally by address, so it has to live until TearDown has cleared the pointers.
    GlobalContext vorn;
    RenderSettings settings;
    TempDir dir;
    std::string path;
};

struct TgaCase {
    int width, height;
    bool alpha;
};

class TgaPictures : public TgaWriter, public ::testing::WithParamInterface<TgaCase> {};

// The same picture is checked three ways: the raw header bytes and file size, the colours through
// netpbm, and the colours with alpha through ImageMagick. A mistake in the writer's own view of
// the format cannot hide, since no code of the program reads the file back.
TEST_P(TgaPictures, IndependentReadersSeeTheRowsThatWereSent)
{
    const TgaCase c = GetParam();
    if (c.alpha)
        settings.flags |= RS_ALPHA;
    RenOutGeometry g = Geometry(c.width, c.height, RO_CONTENT_SHADED);
    ASSERT_TRUE(WritePicture(&g, [&](int y, std::vector<RenOutPixel> &row) {
        for (int x = 0; x < c.width; ++x) {
            const Rgba p = Pattern(x, y);
            row[size_t(x)] = {p.r, p.g, p.b, p.a, kRenOutNoDepth, 0, 0};
        }
    }));
    // The attach reports in the geometry what the writer needs from the render; alpha is asked for
    // only when the settings carry the alpha flag.
    EXPECT_NE(g.requests & RO_REQUEST_WRITER, 0u);
    EXPECT_EQ((g.requests & RO_REQUEST_ALPHA) != 0, c.alpha);

    const std::string file = ReadAll(path);
    const int bytesPerPixel = c.alpha ? 4 : 3;
    // An 18-byte header and then unpacked, unpadded pixels: 5 x 3 without alpha is 18 + 45 = 63
    // bytes, and 7 x 5 with alpha is 18 + 140 = 158.
    ASSERT_EQ(file.size(), size_t(18 + c.width * c.height * bytesPerPixel));
    // In the Targa header byte 2 is the image type, 2 for uncompressed true colour, byte 16 the
    // bits per pixel, and bit 0x20 of byte 17 says that the top row comes first.
    EXPECT_EQ(uint8_t(file[2]), 2);
    EXPECT_EQ(uint8_t(file[16]), c.alpha ? 32 : 24);
    EXPECT_EQ(uint8_t(file[17]), 0x20);

    int w = 0, h = 0;
    const std::string rgb = PpmPixels(CommandOutput("tgatoppm '" + path + "' 2>/dev/null"), &w, &h);
    ASSERT_EQ(w, c.width);
    ASSERT_EQ(h, c.height);
    ASSERT_EQ(rgb.size(), size_t(c.width * c.height * 3));
    // The PPM from netpbm holds no alpha, so this second reader is the one that checks it. For a
    // 24-bit file it must report 255, fully opaque.
    const std::string rgba = CommandOutput("/usr/bin/convert '" + path + "' -depth 8 rgba:- 2>/dev/null");
    ASSERT_EQ(rgba.size(), size_t(c.width * c.height * 4));
    EXPECT_EQ(CommandOutput("/usr/bin/identify -format '%w %h' '" + path + "' 2>/dev/null"),
              std::to_string(c.width) + " " + std::to_string(c.height));
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) {
            const Rgba p = Pattern(x, y);
            // Pixels are counted from the top left, so a picture stored upside down would fail in
            // all but its middle row.
            const size_t i = size_t(y * c.width + x);
            EXPECT_EQ(uint8_t(rgb[3 * i]), p.r) << x << "," << y;
            EXPECT_EQ(uint8_t(rgb[3 * i + 1]), p.g) << x << "," << y;
            EXPECT_EQ(uint8_t(rgb[3 * i + 2]), p.b) << x << "," << y;
            EXPECT_EQ(uint8_t(rgba[4 * i]), p.r) << x << "," << y;
            EXPECT_EQ(uint8_t(rgba[4 * i + 1]), p.g) << x << "," << y;
            EXPECT_EQ(uint8_t(rgba[4 * i + 2]), p.b) << x << "," << y;
            EXPECT_EQ(uint8_t(rgba[4 * i + 3]), c.alpha ? p.a : 255) << x << "," << y;
        }
}

INSTANTIATE_TEST_SUITE_P(Sizes, TgaPictures,
                         ::testing::Values(TgaCase{1, 1, false}, TgaCase{5, 3, false}, TgaCase{64, 48, false},
                                           TgaCase{4, 2, true}, TgaCase{7, 5, true}));

TEST_F(TgaWriter, PreviewRowsBecomeGreyBytesAndNeverCarryAlpha)
{
    // Alpha is switched on to show that preview content overrides it: no alpha request, and 24
    // bits per pixel in the file.
    settings.flags |= RS_ALPHA;
    const int32_t values[] = {0, 7, 255, 256, 300, 65536, 65537, -1};
    const int n = int(std::size(values));
    RenOutGeometry g = Geometry(n, 2, RO_CONTENT_PREVIEW);
    void *writer = VnObjCreate(kTgaClass, nullptr);
    ASSERT_EQ(SendMsgTags(writer, RO_ATTACH, RO_GEOMETRY, &g, RO_SETTINGS, &settings, 0), 1);
    EXPECT_EQ(g.requests & RO_REQUEST_ALPHA, 0u);
    ASSERT_EQ(SendMsgTags(writer, RO_OPEN, 0), 1);
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(SendMsgTags(writer, RO_LINE, RO_ROW, y, RO_PIXELS, values, RO_BACKGROUND, 0, 0), 1);
    EXPECT_EQ(SendMsgTags(writer, RO_CLOSE, RO_SUCCESS, 1, 0), 1);
    VnSendMsg(writer, 2, 0);

    EXPECT_EQ(uint8_t(ReadAll(path)[16]), 24);
    int w = 0, h = 0;
    const std::string rgb = PpmPixels(CommandOutput("tgatoppm '" + path + "' 2>/dev/null"), &w, &h);
    ASSERT_EQ(rgb.size(), size_t(3 * n * 2));
    // The results agree with taking the low 16 bits as an unsigned value and capping it at 255:
    // 256 and 300 give 255, 65536 gives 0, 65537 gives 1, and -1 becomes 65535 and so 255.
    const uint8_t expected[] = {0, 7, 255, 255, 255, 0, 1, 255};
    // The offset n + i picks the second row, so the check also covers where that row starts.
    for (int i = 0; i < n; ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(uint8_t(rgb[size_t(3 * (n + i) + k)]), expected[i]) << values[i];
}

TEST_F(TgaWriter, AttachNeedsGeometryAndSettingsAndQueryAnswersCapabilities)
{
    void *writer = VnObjCreate(kTgaClass, nullptr);
    RenOutGeometry g = Geometry(2, 2, RO_CONTENT_SHADED);
    // An attach that lacks the settings, the geometry or both returns 0 and must not enter the
    // writer in the chain.
    EXPECT_EQ(SendMsgTags(writer, RO_ATTACH, RO_GEOMETRY, &g, 0), 0);
    EXPECT_EQ(SendMsgTags(writer, RO_ATTACH, RO_SETTINGS, &settings, 0), 0);
    EXPECT_EQ(VnSendMsg(writer, RO_ATTACH, 0), 0);
    EXPECT_EQ(g.chainHead, nullptr);
    // Starts at a value other than the expected answer, so a query that stored nothing would be
    // noticed. A query without the tag still succeeds.
    uint32_t caps = 1;
    EXPECT_EQ(SendMsgTags(writer, RO_QUERY, RO_CAPS, &caps, 0), 1);
    EXPECT_EQ(caps, 0x31u);
    EXPECT_EQ(VnSendMsg(writer, RO_QUERY, 0), 1);
    // Rows before an open are refused.
    RenOutPixel pixel{};
    EXPECT_EQ(SendMsgTags(writer, RO_LINE, RO_ROW, 0, RO_PIXELS, &pixel, 0), 0);
    VnSendMsg(writer, 2, 0);
}

// The callback is a plain function, so the tests talk to it through these two globals: the number
// of calls and the answer to give.
int g_asked = 0;
int g_askAnswer = 0;
// A non-zero answer lets the writer delete the unfinished picture; 0 keeps it.
int Ask(void *, const char *, const char *)
{
    ++g_asked;
    return g_askAnswer;
}

TEST_F(TgaWriter, AnIncompletePictureIsDeletedOnlyWhenTheAskCallbackSaysSo)
{
    struct Case {
        bool callback;
        int answer;
        int success;
        bool asked, kept;
    };
    // The question needs both an installed callback and a close without success. The file goes
    // only when it is asked and the answer is 1.
    const Case cases[] = {
        {false, 1, 0, false, true},  // nothing installed: the file stays
        {true, 0, 0, true, true},
        {true, 1, 0, true, false},
        {true, 1, 1, false, true},  // complete: nobody is asked
    };
    for (const Case &c : cases) {
        g_asked = 0;
        g_askAnswer = c.answer;
        settings.askCallback = c.callback ? Ask : nullptr;
        RenOutGeometry g = Geometry(3, 2, RO_CONTENT_SHADED);
        void *writer = VnObjCreate(kTgaClass, nullptr);
        ASSERT_EQ(SendMsgTags(writer, RO_ATTACH, RO_GEOMETRY, &g, RO_SETTINGS, &settings, 0), 1);
        ASSERT_EQ(SendMsgTags(writer, RO_OPEN, 0), 1);
        std::vector<RenOutPixel> row(3);
        // One of the two rows is sent in all four cases. The last case still counts as complete,
        // so the success value of the close decides, not the number of rows written.
        EXPECT_EQ(SendMsgTags(writer, RO_LINE, RO_ROW, 0, RO_PIXELS, row.data(), 0), 1);
        EXPECT_EQ(SendMsgTags(writer, RO_CLOSE, RO_SUCCESS, c.success, 0), 1);
        VnSendMsg(writer, 2, 0);
        EXPECT_EQ(g_asked > 0, c.asked) << c.answer << c.success;
        // A complete picture takes its name; an incomplete one that stays
        // keeps its temporary name, and the picture's name is not touched.
        const std::vector<std::string> temporaries = TemporariesBeside(path);
        // Kept and complete means the final name exists and no temporary is left; kept but
        // incomplete means exactly one temporary and no final name; deleted means neither.
        EXPECT_EQ(std::ifstream(path).good(), c.kept && c.success) << c.answer << c.success;
        EXPECT_EQ(temporaries.size(), c.kept && !c.success ? 1u : 0u) << c.answer << c.success;
        // Whatever is left is removed, or it would be counted in the next case.
        std::remove(path.c_str());
        for (const std::string &t : temporaries)
            std::remove(t.c_str());
    }
}

TEST_F(TgaWriter, AFileThatCannotBeMadeFailsTheOpenAndTheCloseCopes)
{
    // The directories do not exist, so no file can be made. The open returns 0, but the close must
    // still return 1 and must not ask about a file that was never there.
    std::snprintf(settings.fileName, sizeof settings.fileName, "%s", dir.file("no/such/dir/x.tga").c_str());
    settings.askCallback = Ask;
    g_asked = 0;
    RenOutGeometry g = Geometry(2, 2, RO_CONTENT_SHADED);
    void *writer = VnObjCreate(kTgaClass, nullptr);
    ASSERT_EQ(SendMsgTags(writer, RO_ATTACH, RO_GEOMETRY, &g, RO_SETTINGS, &settings, 0), 1);
    EXPECT_EQ(SendMsgTags(writer, RO_OPEN, 0), 0);
    EXPECT_EQ(SendMsgTags(writer, RO_CLOSE, RO_SUCCESS, 0, 0), 1);
    EXPECT_EQ(g_asked, 0);
    // The writer runs the cycle again once the path is good.
    std::snprintf(settings.fileName, sizeof settings.fileName, "%s", path.c_str());
    // The same writer object is used again after its failed cycle, and a fresh attach comes before
    // the new open.
    ASSERT_EQ(SendMsgTags(writer, RO_ATTACH, RO_GEOMETRY, &g, RO_SETTINGS, &settings, 0), 1);
    EXPECT_EQ(SendMsgTags(writer, RO_OPEN, 0), 1);
    EXPECT_EQ(VnSendMsg(writer, RO_CLOSE, 0), 1);
    EXPECT_EQ(g_asked, 1);  // a close without tags counts as not complete
    VnSendMsg(writer, 2, 0);
}

TEST_F(TgaWriter, AFullDiskAsksAndCancelFailsTheRowWrite)
{
    // On Linux this device can be opened, but writing to it fails with ENOSPC, which stands in for
    // a full disk.
    std::snprintf(settings.fileName, sizeof settings.fileName, "/dev/full");
    RenOutGeometry g = Geometry(4, 2, RO_CONTENT_SHADED);
    void *writer = VnObjCreate(kTgaClass, nullptr);
    ASSERT_EQ(SendMsgTags(writer, RO_ATTACH, RO_GEOMETRY, &g, RO_SETTINGS, &settings, 0), 1);
    // The header write fails too, yet the open counts as done.
    EXPECT_EQ(SendMsgTags(writer, RO_OPEN, 0), 1);
    // The failed header has already raised at least one box, so this count is the baseline; the
    // row must add exactly one more and return 0.
    const int boxes = WinTestBoxCount();
    EXPECT_GE(boxes, 1);
    std::vector<RenOutPixel> row(4);
    EXPECT_EQ(SendMsgTags(writer, RO_LINE, RO_ROW, 0, RO_PIXELS, row.data(), 0), 0);
    EXPECT_EQ(WinTestBoxCount(), boxes + 1);
    EXPECT_EQ(SendMsgTags(writer, RO_CLOSE, RO_SUCCESS, 0, 0), 1);
    VnSendMsg(writer, 2, 0);
}

TEST_F(TgaWriter, SafeWriteAsksOnlyWhenTheDiskIsFull)
{
    const char data[] = "abcdef";
    // The stored error outlives a single call, so it is cleared before the first failure is
    // provoked.
    SafeWriteClearError();
    FILE *full = std::fopen("/dev/full", "wb");
    ASSERT_NE(full, nullptr);
    // Six bytes would normally just sit in the stdio buffer and count as written. A result of 0
    // means the data is pushed out to the device before the call returns.
    EXPECT_EQ(SafeWrite(data, 1, 6, full), 0u);
    EXPECT_EQ(WinTestBoxCount(), 1);
    EXPECT_EQ(SafeWriteError(), ENOSPC);  // the reason the picture's message gives
    std::fclose(full);

    const std::string name = dir.file("plain.bin");
    FILE *good = std::fopen(name.c_str(), "wb");
    ASSERT_NE(good, nullptr);
    // Like fwrite, the result counts elements, not bytes: three elements of two bytes return 3.
    EXPECT_EQ(SafeWrite(data, 2, 3, good), 3u);
    std::fclose(good);
    EXPECT_EQ(ReadAll(name), "abcdef");

    // Any other failure: no box, the write fails.
    FILE *readOnly = std::fopen(name.c_str(), "rb");
    ASSERT_NE(readOnly, nullptr);
    EXPECT_EQ(SafeWrite(data, 1, 6, readOnly), 0u);
    EXPECT_EQ(SafeWriteError(), ENOSPC);  // the first failure is the one kept
    SafeWriteClearError();
    EXPECT_EQ(SafeWrite(data, 1, 6, readOnly), 0u);
    // Once cleared, the error takes the code of the next failure, EBADF for writing to a stream
    // opened for reading.
    EXPECT_EQ(SafeWriteError(), EBADF);
    std::fclose(readOnly);
    EXPECT_EQ(SafeWrite(data, 1, 6, nullptr), 0u);
    // Still the one box from the full disk: neither the read-only stream nor the null one raised
    // another.
    EXPECT_EQ(WinTestBoxCount(), 1);
}

TEST_F(TgaWriter, EveryFormatCodeHasItsWriterAndOtherCodesHaveNone)
{
    // Class 0 means that the code has no writer. Codes 0 and 4 share class 164.
    const struct {
        int format, classId;
    } cases[] = {{0, 164}, {1, 160}, {2, 161}, {3, 0}, {4, 164}, {5, 0},  {6, 167},
                 {7, 165}, {8, 166}, {9, 169}, {10, 0}, {42, 0}, {-1, 0}};
    for (const auto &c : cases) {
        settings.outputFormat = static_cast<int16_t>(c.format);
        // The class is both returned and stored in the settings, and the two must agree.
        EXPECT_EQ(OutputClassForFormat(&settings), c.classId) << c.format;
        EXPECT_EQ(settings.outputClass, c.classId) << c.format;
    }
    // The loop ended with -1, which has no writer and stays as it was. Code 0 is different: the
    // call rewrites it to 4, the other code for the same class.
    EXPECT_EQ(settings.outputFormat, -1);
    settings.outputFormat = 0;
    OutputClassForFormat(&settings);
    EXPECT_EQ(settings.outputFormat, 4);
}

// The settings still name the output path, so the missing file at the end shows that this class
// ignores it. It does join the chain and accept the full message cycle like a real writer.
TEST_F(TgaWriter, APlainRenOutTakesEveryRowAndWritesNothing)
{
    void *output = VnObjCreate(CLASS_RENOUT, nullptr);
    ASSERT_NE(output, nullptr);
    RenOutGeometry g = Geometry(3, 2, RO_CONTENT_SHADED);
    EXPECT_EQ(SendMsgTags(output, RO_ATTACH, RO_GEOMETRY, &g, RO_SETTINGS, &settings, 0), 1);
    EXPECT_EQ(g.chainHead, output);
    EXPECT_EQ(SendMsgTags(output, RO_OPEN, 0), 1);
    std::vector<RenOutPixel> row(3);
    for (int y = 0; y < 2; ++y)
        EXPECT_EQ(SendMsgTags(output, RO_LINE, RO_ROW, y, RO_PIXELS, row.data(), 0), 1);
    EXPECT_EQ(SendMsgTags(output, RO_CLOSE, RO_SUCCESS, 1, 0), 1);
    VnSendMsg(output, 2, 0);
    EXPECT_FALSE(std::ifstream(path).good());
}

TEST_F(TgaWriter, OnlyAnOddFieldFrameOfAFileFormatHasFieldsToMerge)
{
    const struct {
        uint32_t flags;
        // A result of 1 means there was nothing to merge: no interlace flag, an even frame, or a
        // format code without a writer, such as 3. The last two rows have the flag, an odd frame
        // and a file format, so a merge is tried.
        int frame, format, result;
    } cases[] = {
        {0, 1, 2, 1},
        {RS_INTERLACE, 2, 2, 1},
        {RS_INTERLACE, 1, 3, 1},
        {RS_FIELD_RENDER, 1, 2, 1},
        // The fields are read with the picture loader, which cannot read
        // them yet: the merge fails rather than claiming a picture.
        {RS_INTERLACE, 1, 2, 0},
        {RS_INTERLACE, 3, 4, 0},
    };
    for (const auto &c : cases) {
        settings.flags = c.flags;
        settings.frame = c.frame;
        settings.outputFormat = static_cast<int16_t>(c.format);
        EXPECT_EQ(InterlaceFields(&settings), c.result) << c.flags << " " << c.frame << " " << c.format;
    }
}

}  // namespace
