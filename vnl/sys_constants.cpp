// Constants for words the dictionary does not know: a line holding a
// value text, the word CONSTANT and the name, in any file below the
// "VnlSys" directories, makes the name stand for the value text, which is
// then run or compiled in its place.
#include "vnl/vnl_internal.h"

#include "core/error.h"
#include "core/file_search.h"
#include "platform/kernel/kernel.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

bool IsBlank(char ch) { return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f'; }

struct Lookup {
    std::string name;
    std::string value;
    bool found = false;
};

// The value text of the line, when the line defines the name.
bool ConstantOfLine(const std::string &line, const std::string &name, std::string *value)
{
    size_t at = line.find(name);
    if (at == std::string::npos || at == 0 || !IsBlank(line[at - 1]))
        return false;
    size_t after = at + name.size();
    if (after < line.size() && !IsBlank(line[after]))
        return false;
    std::string before = line.substr(0, at);
    size_t constant = before.find("CONSTANT");
    if (constant == std::string::npos)
        return false;
    *value = before.substr(0, constant);
    return true;
}

int VisitFile(const char *path, void *user)
{
    auto *lookup = static_cast<Lookup *>(user);
    FILE *f = std::fopen(path, "r");
    if (!f) {
        SetErrorPos("vnl\\vnlsys", __LINE__);
        ShowError(2110, path);
        return 0;
    }
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, f)) {
        std::string line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        if (ConstantOfLine(line, lookup->name, &lookup->value)) {
            lookup->found = true;
            break;
        }
    }
    std::fclose(f);
    return lookup->found ? 0 : 1;
}

}  // namespace

int VnlFindSysConstant(VnlContext *, char *buffer, size_t size)
{
    if (!buffer[0])
        return 1;
    std::string list = KernelProfileString("Paths", "VnlSys", ".\\vnl\\sys");
    if (list.size() > 255)
        list.resize(255);
    Lookup lookup;
    lookup.name = buffer;
    ForEachFileOnPath(list.c_str(), VisitFile, &lookup);
    if (!lookup.found)
        return 1;
    std::snprintf(buffer, size, "%s", lookup.value.c_str());
    return 0;
}
