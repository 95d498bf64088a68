// The IFF group writer: sizes patched at the ends of chunks and groups,
// pad bytes after odd chunks, and every call out of order or past a limit
// refused with -6 before it writes anything.
#include "core/iff.h"
#include "pictures/iff_write.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

class IffWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        path = dir.file("out.iff");
        file = std::fopen(path.c_str(), "wb+");
        ASSERT_NE(file, nullptr);
    }
    void TearDown() override
    {
        if (file)
            std::fclose(file);
    }
    std::string Bytes()
    {
        std::fflush(file);
        return ReadFileText(path);
    }
    TempDir dir;
    std::string path;
    FILE *file = nullptr;
};

std::string Big32(uint32_t v)
{
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

TEST_F(IffWriter, AFormOfUnknownSizeIsPatchedAndAnOddChunkPadded)
{
    IffWriteContext top, form;
    ASSERT_EQ(IffOpenWriter(file, &top, IffSizeUnknown), 0);
    ASSERT_EQ(IffStartGroup(&top, IffId("FORM"), IffSizeUnknown, IffId("TEST"), &form), 0);
    ASSERT_EQ(IffPutChunk(&form, IffId("ONE "), 3, "abc"), 0);
    ASSERT_EQ(IffPutChunkHeader(&form, IffId("TWO "), IffSizeUnknown), 0);
    // Before the end, the sizes are placeholders.
    EXPECT_EQ(Bytes().substr(4, 4), Big32(0x80000001));
    ASSERT_EQ(IffWriteBytes(&form, "defg", 4), 0);
    ASSERT_EQ(IffWriteBytes(&form, "h", 1), 0);
    ASSERT_EQ(IffPutChunkEnd(&form), 0);
    ASSERT_EQ(IffEndGroup(&form), 0);
    ASSERT_EQ(IffCloseWriteGroup(&top), 0);
    EXPECT_EQ(top.position, 8 + 4 + 12 + 14);
    const std::string expected = "FORM" + Big32(30) + "TEST" + "ONE " + Big32(3) + "abc" + std::string(1, '\0') +
                                 "TWO " + Big32(5) + "defgh" + std::string(1, '\0');
    EXPECT_EQ(Bytes(), expected);
}

TEST_F(IffWriter, CallsOutOfOrderOrPastALimitAreRefusedAndWriteNothing)
{
    IffWriteContext top, form;
    EXPECT_EQ(IffOpenWriter(file, &top, 101), -6);  // an odd limit
    ASSERT_EQ(IffOpenWriter(file, &top, IffSizeUnknown), 0);
    EXPECT_EQ(IffPutChunkHeader(&top, IffId("BMHD"), 20), -6);  // not a group at file level
    EXPECT_EQ(IffPutChunk(&top, IffId("FORM"), IffSizeUnknown, ""), -6);
    EXPECT_EQ(IffWriteBytes(&top, "x", 1), -6);  // no chunk open
    EXPECT_EQ(IffPutChunkEnd(&top), -6);
    EXPECT_EQ(IffPutChunkHeader(&top, 0, 4), -6);  // not a valid id
    EXPECT_EQ(IffPutChunkHeader(&top, IffId("FORM"), -2), -6);
    EXPECT_EQ(IffOpenWriteGroup(&top, &form), -6);  // no chunk to hold it
    EXPECT_EQ(Bytes(), "");

    ASSERT_EQ(IffStartGroup(&top, IffId("FORM"), 16, IffId("TEST"), &form), 0);
    EXPECT_EQ(IffPutChunkHeader(&top, IffId("LIST"), 4), -6);  // one open already
    EXPECT_EQ(IffPutChunkHeader(&form, IffId("BIG "), 8), -6);  // past the form's bound
    ASSERT_EQ(IffPutChunkHeader(&form, IffId("SMAL"), 4), 0);
    EXPECT_EQ(IffWriteBytes(&form, "12345", 5), -6);  // past the chunk's size
    EXPECT_EQ(IffWriteBytes(&form, "1", -1), -6);
    EXPECT_EQ(IffCloseWriteGroup(&form), -6);  // its chunk is still open
    ASSERT_EQ(IffWriteBytes(&form, "12", 2), 0);
    EXPECT_EQ(IffPutChunkEnd(&form), -6);  // fewer bytes than announced
    ASSERT_EQ(IffWriteBytes(&form, "34", 2), 0);
    ASSERT_EQ(IffPutChunkEnd(&form), 0);
    ASSERT_EQ(IffEndGroup(&form), 0);
    EXPECT_EQ(IffPutChunkHeader(&top, IffId("FORM"), 4), -6);  // only at position 0
    EXPECT_EQ(Bytes(), "FORM" + Big32(16) + "TEST" + "SMAL" + Big32(4) + "1234");
}

TEST_F(IffWriter, TheFileLevelHasNoParentToHandItsBytesTo)
{
    IffWriteContext top;
    ASSERT_EQ(IffOpenWriter(file, &top, IffSizeUnknown), 0);
    EXPECT_EQ(IffCloseWriteGroup(&top), 0);
    EXPECT_EQ(IffEndGroup(&top), -6);
    EXPECT_EQ(Bytes(), "");
}

TEST_F(IffWriter, AFailedWriteIsAWriteError)
{
    std::fclose(file);
    file = std::fopen(path.c_str(), "rb");  // a file that takes no bytes
    ASSERT_NE(file, nullptr);
    IffWriteContext top;
    ASSERT_EQ(IffOpenWriter(file, &top, IffSizeUnknown), 0);
    EXPECT_EQ(IffPutChunkHeader(&top, IffId("FORM"), IffSizeUnknown), -3);
    EXPECT_EQ(IffOpenWriter(nullptr, &top, IffSizeUnknown), -3);
}

}  // namespace
