// Support words: other programs, random numbers and noise, frames turned by
// angles, raw memory blocks, the date and time, and string operations.
// Addresses and strings travel as integers; copies stay within the room of
// the object they write into.
#include "core/checked_alloc.h"
#include "core/error.h"
#include "core/random_unit.h"
#include "core/vector_ops.h"
#include "platform/vorn/vorn.h"
#include "ren/setup/random_noise.h"
#include "stand/run_process.h"
#include "vnl/stack_readers.h"
#include "vnl/vnl_internal.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

namespace {

constexpr const char *kModule = "vnl/words_support";

}  // namespace

void VnlSystemWord(VnlContext *c) { RunProcessWait(c->host, VnlPopText(c), 1); }

void VnlRandomWord(VnlContext *c) { VnlPushFloat(c, RandomUnit()); }

void VnlNoiseWord(VnlContext *c)
{
    const int octaves = static_cast<int>(VnlPopInt(c));
    const double exponent = VnlPopFloat(c);
    const double high = VnlPopFloat(c);
    const double low = VnlPopFloat(c);
    const V3 point = VnlPopVector(c);
    V3 out{};
    VectorFractalNoise(&out, &point, low, high, exponent, octaves);
    VnlPushFloat(c, out.x);
    VnlPushFloat(c, out.y);
    VnlPushFloat(c, out.z);
}

void VnlRotCoordWord(VnlContext *c)
{
    const auto address = static_cast<VnlCell>(VnlPopInt(c));
    const V3 angles = VnlPopVector(c);
    Axes axes;
    if (VnlReadAt(c, address, &axes, sizeof axes)) {
        AxesRotate(&axes, &angles);
        VnlWriteAt(c, address, &axes, sizeof axes);
    }
}

void VnlAtofWord(VnlContext *c) { VnlPushFloat(c, std::atof(VnlPopText(c))); }

void VnlMemAllocWord(VnlContext *c)
{
    const int64_t clear = VnlPopInt(c);
    const int64_t size = VnlPopInt(c);
    // A negative size is no size a block can have, and one beyond the free
    // memory cannot be had: both fail as out of memory.
    const int64_t available = MemAvail(0);
    const bool possible = size >= 0 && (available <= 0 || size <= available);
    void *block = CheckedAlloc(kModule, __LINE__, possible ? static_cast<size_t>(size) : SIZE_MAX, clear ? 1 : 0);
    if (block)
        VnlNoteBlock(block, static_cast<size_t>(size));
    VnlPushInt(c, reinterpret_cast<intptr_t>(block));
}

// Only a live block of MEM_ALLOC is freed, with the size it was made with.
void VnlMemFreeWord(VnlContext *c)
{
    VnlPopInt(c);
    const auto address = static_cast<VnlCell>(VnlPopInt(c));
    auto *block = reinterpret_cast<void *>(address);
    size_t size = 0;
    if (address == 0)
        return;
    if (!VnlTakeBlock(block, &size)) {
        VnlError(c, 2060);
        return;
    }
    VnFree(kModule, __LINE__, block, size);
}

void VnlDateTimeWord(VnlContext *c)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    VnlPushInt(c, local.tm_sec);
    VnlPushInt(c, local.tm_min);
    VnlPushInt(c, local.tm_hour);
    VnlPushInt(c, local.tm_mday);
    VnlPushInt(c, local.tm_mon + 1);
    VnlPushInt(c, local.tm_year + 1900);
}

void VnlCompareWord(VnlContext *c)
{
    const char *s2 = VnlPopText(c);
    const char *s1 = VnlPopText(c);
    const int r = std::strcmp(s1, s2);  // compares as unsigned bytes
    VnlPushInt(c, r < 0 ? -1 : (r > 0 ? 1 : 0));
}

void VnlLenWord(VnlContext *c) { VnlPushInt(c, static_cast<int64_t>(std::strlen(VnlPopText(c)))); }

namespace {

// ( addr s n -- ): the runtime's strncpy or strncat into the buffer, with
// n and the terminating zero kept inside the room of the buffer's object.
// The text is copied first, so it may lie in the buffer itself.
void CopyInto(VnlContext *c, bool append)
{
    const int64_t n = VnlPopInt(c);
    const std::string s = VnlPopText(c);
    const auto to = static_cast<VnlCell>(VnlPopInt(c));
    VnlCheckAddress(c, to);
    if (n <= 0 || to < 65536)
        return;
    const size_t room = VnlRoomAt(c, to);
    size_t at = 0;
    if (append) {
        const char *old = VnlTextAt(c, to);
        if (!old)
            return;
        at = std::strlen(old);
    }
    // strncpy fills exactly n bytes; strncat adds at most n and a zero.
    size_t copied = std::min(s.size(), static_cast<size_t>(n));
    size_t bytes = append ? copied + 1 : static_cast<size_t>(n);
    if (room == SIZE_MAX) {
        // Memory the interpreter does not own gets no padding past the zero.
        bytes = std::min(bytes, copied + 1);
    } else if (room <= at || bytes > room - at) {
        if (room <= at)
            return;
        bytes = room - at;
        copied = std::min(copied, bytes - 1);
    }
    std::string out(bytes, '\0');
    std::memcpy(out.data(), s.data(), copied);
    VnlWriteAt(c, to + static_cast<VnlCell>(at), out.data(), out.size());
}

}  // namespace

void VnlNcpyWord(VnlContext *c) { CopyInto(c, false); }
void VnlNcatWord(VnlContext *c) { CopyInto(c, true); }
