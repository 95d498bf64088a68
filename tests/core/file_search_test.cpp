// File search in a temporary directory tree: the order of the search, lists
// of directories, names given with a place, links that lead back, and the
// walk over every file.
#include "core/file_search.h"
#include "core/wildcard.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds small directory trees and checks which file a search picks, in which order a walk visits
// files, and how wildcard patterns match. Put stores each file's relative path as its content, so
// Found can open a file through the search list, read it and tell from the text alone which of
// several files with the same name was chosen. The walk tests pass Record a Visit that gathers
// paths and can stop the walk. The wildcard tests compare MatchWildcard with a fixed table and
// with Literal, a slow but simple matcher, over the strings that Strings generates.
class SearchTree : public ::testing::Test {
protected:
    // Makes the file with its directories; its content is its own name.
    void Put(const std::string &rel)
    {
        fs::create_directories(fs::path(dir_.file(rel)).parent_path());
        dir_.write(rel, rel);
    }
    std::string Path(const std::string &rel) const { return dir_.file(rel); }
    // Opens `name` along the list; the relative path of the file found (its
    // content), or "" when none.
    std::string Found(const std::string &list, const std::string &name, const char *mode = "rb")
    {
        PathSearch search;
        FILE *f = OpenOnSearchPath(list.c_str(), name.c_str(), mode, &search);
        if (!f)
            return "";
        EXPECT_EQ(f, search.file);
        char text[512] = "";
        const size_t n = std::fread(text, 1, sizeof text - 1, f);
        text[n] = '\0';
        std::fclose(f);
        // Compares the files themselves rather than the path strings, because a file reached
        // through a directory link has a different path from the one stored in it.
        EXPECT_TRUE(fs::equivalent(search.path, Path(text))) << "the search holds the place of the file found";
        return text;
    }
    TempDir dir_;
};

TEST_F(SearchTree, ADirectorysOwnFileComesBeforeItsSubdirectories)
{
    Put("textures/a/wood.iff");
    Put("textures/wood.iff");
    EXPECT_EQ(Found(Path("textures"), "wood.iff"), "textures/wood.iff");
}

TEST_F(SearchTree, EarlierSubdirectoriesAreSearchedFirstAndDepthFirst)
{
    // b is created before a, so creation order can't produce the expected result. The file two
    // levels down in a must still win over the one directly in b, which shows that a is searched
    // to its full depth first.
    Put("textures/b/wood.iff");
    Put("textures/a/deep/wood.iff");
    Put("textures/aaa.txt");  // a listing that starts with a file
    EXPECT_EQ(Found(Path("textures"), "wood.iff"), "textures/a/deep/wood.iff");
}

TEST_F(SearchTree, ListedDirectoriesAreSearchedInTheirOrder)
{
    Put("textures/x/wood.iff");
    Put("bumpmaps/wood.iff");
    Put("bumpmaps/bump.iff");
    // Entries written with backslashes, as the ini file has them.
    std::string list = Path("textures") + ";" + Path("bumpmaps");
    for (char &c : list)
        if (c == '/')
            c = '\\';
    EXPECT_EQ(Found(list, "wood.iff"), "textures/x/wood.iff");
    EXPECT_EQ(Found(list, "bump.iff"), "bumpmaps/bump.iff");
    EXPECT_EQ(Found(list, "none.iff"), "");
    EXPECT_EQ(Found(Path("bumpmaps") + ";", "bump.iff"), "bumpmaps/bump.iff") << "a closing ';' ends the list";
    // A directory that doesn't exist and an empty entry between two semicolons are both passed
    // over without ending the search.
    EXPECT_EQ(Found(Path("missing") + ";;" + Path("bumpmaps"), "bump.iff"), "bumpmaps/bump.iff");
}

TEST_F(SearchTree, ANameWithAPlaceIsTriedAsGivenThenByItsBaseName)
{
    Put("maps/wood.iff");
    Put("textures/sub/wood.iff");
    const std::string list = Path("textures") + ";" + Path("bumpmaps");
    EXPECT_EQ(Found(list, Path("maps/wood.iff")), "maps/wood.iff");
    std::string backslashed = Path("maps\\wood.iff");
    EXPECT_EQ(Found(list, backslashed), "maps/wood.iff");
    // The relative path doesn't exist from the working directory, so only its last part, wood.iff,
    // is looked up along the list.
    EXPECT_EQ(Found(list, "maps/wood.iff"), "textures/sub/wood.iff") << "not here as given: found by base name";
    EXPECT_EQ(Found(list, "maps\\wood.iff"), "textures/sub/wood.iff");
}

