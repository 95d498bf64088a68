// The IFF container: groups and chunks as the project reader sees them,
// the writers' sizes and pads, and damaged files that must fail cleanly.
#include "core/error.h"
#include "core/iff.h"
#include "platform/vorn/vorn.h"
#include "tests/support/project_bytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Feeds IFF files built in memory to VnIffReadFile and checks which chunks reach the per-chunk
// function, what the read returns and which messages appear. Read turns the bytes into a stream
// and runs the reader with Record or SkipAll, which note what they get in the fixture's Seen
// through g_seen. Capture collects the reported texts in g_shown, where Shown looks for a message
// by its number. A test that reads several files resets seen, and where it checks messages also
// g_shown, between reads. Other tests run the writers and compare the bytes or the reported
// failure.
std::vector<std::string> g_shown;

void Capture(const char *, const char *text)
{
    g_shown.emplace_back(text);
}

// What a recording per-chunk function saw: ids, and how many bytes it read.
struct Seen {
    std::vector<std::string> ids;
    std::vector<std::string> data;
    int readBytes = -1;  // -1: read the whole chunk
    int result = 1;
};
Seen *g_seen = nullptr;

// Reads the number of bytes set in the Seen, which may be less or more than the chunk holds, and
// returns the result set there. The chunk's id is noted before reading, so it is listed even when
// the data comes up short and 0 is returned.
int Record(FILE *stream, ChunkHeader *header, LoadRequest *)
{
    g_seen->ids.emplace_back(header->id, 4);
    size_t n = g_seen->readBytes < 0 ? header->size : static_cast<size_t>(g_seen->readBytes);
    std::string text(n, '\0');
    if (n && std::fread(text.data(), 1, n, stream) != n)
        return 0;
    g_seen->data.push_back(text);
    return g_seen->result;
}

// Reads nothing and passes the chunk over.
int SkipAll(FILE *stream, ChunkHeader *header, LoadRequest *request)
{
    g_seen->ids.emplace_back(header->id, 4);
    return VnIffSkipChunk(header, stream, request);
}

class Iff : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_shown.clear();
        // The per-chunk functions are plain functions without access to the fixture, so they reach
        // its record through this global. TearDown clears it because the fixture is destroyed
        // after each test.
        g_seen = &seen;
        VnSetRequestHandler(Capture);
    }
    void TearDown() override
    {
        VnSetRequestHandler(nullptr);
        g_seen = nullptr;
    }
    int Read(const Bytes &b, uint32_t flags = 0, IffChunkFunction f = Record)
    {
        FILE *stream = StreamOf(b.data);
        LoadRequest request{};
        request.flags = flags;
        int result = VnIffReadFile(stream, f, &request);
        std::fclose(stream);
        return result;
    }
    // True when a shown report holds the message's text before its first
    // conversion.
    static bool Shown(int number)
    {
        std::string text = CatalogueText(number);
        // Shown texts have their values filled in, so only the part before the first '%' can be
        // compared. Without a '%', find gives npos and the whole text is kept.
        text = text.substr(0, text.find('%'));
        for (const std::string &s : g_shown)
            if (s.find(text) != std::string::npos)
                return true;
        return false;
    }
    Seen seen;
};

Bytes TwoChunks()
{
    return Chunk("AAAA", Bytes().raw("hello!")).add(Chunk("BBBB", Bytes().raw("xy")));
}

TEST_F(Iff, FormAndListGroupsHandEveryChunkInFileOrder)
{
    for (const char *group : {"FORM", "LIST"}) {
        // Assigning in place keeps g_seen valid, as it still points to the same member.
        seen = Seen{};
        EXPECT_EQ(Read(Group(group, "VORN", TwoChunks())), 1) << group;
        EXPECT_EQ(seen.ids, (std::vector<std::string>{"AAAA", "BBBB"}));
        EXPECT_EQ(seen.data, (std::vector<std::string>{"hello!", "xy"}));
    }
}

