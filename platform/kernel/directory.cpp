// Directory listings in sorted order and the loop guard of directory walks.
#include "platform/kernel/directory.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace {

KernelFileKind KindOf(const struct stat &st)
{
    if (S_ISREG(st.st_mode))
        return KernelFileKind::File;
    if (S_ISDIR(st.st_mode))
        return KernelFileKind::Directory;
    return KernelFileKind::Other;
}

std::string Join(const std::string &dir, const std::string &name)
{
    // An empty directory means the working directory, so the name stays bare; a '/' in front would
    // make it a path from the root.
    if (dir.empty() || dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

}  // namespace

KernelFileKind KernelGetFileKind(const std::string &path)
{
    struct stat st;
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return KernelFileKind::None;
    return KindOf(st);
}

bool KernelListDirectory(const std::string &dir, const std::string &pattern, std::vector<KernelDirEntry> *entries)
{
    // Cleared before opendir, so a failed listing never leaves entries of an earlier call.
    entries->clear();
    DIR *d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d)
        return false;
    while (const struct dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..")
            continue;
        if (!pattern.empty() && !KernelMatchWildcard(name.c_str(), pattern.c_str(), true))
            continue;
        // The kind is looked up through the joined path because stat resolves a bare name against
        // the working directory, not `dir`.
        entries->push_back({name, KernelGetFileKind(Join(dir, name))});
    }
    closedir(d);
    // readdir promises no order. The comparison is bytewise, so "B" sorts before "a" although
    // patterns ignore case.
    std::sort(entries->begin(), entries->end(),
              [](const KernelDirEntry &a, const KernelDirEntry &b) { return a.name < b.name; });
    return true;
}

bool KernelWalkPath::Enter(const std::string &dir)
{
    struct stat st;
    if (stat(dir.empty() ? "." : dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    // Device and inode together identify a directory however its path is spelled, through links
    // too; inode numbers alone repeat across file systems.
    const Id id{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino)};
    for (const Id &on : ids_)
        if (on.device == id.device && on.inode == id.inode)
            return false;
    ids_.push_back(id);
    return true;
}

// Drops the innermost directory, so call it once for each Enter that returned true; after a
// refused Enter it would drop the parent instead.
void KernelWalkPath::Leave()
{
    if (!ids_.empty())
        ids_.pop_back();
}
