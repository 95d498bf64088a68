// Directory listings and walks for the engine's file searches. Listings
// come in sorted name order; the patterns a listing is given ("*.VNL",
// "*.so") match names without regard to case, as the original file system
// did. A walk notes the directories it is inside so that a symbolic link
// back into one of them is not followed.
#ifndef VORN_PLATFORM_KERNEL_DIRECTORY_H
#define VORN_PLATFORM_KERNEL_DIRECTORY_H

#include <cstdint>
#include <string>
#include <vector>

enum class KernelFileKind { None, File, Directory, Other };

// What a path names, links followed: a regular file, a directory, nothing
// (or a broken link), or something else (device, pipe, socket).
KernelFileKind KernelGetFileKind(const std::string &path);

struct KernelDirEntry {
    std::string name;
    KernelFileKind kind;
};

// The entries of `dir` other than "." and "..", sorted by name; with a
// pattern only the names it matches without regard to case. False (and no
// entries) when the directory cannot be listed.
bool KernelListDirectory(const std::string &dir, const std::string &pattern, std::vector<KernelDirEntry> *entries);

// The directories a walk is inside, outermost first.
class KernelWalkPath {
public:
    // Notes `dir` as entered; false when it is no directory or is already
    // on the walk (a link back into it), and then nothing is noted.
    bool Enter(const std::string &dir);
    void Leave();

private:
    struct Id {
        uint64_t device, inode;
    };
    std::vector<Id> ids_;
};

// 1 when the whole text matches the pattern: '?' one character, '*' a run
// of characters; a '*' that is not the pattern's last character needs a
// character of the text left where it stands. Case matters unless
// `ignoreCase`.
int KernelMatchWildcard(const char *text, const char *pattern, bool ignoreCase);

#endif