TEST_F(Iff, AFileOfAnotherKindIsRefusedWithItsMessage)
{
    EXPECT_EQ(Read(Group("FORM", "ILBM", TwoChunks())), 0);
    EXPECT_TRUE(Shown(2028));
    ASSERT_FALSE(g_shown.empty());
    EXPECT_NE(g_shown.back().find("FORM"), std::string::npos);
    EXPECT_NE(g_shown.back().find("ILBM"), std::string::npos);
    EXPECT_TRUE(seen.ids.empty());

    g_shown.clear();
    EXPECT_EQ(Read(Group("CAT ", "VORN", TwoChunks())), 0);
    EXPECT_TRUE(Shown(2030));
    // Too short even for the first header: no message of its own.
    g_shown.clear();
    EXPECT_EQ(Read(Bytes().raw("FORM")), 0);
}

TEST_F(Iff, AnOddChunkIsWrittenEvenAndItsPadIsSkippedOnReading)
{
    FILE *stream = std::tmpfile();
    LoadRequest form{};
    ASSERT_EQ(VnIffWriteForm(&form, stream, IffId("FORM")), 1);
    LoadRequest chunk{};
    ASSERT_EQ(VnIffOpenChunk(&chunk, stream, IffId("ODDS")), 1);
    ASSERT_EQ(std::fwrite("thirteen byte", 1, 13, stream), 13u);
    ASSERT_EQ(VnIffCloseChunk(&chunk, stream), 1);
    LoadRequest next{};
    ASSERT_EQ(VnIffOpenChunk(&next, stream, IffId("NEXT")), 1);
    ASSERT_EQ(std::fwrite("ok", 1, 2, stream), 2u);
    ASSERT_EQ(VnIffCloseChunk(&next, stream), 1);
    // The form is closed last, after its chunks, since its size has to cover all of them.
    ASSERT_EQ(VnIffCloseForm(&form, stream), 1);

    // The form's size is 36: 4 for the type, 8 + 14 for ODDS and 8 + 2 for NEXT. The 13 bytes of
    // ODDS are followed by a zero pad, and the size in its header counts that pad, so it reads 14.
    Bytes expected = Bytes().raw("FORM").be32(4 + 22 + 10).raw("VORN");
    expected.raw("ODDS").be32(14).raw("thirteen byte").i8(0).raw("NEXT").be32(2).raw("ok");
    EXPECT_EQ(StreamBytes(stream), expected.data);
    std::fclose(stream);

    seen.readBytes = -1;
    ASSERT_EQ(Read(expected), 1);
    EXPECT_EQ(seen.data[1], "ok");
}

TEST_F(Iff, AChunkReadShortOrSkippedDoesNotShiftTheChunksBehindIt)
{
    seen.readBytes = 1;
    EXPECT_EQ(Read(Group("FORM", "VORN", TwoChunks())), 1);
    EXPECT_EQ(seen.ids, (std::vector<std::string>{"AAAA", "BBBB"}));
    // One byte of "hello!" was read, yet the next chunk starts at its own data: the reader moves
    // to the end of the chunk itself and doesn't rely on the function having consumed it.
    EXPECT_EQ(seen.data[1], "x");

    seen = Seen{};
    EXPECT_EQ(Read(Group("FORM", "VORN", TwoChunks()), 0, SkipAll), 1);
    EXPECT_EQ(seen.ids.size(), 2u);
}

TEST_F(Iff, AReaderThatRunsPastItsChunkFailsTheReadInsteadOfTakingItsNeighbour)
{
    // The file has enough bytes behind the first chunk, so Record reads all 10 and returns 1. The
    // failure therefore comes from the reader, which notices that the position is past the chunk's
    // end.
    seen.readBytes = 10;  // the first chunk holds 6
    EXPECT_EQ(Read(Group("FORM", "VORN", TwoChunks())), 0);
    EXPECT_TRUE(Shown(2064));
    EXPECT_EQ(seen.ids.size(), 1u);
}

