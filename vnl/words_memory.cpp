// Memory words: cells of 8 bytes, 16- and 8-bit values read sign-extended,
// doubles and vectors of three doubles, and the checked access every word
// that takes an address uses. Memory the interpreter owns (its dictionary,
// locals, string copies, MEM_ALLOC blocks) is used within the object an
// address lies in; any other address is read or written through the kernel,
// so an address that is not mapped is a VNL error instead of a crash. The
// never-mapped lowest page range and negative addresses are refused.
#include "vnl/vnl_internal.h"

#include "platform/vorn/vorn.h"

#include <cstring>

namespace {

// The longest text looked for at an address the interpreter does not own.
constexpr size_t kForeignTextLimit = size_t{1} << 20;

bool InDictionary(const VnlContext *c, VnlCell address, size_t size)
{
    auto start = reinterpret_cast<VnlCell>(c->dictionary);
    auto end = reinterpret_cast<VnlCell>(c->dictionary + c->dictionarySize);
    return address >= start && address < end && size <= static_cast<size_t>(end - address);
}

// The marks of the code fields at cells first .. first + 15 (a code field
// at cell k makes cells k - 3 .. k a header).
uint32_t CodeFieldMarks(const VnlContext *c, size_t first)
{
    const uint8_t *bits = c->codeFields + first / 8;
    const uint32_t window = bits[0] | static_cast<uint32_t>(bits[1]) << 8 | static_cast<uint32_t>(bits[2]) << 16;
    return window >> (first % 8) & 0xFFFF;
}

// The quick test for cell words in the dictionary (the common case): the
// bytes stay in one object, never reaching into a header from outside it.
// Reads may start in a header and show it; writes never touch one, nor the
// never-used last cell.
bool DictionaryAccess(const VnlContext *c, VnlCell address, size_t size, bool write)
{
    const auto offset = static_cast<size_t>(address - reinterpret_cast<VnlCell>(c->dictionary));
    const size_t first = offset / sizeof(VnlCell), last = (offset + size - 1) / sizeof(VnlCell);
    if (last >= static_cast<size_t>(c->dictionarySize) - (write ? 1 : 0) || last - first > 8)
        return false;
    // Header cells among first .. last: a mark at any of first .. last + 3.
    const uint32_t marks = CodeFieldMarks(c, first);
    const uint32_t touched = (1u << (last - first + kVnlHeaderCells)) - 1;
    if (!write && (marks & 0xF) != 0)
        return true;
    return (marks & touched) == 0;
}

bool Refused(VnlContext *c)
{
    VnlError(c, 2060);
    return false;
}

// 1 when a zero ends the text at `p` within the readable bytes the kernel
// finds, looked for page by page.
bool ForeignTextEnds(const char *p)
{
    char chunk[4096];
    for (size_t looked = 0; looked < kForeignTextLimit;) {
        const auto at = reinterpret_cast<uintptr_t>(p + looked);
        const size_t n = sizeof chunk - at % sizeof chunk;
        if (!VnReadChecked(chunk, p + looked, n))
            return false;
        if (std::memchr(chunk, 0, n))
            return true;
        looked += n;
    }
    return false;
}

template <typename T>
T Load(VnlContext *c, VnlCell address)
{
    T value{};
    VnlReadAt(c, address, &value, sizeof value);
    return value;
}

template <typename T>
void Save(VnlContext *c, VnlCell address, T value)
{
    VnlWriteAt(c, address, &value, sizeof value);
}

}  // namespace

void VnlCheckAddress(VnlContext *c, VnlCell address)
{
    if (address < 65536)
        VnlError(c, 2060);
}

bool VnlReadAt(VnlContext *c, VnlCell address, void *to, size_t size)
{
    if (address < 65536)
        return Refused(c);
    const auto *p = reinterpret_cast<const void *>(address);
    if (InDictionary(c, address, 1)) {
        if (!DictionaryAccess(c, address, size, false))
            return Refused(c);
        std::memcpy(to, p, size);
        return true;
    }
    const size_t room = VnlRoomAt(c, address);
    if (room != SIZE_MAX) {
        if (room < size)
            return Refused(c);
        std::memcpy(to, p, size);
        return true;
    }
    return VnReadChecked(to, p, size) || Refused(c);
}

bool VnlWriteAt(VnlContext *c, VnlCell address, const void *from, size_t size)
{
    if (address < 65536)
        return Refused(c);
    auto *p = reinterpret_cast<void *>(address);
    if (InDictionary(c, address, 1)) {
        if (!DictionaryAccess(c, address, size, true))
            return Refused(c);
        std::memmove(p, from, size);
        return true;
    }
    const size_t room = VnlRoomAt(c, address);
    if (room != SIZE_MAX) {
        if (room < size)
            return Refused(c);
        std::memmove(p, from, size);
        return true;
    }
    return VnWriteChecked(p, from, size) || Refused(c);
}

const char *VnlTextAt(VnlContext *c, VnlCell address)
{
    if (address < 65536) {
        Refused(c);
        return nullptr;
    }
    const auto *p = reinterpret_cast<const char *>(address);
    // The dictionary's last cell is never used, so a text there ends in it.
    if (InDictionary(c, address, 1))
        return p;
    const size_t room = VnlRoomAt(c, address);
    if (room != SIZE_MAX ? std::memchr(p, 0, room) != nullptr : ForeignTextEnds(p))
        return p;
    Refused(c);
    return nullptr;
}

void VnlFetchWord(VnlContext *c) { VnlPushInt(c, Load<int64_t>(c, VnlPopInt(c))); }

void VnlStoreWord(VnlContext *c)
{
    VnlCell a = VnlPopInt(c);
    int64_t n = VnlPopInt(c);
    Save<int64_t>(c, a, n);
}

void VnlWFetchWord(VnlContext *c) { VnlPushInt(c, Load<int16_t>(c, VnlPopInt(c))); }

void VnlWStoreWord(VnlContext *c)
{
    VnlCell a = VnlPopInt(c);
    int64_t n = VnlPopInt(c);
    Save<int16_t>(c, a, static_cast<int16_t>(n));
}

void VnlBFetchWord(VnlContext *c) { VnlPushInt(c, Load<int8_t>(c, VnlPopInt(c))); }

void VnlBStoreWord(VnlContext *c)
{
    VnlCell a = VnlPopInt(c);
    int64_t n = VnlPopInt(c);
    Save<int8_t>(c, a, static_cast<int8_t>(n));
}

void VnlFFetchWord(VnlContext *c) { VnlPushFloat(c, Load<double>(c, VnlPopInt(c))); }

void VnlFStoreWord(VnlContext *c)
{
    VnlCell a = VnlPopInt(c);
    double p = VnlPopFloat(c);
    Save<double>(c, a, p);
}

void VnlVFetchWord(VnlContext *c)
{
    double v[3] = {};
    VnlReadAt(c, VnlPopInt(c), v, sizeof v);
    VnlPushFloat(c, v[0]);
    VnlPushFloat(c, v[1]);
    VnlPushFloat(c, v[2]);
}

void VnlVStoreWord(VnlContext *c)
{
    VnlCell a = VnlPopInt(c);
    double v[3];
    v[2] = VnlPopFloat(c);
    v[1] = VnlPopFloat(c);
    v[0] = VnlPopFloat(c);
    VnlWriteAt(c, a, v, sizeof v);
}