TEST_F(SearchTree, AFileThatCannotBeOpenedEndsTheSearchWithNull)
{
    Put("textures/wood.iff");
    Put("bumpmaps/wood.iff");
    PathSearch search;
    // "q" is not a valid open mode, so opening fails although the file exists. The search stops at
    // this first match and doesn't go on to bumpmaps; the path stays set to show which file
    // failed, while the file pointer is null.
    EXPECT_EQ(OpenOnSearchPath((Path("textures") + ";" + Path("bumpmaps")).c_str(), "wood.iff", "q", &search), nullptr);
    EXPECT_EQ(search.path, Path("textures/wood.iff"));
    EXPECT_EQ(search.file, nullptr);
}

TEST_F(SearchTree, PipesAreNotOpenedAndTheSearchGoesOn)
{
    fs::create_directories(Path("textures"));
    // Opening a pipe for reading would block until some process opened it for writing, so a search
    // that tried it would hang here.
    ASSERT_EQ(mkfifo(Path("textures/wood.iff").c_str(), 0600), 0);
    Put("bumpmaps/wood.iff");
    EXPECT_EQ(Found(Path("textures") + ";" + Path("bumpmaps"), "wood.iff"), "bumpmaps/wood.iff");
}

TEST_F(SearchTree, LinksBackIntoTheSearchAreNotFollowedButOtherLinksAre)
{
    Put("textures/a/file.txt");
    Put("elsewhere/wood.iff");
    // The first link leads to a directory that is already being searched and would make the
    // descent endless. The second leads outside the tree and has to be followed.
    fs::create_directory_symlink(Path("textures"), Path("textures/a/loop"));
    fs::create_directory_symlink(Path("elsewhere"), Path("textures/z"));
    EXPECT_EQ(Found(Path("textures"), "none.iff"), "");
    EXPECT_EQ(Found(Path("textures"), "wood.iff"), "elsewhere/wood.iff");
    std::vector<std::string> seen;
    ForEachFileBelow(Path("textures").c_str(),
                     [](const char *path, void *user) {
                         static_cast<std::vector<std::string> *>(user)->push_back(path);
                         return 1;
                     },
                     &seen);
    // The walk reports the linked file by the path through the link, textures/z, not by its real
    // place in elsewhere.
    EXPECT_EQ(seen, (std::vector<std::string>{Path("textures/a/file.txt"), Path("textures/z/wood.iff")}));
}

TEST_F(SearchTree, PathsLongerThanTheOldBuffersAreFound)
{
    std::string rel = "textures";
    // Each round adds a slash and 90 letters, so the relative path grows to 8 + 4 * 91 = 372
    // characters while each single name stays within the usual limit of 255.
    for (int i = 0; i < 4; ++i)
        rel += "/" + std::string(90, static_cast<char>('a' + i));
    Put(rel + "/wood.iff");
    ASSERT_GT(Path(rel).size(), 300u);
    EXPECT_EQ(Found(Path("textures"), "wood.iff"), rel + "/wood.iff");
}

// stopAt is the number of paths after which Record ends the walk. With 0 the walk is never
// stopped, since the count is at least 1 when it is compared.
struct Visit {
    std::vector<std::string> paths;
    size_t stopAt;
};

int Record(const char *path, void *user)
{
    auto *v = static_cast<Visit *>(user);
    v->paths.push_back(path);
    return v->paths.size() == v->stopAt ? 0 : 1;
}

TEST_F(SearchTree, EveryFileBelowIsVisitedInNameOrderUntilTheCallbackStops)
{
    for (const char *rel : {"vnl/b.vnl", "vnl/a/x.vnl", "vnl/c/d/y.vnl", "vnl/0.vnl", "macros/m.vnl"})
        Put(rel);
    Visit all{{}, 0};
    EXPECT_EQ(ForEachFileOnPath((Path("vnl") + ";" + Path("missing") + ";" + Path("macros") + ";").c_str(), Record, &all), 1);
    // Files and directories are sorted together by name: the contents of a come between 0.vnl and
    // b.vnl, and those of c after b.vnl. The missing directory adds nothing and doesn't change the
    // result of 1.
    EXPECT_EQ(all.paths, (std::vector<std::string>{Path("vnl/0.vnl"), Path("vnl/a/x.vnl"), Path("vnl/b.vnl"),
                                                   Path("vnl/c/d/y.vnl"), Path("macros/m.vnl")}));
    Visit three{{}, 3};
    EXPECT_EQ(ForEachFileBelow(Path("vnl").c_str(), Record, &three), 0);
    EXPECT_EQ(three.paths.size(), 3u);
    Visit first{{}, 1};
    // A stop in the first directory ends the walk over the whole list, so macros is not visited.
    EXPECT_EQ(ForEachFileOnPath((Path("vnl") + ";" + Path("macros")).c_str(), Record, &first), 0);
    EXPECT_EQ(first.paths.size(), 1u);
}

