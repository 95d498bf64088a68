// The ini file and the path mapper.
#include "platform/kernel/kernel.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

namespace {

// Writes ini files, reads keys back through the profile functions, and checks how DOS paths map to
// host paths. The list of profile files outlasts a test, so it is emptied at the end.
TEST(Profile, KeysAreFoundWithoutRegardToCaseAndTheFirstFileWins)
{
    TempDir dir;
    // Base stands here under another section, so the lookup in Paths must pass it over and go on
    // to the second file.
    dir.write("first.ini", "; comment\n[Other]\nBase=wrong\n[paths]\n  vnlpaths = a;b\\c  \n");
    dir.write("second.ini", "[Paths]\nVnlPaths=second\nBase=D:\\tmp\n");
    KernelSetProfileFiles({dir.file("first.ini"), dir.file("second.ini"), dir.file("missing.ini")});
    EXPECT_EQ(KernelProfileString("Paths", "VnlPaths", "x"), "a;b\\c");
    EXPECT_EQ(KernelProfileString("PATHS", "base", "x"), "D:\\tmp");
    EXPECT_EQ(KernelProfileString("Paths", "VnlSys", ".\\vnl\\sys"), ".\\vnl\\sys");
    KernelSetProfileFiles({});
}

TEST(PathMapper, BackslashesAndDrivePrefixesMap)
{
    std::string tmp = KernelTempDir();
    EXPECT_EQ(KernelMapPath(".\\vnl\\sys"), "./vnl/sys");
    EXPECT_EQ(KernelMapPath("a/b\\c"), "a/b/c");
    EXPECT_EQ(KernelMapPath("C:"), tmp);
    // The drive prefix becomes the temporary directory, with or without a backslash after it.
    EXPECT_EQ(KernelMapPath("C:\\work"), tmp + "/work");
    EXPECT_EQ(KernelMapPath("C:work"), tmp + "/work");
}

}  // namespace
