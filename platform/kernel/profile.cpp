// Reading "vorn.ini": [Section] headers and key=value lines, looked up
// without regard to case. The working directory's file is asked first,
// then the one beside the executable.
#include "platform/kernel/kernel.h"

#include <cctype>
#include <fstream>
#include <strings.h>

namespace {

std::vector<std::string> g_files;  // empty: the default two places

std::string Trim(const std::string &s)
{
    size_t b = 0, e = s.size();
    // The cast matters: isspace is undefined for the negative values a plain char can hold.
    while (b < e && std::isspace(static_cast<unsigned char>(s[b])))
        ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1])))
        --e;
    return s.substr(b, e - b);
}

// Returns the first match and leaves *value untouched on false. A section that appears twice is
// searched in both places.
bool Lookup(const std::string &file, const std::string &section, const std::string &key, std::string *value)
{
    std::ifstream in(file);
    if (!in)
        return false;
    std::string line;
    bool inSection = false;
    while (std::getline(in, line)) {
        std::string t = Trim(line);
        // Comment marks count only at the start of a line; after a value they stay part of it.
        if (t.empty() || t[0] == ';' || t[0] == '#')
            continue;
        if (t.front() == '[') {
            size_t close = t.find(']');
            // "[ Video ]" has close at 8, so seven characters are taken and trimmed to "Video";
            // without a ']' the rest of the line is the name.
            std::string name = Trim(t.substr(1, close == std::string::npos ? std::string::npos : close - 1));
            inSection = strcasecmp(name.c_str(), section.c_str()) == 0;
            continue;
        }
        if (!inSection)
            continue;
        // Splitting at the first '=' lets a value contain more of them.
        size_t eq = t.find('=');
        if (eq == std::string::npos)
            continue;
        if (strcasecmp(Trim(t.substr(0, eq)).c_str(), key.c_str()) == 0) {
            std::string v = Trim(t.substr(eq + 1));
            // The size check keeps a lone quote from counting as both ends. Blanks inside the
            // quotes survive, since trimming came before.
            if (v.size() >= 2 && v.front() == '"' && v.back() == '"')
                v = v.substr(1, v.size() - 2);
            *value = v;
            return true;
        }
    }
    return false;
}

}  // namespace

void KernelSetProfileFiles(const std::vector<std::string> &paths)
{
    g_files = paths;
}

std::string KernelProfileString(const std::string &section, const std::string &key, const std::string &defaultValue)
{
    std::vector<std::string> files = g_files;
    if (files.empty())
        files = {"vorn.ini", KernelExecutableDir() + "/vorn.ini"};
    std::string value;
    // A key present with an empty value ends the search too, and hides the default.
    for (const auto &f : files)
        if (Lookup(f, section, key, &value))
            return value;
    return defaultValue;
}