TEST(Paths, SeparatorsBecomeSlashes)
{
    // Each backslash is replaced one for one, so a doubled separator stays doubled and the length
    // doesn't change.
    char path[] = "a\\b/c\\\\d";
    PathToBackslash(path);
    EXPECT_STREQ(path, "a/b/c//d");
    EXPECT_TRUE(IsAbsolutePath("/usr"));
    EXPECT_TRUE(IsAbsolutePath("\\textures"));
    EXPECT_TRUE(IsAbsolutePath("C:wood"));
    EXPECT_FALSE(IsAbsolutePath("textures/wood"));
}

struct WildCase {
    const char *text, *pattern;
    int expected;
};

TEST(Wildcard, NamesMatchAsTheSearchWordsExpect)
{
    // A star at the end of the pattern matches anything, even nothing. A star with more pattern
    // behind it needs at least one character of text left: "ab" fails against "ab**" because the
    // first of the two stars finds the text used up, while in "a**" it still has the b to start
    // from.
    const WildCase cases[] = {
        {"wood.iff", "*.iff", 1}, {"wood.iff", "w??d*", 1}, {"wood.iff", "*", 1},  {"wood.iff", "*.IFF", 0},
        {"", "*", 1},             {"", "*x", 0},            {"ab", "ab**", 0},     {"ab", "a**", 1},
        {"", "", 1},              {"a", "", 0},             {"", "?", 0},          {"abc", "a?c", 1},
        {"abc", "a*c", 1},        {"ac", "a*c", 1},         {"abcbc", "*bc", 1},   {"Cube.1", "Cube*", 1},
        {"abcd", "a*d*", 1},      {"ab", "ab?*", 0},       {"abcd", "*?d", 1},
    };
    for (const WildCase &c : cases)
        EXPECT_EQ(MatchWildcard(c.text, c.pattern), c.expected) << '"' << c.text << "\" \"" << c.pattern << '"';
}

// The matching rule read literally, trying every start position.
int Literal(const char *t, const char *p)
{
    for (; *p; ++p, ++t) {
        if (*p == '*') {
            if (!p[1])
                return 1;
            // Tries only positions that still hold a character; the end of the text is left out on
            // purpose, which is what makes "ab**" fail on "ab".
            for (const char *s = t; *s; ++s)
                if (Literal(s, p + 1))
                    return 1;
            return 0;
        }
        if (!*t || (*p != '?' && *p != *t))
            return 0;
    }
    return *t == '\0';
}

void Strings(const std::string &alphabet, size_t maxLength, std::vector<std::string> *out)
{
    out->push_back("");
    // The vector grows while it is walked, so each string is extended by every letter until
    // maxLength is reached. An index is used because push_back may move the elements and would
    // invalidate an iterator.
    for (size_t i = 0; i < out->size(); ++i)
        if ((*out)[i].size() < maxLength)
            for (char c : alphabet)
                out->push_back((*out)[i] + c);
}

TEST(Wildcard, AgreesWithTheRuleOnEveryShortTextAndPattern)
{
    std::vector<std::string> texts, patterns;
    // This gives 63 texts of up to 5 letters and 341 patterns of up to 4, so 21483 pairs are
    // compared.
    Strings("ab", 5, &texts);
    Strings("ab?*", 4, &patterns);
    for (const std::string &p : patterns)
        for (const std::string &t : texts)
            ASSERT_EQ(MatchWildcard(t.c_str(), p.c_str()), Literal(t.c_str(), p.c_str())) << t << " " << p;
}

TEST(Wildcard, ManyStarsDoNotTakeLong)
{
    // The text has no b, so the match must fail, but only after the stars have been tried. A
    // matcher that goes back to every earlier star would try a huge number of placements here.
    const std::string text(4000, 'a');
    const std::string pattern = "*a*a*a*a*a*a*a*a*a*a*a*a*b";
    EXPECT_EQ(MatchWildcard(text.c_str(), pattern.c_str()), 0);
}

}  // namespace
