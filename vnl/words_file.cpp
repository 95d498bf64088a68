// The runtime's buffered files for scripts, and the directory walk that
// runs a VNL text for every file found. A file travels as an integer; only
// files this run opened and has not closed are used, so a wrong number
// gives the call's failure result instead of touching memory it names.
#include "core/file_search.h"
#include "pictures/safe_write.h"
#include "vnl/stack_readers.h"
#include "vnl/string_literal.h"
#include "vnl/vnl_internal.h"

#include <cstdio>
#include <set>
#include <string>

namespace {

std::set<FILE *> &OpenFiles()
{
    static std::set<FILE *> files;
    return files;
}

FILE *PopFile(VnlContext *c)
{
    auto *file = reinterpret_cast<FILE *>(static_cast<intptr_t>(VnlPopInt(c)));
    return OpenFiles().count(file) ? file : nullptr;
}

char *PopBuffer(VnlContext *c)
{
    const auto address = static_cast<VnlCell>(VnlPopInt(c));
    VnlCheckAddress(c, address);
    return reinterpret_cast<char *>(address);
}

struct ScanState {
    VnlContext *ctx;
    int64_t number;
    const char *text;
};

int RunForFile(const char *path, void *user)
{
    auto *s = static_cast<ScanState *>(user);
    const std::string text = VnlQuoteString(path) + " " + std::to_string(s->number) + " " + s->text;
    return VnlInterpret(s->ctx, text.c_str()) ? 1 : 0;
}

}  // namespace

void VnlFOpenWord(VnlContext *c)
{
    const char *mode = VnlPopText(c);
    const char *name = VnlPopText(c);
    FILE *file = std::fopen(name, mode);
    if (file)
        OpenFiles().insert(file);
    VnlPushInt(c, reinterpret_cast<intptr_t>(file));
}

void VnlFCloseWord(VnlContext *c)
{
    FILE *file = PopFile(c);
    if (!file) {
        VnlPushInt(c, EOF);
        return;
    }
    OpenFiles().erase(file);
    VnlPushInt(c, std::fclose(file));
}

void VnlFWriteWord(VnlContext *c)
{
    FILE *file = PopFile(c);
    const int64_t count = VnlPopInt(c);
    const int64_t size = VnlPopInt(c);
    const char *data = PopBuffer(c);
    if (!file || count <= 0 || size <= 0) {
        VnlPushInt(c, 0);
        return;
    }
    VnlPushInt(c, static_cast<int64_t>(SafeWrite(data, static_cast<size_t>(size), static_cast<size_t>(count), file)));
}

void VnlFReadWord(VnlContext *c)
{
    FILE *file = PopFile(c);
    const int64_t count = VnlPopInt(c);
    const int64_t size = VnlPopInt(c);
    char *data = PopBuffer(c);
    if (!file || count <= 0 || size <= 0) {
        VnlPushInt(c, 0);
        return;
    }
    VnlPushInt(c, static_cast<int64_t>(std::fread(data, static_cast<size_t>(size), static_cast<size_t>(count), file)));
}

void VnlFPutsWord(VnlContext *c)
{
    FILE *file = PopFile(c);
    const char *text = VnlPopText(c);
    VnlPushInt(c, file ? std::fputs(text, file) : EOF);
}

void VnlFGetsWord(VnlContext *c)
{
    FILE *file = PopFile(c);
    const int64_t size = VnlPopInt(c);
    char *buffer = PopBuffer(c);
    if (!file || size <= 0 || size > INT32_MAX) {
        VnlPushInt(c, 0);
        return;
    }
    VnlPushInt(c, reinterpret_cast<intptr_t>(std::fgets(buffer, static_cast<int>(size), file)));
}

void VnlRemoveWord(VnlContext *c) { VnlPushInt(c, std::remove(VnlPopText(c))); }

void VnlFSeekWord(VnlContext *c)
{
    const int64_t whence = VnlPopInt(c);
    const int64_t offset = VnlPopInt(c);
    FILE *file = PopFile(c);
    const int modes[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (!file || whence < 0 || whence > 2) {
        VnlPushInt(c, -1);
        return;
    }
    VnlPushInt(c, std::fseek(file, static_cast<long>(offset), modes[whence]));
}

void VnlFTellWord(VnlContext *c)
{
    FILE *file = PopFile(c);
    VnlPushInt(c, file ? std::ftell(file) : -1);
}

void VnlFEofWord(VnlContext *c)
{
    FILE *file = PopFile(c);
    VnlPushInt(c, file && std::feof(file) ? 1 : 0);
}

void VnlScanDirWord(VnlContext *c)
{
    ScanState s{c, 0, nullptr};
    s.number = VnlPopInt(c);
    s.text = VnlPopText(c);
    const std::string list = VnlPopText(c);
    // The text may sit in the dictionary or a string buffer that the walk's
    // own texts overwrite: keep a copy.
    const std::string text = s.text;
    s.text = text.c_str();
    ForEachFileOnPath(list.c_str(), RunForFile, &s);
}
