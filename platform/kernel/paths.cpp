// Paths from the ini file, project files and scripts may use '\' or '/'.
#include "platform/kernel/kernel.h"

#include <cctype>
#include <cstdlib>

std::string KernelTempDir()
{
    const char *dir = std::getenv("TMPDIR");
    std::string d = dir && *dir ? dir : "/tmp";
    // Stops at one character so that "/" itself survives.
    while (d.size() > 1 && d.back() == '/')
        d.pop_back();
    return d;
}

std::string KernelMapPath(const std::string &path)
{
    std::string out = path;
    for (char &c : out)
        if (c == '\\')
            c = '/';
    // Runs after the separators are unified, so testing for '/' is enough. With "/tmp", both
    // "C:\a" and "C:a" become "/tmp/a", and "C:" becomes "/tmp".
    if (out.size() >= 2 && std::isalpha(static_cast<unsigned char>(out[0])) && out[1] == ':')
        out = KernelTempDir() + (out.size() > 2 && out[2] != '/' ? "/" : "") + out.substr(2);
    return out;
}
