// File search along directory lists and walks over every file below them.
// Listings come from the kernel layer in name order; a walk never follows
// a link back into a directory it is already inside, and paths have no
// length limit of their own.
#include "core/file_search.h"

#include "platform/kernel/directory.h"
#include "platform/kernel/kernel.h"

#include <cstring>
#include <vector>

namespace {

// The non-empty entries of a ';'-separated list. An empty entry names no
// directory: searching it would mean the root of the whole file system.
std::vector<std::string> ListEntries(const char *list)
{
    std::vector<std::string> entries;
    if (!list)
        return entries;
    const char *p = list;
    for (;;) {
        const char *end = std::strchr(p, ';');
        const std::string entry = end ? std::string(p, end) : std::string(p);
        if (!entry.empty())
            entries.push_back(entry);
        // The text after the last ';' is taken before the loop ends, so "a;;b" gives "a" and "b",
        // and "a;" gives just "a".
        if (!end)
            break;
        p = end + 1;
    }
    return entries;
}

std::string Join(const std::string &dir, const std::string &name)
{
    // An empty directory gives the bare name, which stays relative; adding the '/' would move it
    // to the root.
    if (dir.empty() || dir.back() == '/')
        return dir + name;
    return dir + "/" + name;
}

// Depth-first step of SearchDirectory. Once Enter has succeeded, every return is preceded by
// Leave, so that walk holds just the directories from the start down to the current one.
int SearchIn(PathSearch *search, KernelWalkPath &walk)
{
    if (!walk.Enter(search->path))
        return -1;
    const std::string full = Join(search->path, search->name);
    switch (KernelGetFileKind(full)) {
    case KernelFileKind::File:
        search->path = full;
        // The first match ends the search even if it cannot be opened: the result is still 0, with
        // a null file.
        search->file = std::fopen(full.c_str(), search->mode.c_str());
        walk.Leave();
        return 0;
    case KernelFileKind::Directory:
        walk.Leave();
        return -1;
    default:
        break;  // not here (pipes and devices are not opened): look below
    }
    std::vector<KernelDirEntry> entries;
    KernelListDirectory(search->path, "", &entries);
    for (const KernelDirEntry &e : entries) {
        if (e.kind != KernelFileKind::Directory)
            continue;
        // The subdirectory is searched on a copy, because the next one must again be joined to
        // this directory's path. The copy is taken over only on success, which hands the found
        // path and open file up through each level.
        PathSearch below = *search;
        below.path = Join(search->path, e.name);
        if (SearchIn(&below, walk) == 0) {
            *search = below;
            walk.Leave();
            return 0;
        }
    }
    walk.Leave();
    return -1;
}

int WalkBelow(const std::string &dir, FileCallback callback, void *user, KernelWalkPath &walk)
{
    // A refused directory counts as finished, so the walk goes on with its siblings.
    if (!walk.Enter(dir))
        return 1;
    std::vector<KernelDirEntry> entries;
    KernelListDirectory(dir, "", &entries);
    int result = 1;
    for (const KernelDirEntry &e : entries) {
        const std::string full = Join(dir, e.name);
        if (e.kind == KernelFileKind::Directory)
            result = WalkBelow(full, callback, user, walk);
        else if (e.kind == KernelFileKind::File)
            result = callback(full.c_str(), user);
        else
            continue;
        if (result <= 0)
            break;
        // Positive results are levelled to 1, while 0 or a negative value leaves the loop
        // unchanged and so stops every level above as well.
        result = 1;
    }
    walk.Leave();
    return result;
}

}  // namespace

void PathToBackslash(char *path)
{
    for (; path && *path; ++path)
        if (*path == '\\')
            *path = '/';
}

void PathToBackslash(std::string &path)
{
    for (char &c : path)
        if (c == '\\')
            c = '/';
}

bool IsAbsolutePath(const char *path)
{
    // A ':' counts at any position, not just after a drive letter; a null path gives false.
    return path && (path[0] == '/' || path[0] == '\\' || std::strchr(path, ':'));
}

FILE *OpenOnSearchPath(const char *list, const char *name, const char *mode, PathSearch *search)
{
    search->file = nullptr;
    if (!name || !mode)
        return nullptr;
    std::string given = name;
    PathToBackslash(given);
    const std::string mapped = KernelMapPath(given);
    // A file that exists but cannot be opened is not the end: the directory list is still tried.
    if (KernelGetFileKind(mapped) == KernelFileKind::File) {
        if (FILE *f = std::fopen(mapped.c_str(), mode)) {
            search->path = mapped;
            search->file = f;
            return f;
        }
    }
    // Just the base name is looked for along the list: "tex\wood" has become "tex/wood" and gives
    // "wood", while "work:wood", having no '/', is cut after the colon.
    size_t cut = given.rfind('/');
    if (cut == std::string::npos)
        cut = given.rfind(':');
    search->name = cut == std::string::npos ? given : given.substr(cut + 1);
    search->mode = mode;
    if (search->name.empty())
        return nullptr;
    for (const std::string &entry : ListEntries(list)) {
        search->path = entry;
        // A match that could not be opened also returns 0, so null is returned here and later
        // entries are not tried.
        if (SearchDirectory(search) == 0)
            return search->file;
    }
    return nullptr;
}

int SearchDirectory(PathSearch *search)
{
    search->file = nullptr;
    search->path = KernelMapPath(search->path);
    KernelWalkPath walk;
    return SearchIn(search, walk);
}

int ForEachFileOnPath(const char *list, FileCallback callback, void *user)
{
    for (const std::string &entry : ListEntries(list)) {
        const int result = ForEachFileBelow(entry.c_str(), callback, user);
        if (result <= 0)
            return result;
    }
    return 1;
}

int ForEachFileBelow(const char *directory, FileCallback callback, void *user)
{
    if (!directory || !callback)
        return 1;
    KernelWalkPath walk;
    return WalkBelow(KernelMapPath(directory), callback, user, walk);
}
