// Directory listings: sorted names, patterns without regard to case, and
// the walk guard against links back into a directory on the walk.
#include "platform/kernel/directory.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

namespace {

// Makes small file trees in a TempDir and checks four kernel services against them: listing a
// directory, telling the kind of a path, guarding a walk against loops, and matching wildcards.
// Names strips a listing down to its names, so one comparison covers both order and content. The
// wildcard test needs no files and runs from a table of MatchCase rows.
std::vector<std::string> Names(const std::vector<KernelDirEntry> &entries)
{
    std::vector<std::string> names;
    for (const KernelDirEntry &e : entries)
        names.push_back(e.name);
    return names;
}

TEST(DirectoryListing, NamesComeSortedAndPatternsIgnoreCase)
{
    TempDir dir;
    // The pattern has to match the whole name: "*.VNL" takes "c.Vnl" but not "x.vnlx", where a
    // letter follows the extension.
    for (const char *name : {"b.vnl", "A.VNL", "c.Vnl", "notes.txt", "x.vnlx"})
        dir.write(name, "x");
    std::filesystem::create_directory(dir.file("sub.vnl"));
    std::vector<KernelDirEntry> entries;
    ASSERT_TRUE(KernelListDirectory(dir.path(), "", &entries));
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"A.VNL", "b.vnl", "c.Vnl", "notes.txt", "sub.vnl", "x.vnlx"}));
    // Index 4 is "sub.vnl" in the sorted list above. The pattern looks at names alone, so this
    // directory passes "*.VNL" too.
    EXPECT_EQ(entries[4].kind, KernelFileKind::Directory);
    EXPECT_EQ(entries[0].kind, KernelFileKind::File);
    ASSERT_TRUE(KernelListDirectory(dir.path(), "*.VNL", &entries));
    EXPECT_EQ(Names(entries), (std::vector<std::string>{"A.VNL", "b.vnl", "c.Vnl", "sub.vnl"}));
    // The vector still holds four names from the call before, so finding it empty shows that a
    // failed listing clears it.
    EXPECT_FALSE(KernelListDirectory(dir.file("missing"), "", &entries));
    EXPECT_TRUE(entries.empty());
}

TEST(DirectoryListing, KindsFollowLinksAndTellOtherFilesApart)
{
    TempDir dir;
    dir.write("file", "x");
    std::filesystem::create_directory(dir.file("dir"));
    std::filesystem::create_directory_symlink(dir.file("dir"), dir.file("dirlink"));
    // The target is never made. The kind is that of the target, so a link to nothing counts as
    // None.
    std::filesystem::create_symlink(dir.file("gone"), dir.file("broken"));
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    EXPECT_EQ(KernelGetFileKind(dir.file("file")), KernelFileKind::File);
    EXPECT_EQ(KernelGetFileKind(dir.file("dir")), KernelFileKind::Directory);
    EXPECT_EQ(KernelGetFileKind(dir.file("dirlink")), KernelFileKind::Directory);
    EXPECT_EQ(KernelGetFileKind(dir.file("broken")), KernelFileKind::None);
    EXPECT_EQ(KernelGetFileKind(dir.file("pipe")), KernelFileKind::Other);
}

TEST(DirectoryWalk, ALinkBackIntoADirectoryOnTheWalkIsNotEntered)
{
    TempDir dir;
    std::filesystem::create_directories(dir.file("a/b"));
    // The link leads from a/b back up to a; following it would give a/b/up/b/up and so on without
    // end.
    std::filesystem::create_directory_symlink(dir.file("a"), dir.file("a/b/up"));
    std::filesystem::create_directory(dir.file("c"));
    KernelWalkPath walk;
    ASSERT_TRUE(walk.Enter(dir.file("a")));
    ASSERT_TRUE(walk.Enter(dir.file("a/b")));
    EXPECT_FALSE(walk.Enter(dir.file("a/b/up")));
    EXPECT_FALSE(walk.Enter(dir.file("a/b/missing")));
    walk.Leave();
    EXPECT_TRUE(walk.Enter(dir.file("c"))) << "a directory beside the walk is entered";
}

struct MatchCase {
    const char *text, *pattern;
    bool ignoreCase;
    int expected;
};

TEST(Wildcards, CaseMattersOnlyWhenAsked)
{
    const MatchCase cases[] = {
        {"wood.iff", "*.IFF", false, 0}, {"wood.iff", "*.IFF", true, 1},   {"Scene.VNL", "*.vnl", true, 1},
        {"lib.SO", "*.so", true, 1},     {"WOOD", "w??d", true, 1},        {"WOOD", "w??d", false, 0},
        {"ab", "ab**", true, 0},          {"", "*", true, 1},               {"", "*x", true, 0},
    };
    for (const MatchCase &c : cases)
        EXPECT_EQ(KernelMatchWildcard(c.text, c.pattern, c.ignoreCase), c.expected) << c.text << " " << c.pattern;
}

}  // namespace
