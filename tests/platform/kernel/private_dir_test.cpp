// The engine's private temporary directory: made inside "Base", its own for
// each run, and gone after the run, also after one ended by a signal.
#include "platform/kernel/kernel.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

bool IsDirectory(const std::string &path)
{
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The private directory of a run whose "Base" is `base`, made anew.
std::string FreshPrivateDirIn(const TempDir &base)
{
    base.write("vorn.ini", "[Paths]\nBase=" + base.path() + "\n");
    KernelSetProfileFiles({base.file("vorn.ini")});
    KernelRemovePrivateDir();
    return KernelPrivateDir();
}

TEST(PrivateDir, IsMadeInsideBaseAndRemovedWithItsFiles)
{
    TempDir base;
    const std::string dir = FreshPrivateDirIn(base);
    ASSERT_FALSE(dir.empty());
    EXPECT_EQ(dir.rfind(base.path() + "/", 0), 0u) << dir;
    EXPECT_TRUE(IsDirectory(dir));
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u);  // nobody else reads or writes it
    EXPECT_EQ(KernelPrivateDir(), dir);  // one directory for the whole run
    EXPECT_EQ(KernelPrivateFile("tmp.ppm"), dir + "/tmp.ppm");
    std::ofstream(KernelPrivateFile("tmp.ppm")) << "P6 1 1 255 abc";
    KernelRemovePrivateDir();
    EXPECT_FALSE(IsDirectory(dir));
    KernelSetProfileFiles({});
}

TEST(PrivateDir, TheRemovalForASignalTakesTheDirectoryAndItsNamedFiles)
{
    TempDir base;
    const std::string dir = FreshPrivateDirIn(base);
    ASSERT_FALSE(dir.empty());
    std::ofstream(KernelPrivateFile("tmp.ppm")) << "P6 1 1 255 abc";
    KernelRemovePrivateDirNow();
    EXPECT_FALSE(IsDirectory(dir));
    KernelRemovePrivateDirNow();  // once gone, nothing more to do
    KernelRemovePrivateDir();
    KernelSetProfileFiles({});
}

TEST(PrivateDir, ABaseThatCannotHoldItGivesNoDirectory)
{
    TempDir base;
    base.write("vorn.ini", "[Paths]\nBase=" + base.file("missing") + "\n");
    KernelSetProfileFiles({base.file("vorn.ini")});
    KernelRemovePrivateDir();
    EXPECT_EQ(KernelPrivateDir(), "");
    EXPECT_EQ(KernelPrivateFile("tmp.ppm"), "");
    KernelSetProfileFiles({});
}

TEST(PrivateDir, TheDefaultBaseIsTheSystemTemporaryDirectory)
{
    KernelSetProfileFiles({"/nonexistent/vorn.ini"});
    KernelRemovePrivateDir();
    const std::string dir = KernelPrivateDir();
    EXPECT_EQ(dir.rfind(KernelTempDir() + "/", 0), 0u) << dir;
    KernelRemovePrivateDir();
    KernelSetProfileFiles({});
}

}  // namespace
