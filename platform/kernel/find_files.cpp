// Directory listings for the engine's file walks: names in sorted order,
// patterns matched without regard to case as the original file system did.
#include "platform/kernel/kernel.h"

#include <algorithm>
#include <cctype>
#include <dirent.h>
#include <sys/stat.h>

namespace {

bool MatchNoCase(const char *pattern, const char *name)
{
    // Iterative '*' matching with one backtrack point: linear in practice.
    const char *starP = nullptr, *starN = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starP = pattern++;
            starN = name;
        } else if (*pattern == '?' ||
                   std::tolower(static_cast<unsigned char>(*pattern)) == std::tolower(static_cast<unsigned char>(*name))) {
            ++pattern;
            ++name;
        } else if (starP) {
            pattern = starP + 1;
            name = ++starN;
        } else {
            return false;
        }
    }
    while (*pattern == '*')
        ++pattern;
    return *pattern == '\0';
}

}  // namespace

bool KernelFindFiles(const std::string &dir, const std::string &pattern, std::vector<KernelDirEntry> *entries)
{
    entries->clear();
    DIR *d = opendir(dir.c_str());
    if (!d)
        return false;
    while (struct dirent *e = readdir(d)) {
        std::string name = e->d_name;
        if (name == "." || name == ".." || !MatchNoCase(pattern.c_str(), name.c_str()))
            continue;
        struct stat st;
        bool isDir = stat((dir + "/" + name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        entries->push_back({name, isDir});
    }
    closedir(d);
    std::sort(entries->begin(), entries->end(),
              [](const KernelDirEntry &a, const KernelDirEntry &b) { return a.name < b.name; });
    return true;
}
