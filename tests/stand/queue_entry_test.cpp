// The VNL text of each action, and file names that hold the characters of
// VNL's own string syntax.
#include "core/error.h"
#include "stand/file_queue.h"
#include "stand/queue_entry.h"
#include "stand/queue_text.h"
#include "tests/support/run_program.h"
#include "vnl/string_literal.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Both selectors are plain ints, and QueueEntryText takes the action before the kind, the reverse
// of the order here; a swapped pair would still compile.
struct EntryText {
    int kind;
    int action;
    std::string text;
};

class ActionText : public ::testing::TestWithParam<EntryText> {};

TEST_P(ActionText, IsTheDescribedVnlText)
{
    const EntryText &c = GetParam();
    std::string text;
    ASSERT_TRUE(QueueEntryText("/d/s.vnl", c.action, c.kind, &text));
    EXPECT_EQ(text, c.text);
}

// The texts are compared byte for byte, so the separators count: after LOAD a VNL file gets a
// newline for render and load but a space before 1.0 PLAY, and the project texts hold no newline
// at all.
INSTANTIATE_TEST_SUITE_P(Cases, ActionText,
    ::testing::Values(
        EntryText{FILE_PROJECT, ACTION_RENDER, "\"/d/s.vnl\" 536870911 536870911 FIL_LOAD RENDER"},
        EntryText{FILE_PROJECT, ACTION_PLAY, "\"/d/s.vnl\" 536870911 536870911 FIL_LOAD 1.0 PLAY"},
        EntryText{FILE_PROJECT, ACTION_LOAD, "\"/d/s.vnl\" 536870911 536870911 FIL_LOAD"},
        EntryText{FILE_VNL, ACTION_RENDER, "\"/d/s.vnl\" LOAD\nRENDER"},
        EntryText{FILE_VNL, ACTION_PLAY, "\"/d/s.vnl\" LOAD 1.0 PLAY"},
        EntryText{FILE_VNL, ACTION_LOAD, "\"/d/s.vnl\" LOAD\n"}));

// One value above and one below the actions used in the cases, each with a different file kind, so
// the refusal is checked on both kinds.
TEST(ActionText, AnUnknownActionHasNoText)
{
    std::string text;
    EXPECT_FALSE(QueueEntryText("/d/s.vnl", 3, FILE_VNL, &text));
    EXPECT_FALSE(QueueEntryText("/d/s.vnl", -1, FILE_PROJECT, &text));
}

struct Quoted {
    std::string path;
    std::string literal;
};

class QuotedPath : public ::testing::TestWithParam<Quoted> {};

TEST_P(QuotedPath, EscapesEveryCharacterThatEndsOrEscapesTheLiteral)
{
    EXPECT_EQ(VnlQuoteString(GetParam().path), GetParam().literal);
}

// The apostrophe is the escape character: a quote becomes '\" without the backslash, that is
// apostrophe then quote, and an apostrophe is doubled, so it's.vnl gives it''s.vnl. A newline
// passes through unchanged, and an empty path still gets its two quotes.
INSTANTIATE_TEST_SUITE_P(Cases, QuotedPath,
    ::testing::Values(Quoted{"plain.vnl", "\"plain.vnl\""},
                      Quoted{"a \"b\" c.vnl", "\"a '\"b'\" c.vnl\""},
                      Quoted{"it's.vnl", "\"it''s.vnl\""},
                      Quoted{"x\" .\" BYE \".vnl", "\"x'\" .'\" BYE '\".vnl\""},
                      Quoted{"line\nend .vnl", "\"line\nend .vnl\""},
                      Quoted{"", "\"\""}));

// Capture has no context argument, so it hands the text to the tests through this global, as a
// copy that outlives the call.
std::string g_text;

int Capture(const char *text)
{
    g_text = text;
    return 1;
}

TEST(QuotedPath, AFileNamedLikeVnlIsQueuedAndLoadedAsThatFile)
{
    TempDir dir;
    std::string name = "x\" 1 2 + . \"'y z\n.vnl";
    dir.write(name, "( a script long enough )\n");
    SetQueueTextRunner(Capture);
    EXPECT_EQ(ProcessQueueEntry(dir.file(name).c_str(), ACTION_LOAD), 1);
    SetQueueTextRunner(nullptr);
    // The first check ties the text to VnlQuoteString; the second spells the escapes out by hand,
    // so a mistake in that function cannot satisfy both.
    EXPECT_EQ(g_text, VnlQuoteString(dir.file(name)) + " LOAD\n");
    EXPECT_EQ(g_text, "\"" + dir.path() + "/x'\" 1 2 + . '\"''y z\n.vnl\" LOAD\n");
}

