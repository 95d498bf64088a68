// Narrowing of wide sums to the 32-bit fields that hold them: values out of
// range stick at the nearest end instead of wrapping.
#ifndef VORN_CORE_SATURATE_H
#define VORN_CORE_SATURATE_H

#include <algorithm>
#include <cstdint>

inline int32_t SaturateInt32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
inline uint32_t SaturateUint32(uint64_t v) { return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v); }

#endif
