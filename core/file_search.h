// Finding files along ';'-separated directory lists (texture and script
// directories of "vorn.ini"): each listed directory is searched with all
// its subdirectories, a directory's own file before those below it, earlier
// subdirectories (in name order) before later ones. Paths may be written
// with '\' or '/'; every path goes through the kernel's path mapper.
#ifndef VORN_CORE_FILE_SEARCH_H
#define VORN_CORE_FILE_SEARCH_H

#include <cstdio>
#include <string>

// The state of one search, owned by the caller.
struct PathSearch {
    std::string path;  // the directory searched; after success the file found
    std::string name;  // the base name looked for
    std::string mode;  // the open mode of the file
    FILE *file = nullptr;
};

// Turns every separator of the path into '/', in place.
void PathToBackslash(char *path);
void PathToBackslash(std::string &path);
// True when the path begins with a separator or names a drive.
bool IsAbsolutePath(const char *path);

// Opens the name as given, or else the first file of its base name found
// below the listed directories; the open file (also in search->file, with
// search->path where it was found), or null.
FILE *OpenOnSearchPath(const char *list, const char *name, const char *mode, PathSearch *search);
// Searches search->path and its subdirectories for search->name: 0 when
// found (search->file null when it could not be opened), -1 when not.
int SearchDirectory(PathSearch *search);

// Called with the full path of a file and the user value; a result of 0 or
// less stops the walk.
typedef int (*FileCallback)(const char *path, void *user);
// The callback for every file below every listed directory; the first
// result of 0 or less, else 1.
int ForEachFileOnPath(const char *list, FileCallback callback, void *user);
// The same for one directory.
int ForEachFileBelow(const char *directory, FileCallback callback, void *user);

#endif