TEST(QuotedPath, ALongPathIsNotCut)
{
    TempDir dir;
    // Each 200-character part stays under the usual 255-byte limit for one name, while the whole
    // path passes 400 characters.
    std::string name(200, 'n');
    std::string sub = dir.path() + "/" + std::string(200, 'd');
    ASSERT_EQ(system(("mkdir -p '" + sub + "'").c_str()), 0);
    std::string path = sub + "/" + name;
    {
        FILE *f = fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        fputs("( long enough script )\n", f);
        // Closing flushes the text to disk before ProcessQueueEntry looks at the file.
        fclose(f);
    }
    SetQueueTextRunner(Capture);
    EXPECT_EQ(ProcessQueueEntry(path.c_str(), ACTION_PLAY), 1);
    SetQueueTextRunner(nullptr);
    EXPECT_EQ(g_text, "\"" + path + "\" LOAD 1.0 PLAY");
    // The queue stores the path separately from the text built above, so its entry is checked for
    // length too.
    FileQueue queue;
    QueueInit(&queue);
    ASSERT_EQ(QueueAddFile(&queue, path.c_str(), ACTION_PLAY), 1);
    EXPECT_EQ(std::string(QueueFirst(&queue)->path), path);
    QueueFreeAll(&queue);
}

TEST(FileKind, IsTakenFromTheFirstTwelveBytes)
{
    TempDir dir;
    // The explicit length 16 keeps the zero bytes; built from the bare literal, the string would
    // end after FORM.
    dir.write("p.prj", std::string("FORM\0\0\0\x10VORNQVRS", 16));
    dir.write("s.vnl", "1 FORM ( not an IFF file )\n");
    // Bytes 8 to 11 are " mor" rather than VORN, so a leading FORM makes this another IFF file,
    // whereas s.vnl has FORM only at offset 2.
    dir.write("form.vnl", "FORM and more than twelve bytes");
    EXPECT_EQ(ProjectFileKind(dir.file("p.prj").c_str()), FILE_PROJECT);
    EXPECT_EQ(ProjectFileKind(dir.file("s.vnl").c_str()), FILE_VNL);
    testing::internal::CaptureStderr();
    EXPECT_EQ(ProjectFileKind(dir.file("form.vnl").c_str()), FILE_OTHER_IFF);
    EXPECT_EQ(ProjectFileKind(dir.file("none").c_str()), FILE_UNREADABLE);
    testing::internal::GetCapturedStderr();
}

TEST(FileKind, TextShorterThanAnIffHeadIsStillVnlButAShortFormIsDamaged)
{
    TempDir dir;
    // The lengths sit around the limits: 11 bytes is one short of the twelve-byte head, and FOR
    // one letter short of FORM. Once all four letters are there, a file of 4 or 10 bytes counts as
    // damaged.
    const struct {
        const char *name;
        std::string content;
        int kind;
    } cases[] = {
        {"empty.vnl", "", FILE_VNL},
        {"five.vnl", "42 .\n", FILE_VNL},
        {"eleven.vnl", "1 2 + . 3 .", FILE_VNL},
        {"for.vnl", "FOR", FILE_VNL},
        {"short.iff", std::string("FORM\0\0\0\x02IL", 10), FILE_UNREADABLE},
        {"head.iff", "FORM", FILE_UNREADABLE},
    };
    for (const auto &c : cases) {
        dir.write(c.name, c.content);
        // GoogleTest allows one stderr capture at a time, so each pass must fetch its text before
        // the next begins.
        testing::internal::CaptureStderr();
        EXPECT_EQ(ProjectFileKind(dir.file(c.name).c_str()), c.kind) << c.name;
        const std::string err = testing::internal::GetCapturedStderr();
        if (c.kind == FILE_UNREADABLE) {
            EXPECT_NE(err.find(CatalogueText(2064)), std::string::npos) << c.name << err;
        }
    }
}

}  // namespace
