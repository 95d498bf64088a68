// The runtime's buffered files for scripts, and the directory walk that
// runs a VNL text for every file found. A file travels as an integer; only
// files this run opened and has not closed are used, so a wrong number
// gives the call's failure result instead of touching memory it names.
// Reads and writes stay within the room of the buffer they name.
#include "core/file_search.h"
#include "pictures/safe_write.h"
#include "vnl/stack_readers.h"
#include "vnl/string_literal.h"
#include "vnl/vnl_internal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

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

// The bytes a word may move at `address`: `wanted`, cut to the room of the
// object when the interpreter owns the memory there; 0 after the error of
// a refused address.
size_t Room(VnlContext *c, VnlCell address, size_t wanted)
{
    if (address < 65536) {
        VnlCheckAddress(c, address);
        return 0;
    }
    const size_t room = VnlRoomAt(c, address);
    return room < wanted ? room : wanted;
}

// Items of `size` bytes, at most `count`, that fit the room at `address`.
size_t Items(VnlContext *c, VnlCell address, int64_t size, int64_t count)
{
    const auto itemSize = static_cast<size_t>(size);
    const size_t wanted = static_cast<size_t>(count) > SIZE_MAX / itemSize ? SIZE_MAX : itemSize * count;
    return Room(c, address, wanted) / itemSize;
}

// Whether the interpreter owns the memory at `address` (so it is used
// directly) or the bytes go through a bounded staging buffer and the
// checked copies.
bool Owned(VnlContext *c, VnlCell address) { return VnlRoomAt(c, address) != SIZE_MAX; }

constexpr size_t kStage = 65536;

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
    const auto data = static_cast<VnlCell>(VnlPopInt(c));
    if (!file || count <= 0 || size <= 0) {
        VnlPushInt(c, 0);
        return;
    }
    const size_t items = Items(c, data, size, count);
    const auto itemSize = static_cast<size_t>(size);
    if (Owned(c, data)) {
        VnlPushInt(c, static_cast<int64_t>(SafeWrite(reinterpret_cast<const char *>(data), itemSize, items, file)));
        return;
    }
    // Memory of the engine: staged, a buffer at a time.
    std::vector<char> stage(kStage);
    size_t bytes = itemSize * items, done = 0;
    while (done < bytes) {
        const size_t n = std::min(kStage, bytes - done);
        if (!VnlReadAt(c, data + static_cast<VnlCell>(done), stage.data(), n) || SafeWrite(stage.data(), 1, n, file) != n)
            break;
        done += n;
    }
    VnlPushInt(c, static_cast<int64_t>(done / itemSize));
}

void VnlFReadWord(VnlContext *c)
{
    FILE *file = PopFile(c);
    const int64_t count = VnlPopInt(c);
    const int64_t size = VnlPopInt(c);
    const auto data = static_cast<VnlCell>(VnlPopInt(c));
    if (!file || count <= 0 || size <= 0) {
        VnlPushInt(c, 0);
        return;
    }
    const size_t items = Items(c, data, size, count);
    const auto itemSize = static_cast<size_t>(size);
    if (Owned(c, data)) {
        VnlPushInt(c, static_cast<int64_t>(std::fread(reinterpret_cast<char *>(data), itemSize, items, file)));
        return;
    }
    std::vector<char> stage(kStage);
    size_t bytes = itemSize * items, done = 0;
    while (done < bytes) {
        const size_t n = std::fread(stage.data(), 1, std::min(kStage, bytes - done), file);
        if (n == 0 || !VnlWriteAt(c, data + static_cast<VnlCell>(done), stage.data(), n))
            break;
        done += n;
    }
    VnlPushInt(c, static_cast<int64_t>(done / itemSize));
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
    const auto buffer = static_cast<VnlCell>(VnlPopInt(c));
    if (!file || size <= 0) {
        VnlPushInt(c, 0);
        return;
    }
    // The line and its zero stay inside the buffer's object.
    const size_t room = std::min<size_t>(Room(c, buffer, static_cast<size_t>(size)), INT32_MAX);
    if (room == 0) {
        VnlPushInt(c, 0);
        return;
    }
    if (Owned(c, buffer)) {
        VnlPushInt(c, reinterpret_cast<intptr_t>(std::fgets(reinterpret_cast<char *>(buffer), static_cast<int>(room), file)));
        return;
    }
    std::vector<char> line(std::min(room, kStage));
    if (!std::fgets(line.data(), static_cast<int>(line.size()), file)) {
        VnlPushInt(c, 0);
        return;
    }
    if (VnlWriteAt(c, buffer, line.data(), std::strlen(line.data()) + 1))
        VnlPushInt(c, buffer);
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