TEST_F(Iff, APerChunkResultOfZeroOrLessStopsTheReadWithThatResult)
{
    // The negative values must come back unchanged rather than being folded into 0, so that a
    // caller can tell them apart.
    for (int result : {0, -1, -2}) {
        seen = Seen{};
        seen.result = result;
        EXPECT_EQ(Read(Group("FORM", "VORN", TwoChunks())), result);
        EXPECT_EQ(seen.ids.size(), 1u);
    }
}

TEST_F(Iff, SizesBeyondTheGroupOrTheFileFailWithAMessage)
{
    struct Case {
        const char *what;
        Bytes file;
    } cases[] = {
        // The group says 100 bytes more than the file holds.
        {"group", Bytes().raw("FORM").be32(4 + 16 + 100).raw("VORN").add(Chunk("AAAA", Bytes().raw("abcdefgh")))},
        // The chunk says more than its group.
        {"chunk", Bytes().raw("FORM").be32(4 + 16).raw("VORN").raw("AAAA").be32(0xFFFFFFF0).raw("abcdefgh")},
        // The file ends inside a chunk header.
        {"header", Bytes().raw("FORM").be32(4 + 12).raw("VORN").raw("AAAA").be32(2).raw("abBB")},
    };
    for (const Case &c : cases) {
        g_shown.clear();
        seen = Seen{};
        EXPECT_EQ(Read(c.file), 0) << c.what;
        EXPECT_TRUE(Shown(2064)) << c.what;
    }
}

TEST_F(Iff, ATruncatedFileFailsCleanlyAtEveryLength)
{
    Bytes whole = Group("FORM", "VORN", TwoChunks().add(Chunk("CCCC", Bytes().raw("abc"))));
    // Stops one byte short of the whole file, so each length is a real truncation, whether it
    // falls in the group header, a chunk header or chunk data.
    for (size_t length = 0; length < whole.data.size(); ++length) {
        Bytes part;
        part.data.assign(whole.data.begin(), whole.data.begin() + static_cast<long>(length));
        seen = Seen{};
        EXPECT_EQ(Read(part), 0) << length;
    }
}

TEST_F(Iff, StreamModeReadsForwardAndSkipsWithoutEndingTheProcess)
{
    Bytes file = Group("FORM", "VORN", TwoChunks());
    int fds[2];
    // A pipe can't seek, so chunks can only be passed over by reading them. The few bytes fit in
    // the pipe's buffer, so the write doesn't wait for a reader, and closing the writing end lets
    // the reader see the end of the file.
    ASSERT_EQ(pipe(fds), 0);
    ASSERT_EQ(write(fds[1], file.data.data(), file.data.size()), static_cast<ssize_t>(file.data.size()));
    close(fds[1]);
    FILE *stream = fdopen(fds[0], "rb");
    LoadRequest request{};
    request.flags = LOAD_STREAM_MODE;
    EXPECT_EQ(VnIffReadFile(stream, SkipAll, &request), 1);
    std::fclose(stream);
    EXPECT_EQ(seen.ids, (std::vector<std::string>{"AAAA", "BBBB"}));
}

TEST_F(Iff, AFailedWriteIsReported)
{
    // On Linux every write to this device fails as if the disk were full. Buffering is turned off
    // so that the error appears in the write call itself and not later, when the stream is closed.
    FILE *stream = std::fopen("/dev/full", "wb");
    ASSERT_NE(stream, nullptr);
    std::setvbuf(stream, nullptr, _IONBF, 0);
    LoadRequest form{};
    EXPECT_EQ(VnIffWriteForm(&form, stream, IffId("FORM")), 0);
    EXPECT_TRUE(Shown(2062));
    std::fclose(stream);
}

}  // namespace
