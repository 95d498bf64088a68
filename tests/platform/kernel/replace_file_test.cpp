// Files made whole beside their name: the temporary sits in the target's
// directory and takes the target's permissions (a new one those of the
// umask), a commit replaces the target and a symbolic link keeps pointing
// at the new file, a removed or kept temporary leaves the target alone,
// and the removal a signal handler makes takes every temporary still held.
#include "platform/kernel/replace_file.h"
#include "tests/support/run_program.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace {

mode_t Mode(const std::string &path)
{
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Writes the text into a new temporary for `target`; the handle or 0.
int16_t WriteTemporary(const std::string &target, const std::string &text)
{
    int16_t handle = 0;
    const int fd = KernelTemporaryOpen(target.c_str(), &handle);
    if (fd < 0)
        return 0;
    EXPECT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
    close(fd);
    return handle;
}

TEST(ReplaceFile, ACommittedTemporaryReplacesItsTargetOnly)
{
    TempDir dir;
    const mode_t mask = umask(022);
    umask(mask);
    const struct {
        const char *what;
        std::string before;  // "" for no target yet
        mode_t mode;         // of the target before
        bool link;           // the name is a link to "real.pic"
    } cases[] = {
        {"a new picture gets the permissions the umask leaves", "", 0, false},
        {"a picture already there keeps its permissions", "old", 0640, false},
        {"a link keeps pointing at the picture", "old", 0604, true},
    };
    for (const auto &c : cases) {
        const std::string name = dir.file("out.pic"), real = dir.file("real.pic");
        std::filesystem::remove(name);
        std::filesystem::remove(real);
        if (c.link) {
            dir.write("real.pic", c.before);
            chmod(real.c_str(), c.mode);
            std::filesystem::create_symlink("real.pic", name);
        } else if (!c.before.empty()) {
            dir.write("out.pic", c.before);
            chmod(name.c_str(), c.mode);
        }
        int16_t handle = WriteTemporary(name, "new picture");
        ASSERT_NE(handle, 0) << c.what;
        const std::string temporary = KernelTemporaryName(handle);
        EXPECT_EQ(std::filesystem::path(temporary).parent_path(), std::filesystem::path(dir.path())) << c.what;
        EXPECT_EQ(ReadFileText(name), c.before) << c.what;
        EXPECT_TRUE(KernelTemporaryCommit(&handle)) << c.what;
        EXPECT_EQ(handle, 0);
        EXPECT_EQ(ReadFileText(name), "new picture") << c.what;
        EXPECT_FALSE(std::filesystem::exists(temporary)) << c.what;
        EXPECT_EQ(std::filesystem::is_symlink(name), c.link) << c.what;
        EXPECT_EQ(Mode(name), c.before.empty() ? (0666 & ~mask) : c.mode) << c.what;
    }
}

TEST(ReplaceFile, ARemovedOrKeptTemporaryLeavesTheTargetAlone)
{
    TempDir dir;
    dir.write("out.pic", "old");
    const std::string name = dir.file("out.pic");
    int16_t removed = WriteTemporary(name, "cut");
    int16_t kept = WriteTemporary(name, "cut too");
    ASSERT_NE(removed, 0);
    ASSERT_NE(kept, removed);
    const std::string keptName = KernelTemporaryName(kept);
    KernelTemporaryRemove(&removed);
    KernelTemporaryKeep(&kept);
    EXPECT_EQ(removed, 0);
    EXPECT_EQ(kept, 0);
    EXPECT_EQ(ReadFileText(name), "old");
    EXPECT_EQ(TemporariesBeside(name), std::vector<std::string>{keptName});
    EXPECT_EQ(ReadFileText(keptName), "cut too");
    // A kept file is no longer held: the signal removal passes it over.
    int16_t held[2] = {WriteTemporary(name, "a"), WriteTemporary(dir.file("other.pic"), "b")};
    KernelTemporaryRemoveAll();
    EXPECT_EQ(TemporariesBeside(name), std::vector<std::string>{keptName});
    EXPECT_TRUE(TemporariesBeside(dir.file("other.pic")).empty());
    for (int16_t &h : held)
        KernelTemporaryRemove(&h);
    // A directory that cannot hold the temporary says why.
    int16_t none = 5;
    EXPECT_LT(KernelTemporaryOpen(dir.file("missing/out.pic").c_str(), &none), 0);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(none, 0);
}

TEST(ReplaceFile, ATemporaryFitsBesideEveryNameTheDirectoryTakes)
{
    TempDir dir;
    for (const size_t length : {1u, 200u, 248u, 249u, 250u, 254u, 255u}) {
        const std::string name = dir.file(std::string(length, 'n'));
        int16_t handle = WriteTemporary(name, "picture");
        ASSERT_NE(handle, 0) << length << " characters: " << std::strerror(errno);
        const std::filesystem::path temporary = KernelTemporaryName(handle);
        EXPECT_EQ(temporary.parent_path(), std::filesystem::path(dir.path())) << length;
        EXPECT_LE(temporary.filename().string().size(), 255u) << length;
        EXPECT_TRUE(KernelTemporaryCommit(&handle)) << length;
        EXPECT_EQ(ReadFileText(name), "picture") << length;
        std::filesystem::remove(name);
    }
    // A name the directory cannot take has no temporary either.
    int16_t none = 5;
    EXPECT_LT(KernelTemporaryOpen(dir.file(std::string(256, 'n')).c_str(), &none), 0);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_EQ(none, 0);
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
