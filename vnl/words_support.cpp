// Support words: other programs, random numbers and noise, frames turned by
// angles, raw memory blocks, the date and time, and string operations.
// Addresses and strings travel as integers.
#include "core/checked_alloc.h"
#include "core/random_unit.h"
#include "core/vector_ops.h"
#include "platform/vorn/vorn.h"
#include "ren/setup/random_noise.h"
#include "stand/run_process.h"
#include "vnl/stack_readers.h"
#include "vnl/vnl_internal.h"

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

constexpr const char *kModule = "vnl/words_support";

char *PopBuffer(VnlContext *c)
{
    const auto address = static_cast<VnlCell>(VnlPopInt(c));
    VnlCheckAddress(c, address);
    return reinterpret_cast<char *>(address);
}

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
    auto *axes = reinterpret_cast<Axes *>(PopBuffer(c));
    const V3 angles = VnlPopVector(c);
    AxesRotate(axes, &angles);
}

void VnlAtofWord(VnlContext *c) { VnlPushFloat(c, std::atof(VnlPopText(c))); }

void VnlMemAllocWord(VnlContext *c)
{
    const int64_t clear = VnlPopInt(c);
    const int64_t size = VnlPopInt(c);
    // A negative size is no size a block can have: the request fails as
    // out of memory, like one too large.
    void *block = CheckedAlloc(kModule, __LINE__, size < 0 ? SIZE_MAX : static_cast<size_t>(size), clear ? 1 : 0);
    VnlPushInt(c, reinterpret_cast<intptr_t>(block));
}

void VnlMemFreeWord(VnlContext *c)
{
    const int64_t size = VnlPopInt(c);
    char *block = PopBuffer(c);
    VnFree(kModule, __LINE__, block, static_cast<size_t>(size));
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

// ( addr s n -- ): the runtime's strncpy or strncat into the buffer.
void CopyInto(VnlContext *c, char *(*copy)(char *, const char *, size_t))
{
    const int64_t n = VnlPopInt(c);
    const char *s = VnlPopText(c);
    char *to = PopBuffer(c);
    if (n > 0)
        copy(to, s, static_cast<size_t>(n));
}

}  // namespace

void VnlNcpyWord(VnlContext *c) { CopyInto(c, std::strncpy); }
void VnlNcatWord(VnlContext *c) { CopyInto(c, std::strncat); }
