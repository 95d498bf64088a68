// Narrowing of wide sums and of doubles to the 32-bit fields that hold
// them: values out of range stick at the nearest end instead of wrapping.
#ifndef VORN_CORE_SATURATE_H
#define VORN_CORE_SATURATE_H

#include <algorithm>
#include <cstdint>

inline int32_t SaturateInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
inline uint32_t SaturateUint32(uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v); }

// Truncation toward zero into 32 bits; values beyond the range saturate
// and a value that is not a number counts as 0.
inline int32_t Trunc32(double v)
{
    if (!(v == v))
        return 0;
    if (v >= 2147483647.0)
        return INT32_MAX;
    if (v <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}

#endif
