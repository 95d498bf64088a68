// The interpreter's five sizes: their defaults and the least each may be
// set to, so that the interpreter can still register its own words.
#ifndef VORN_VNL_VNL_SIZES_H
#define VORN_VNL_VNL_SIZES_H

#include <cstdint>

constexpr uint32_t kVnlDefaultDataStack = 50000;
constexpr uint32_t kVnlDefaultReturnStack = 2000;
constexpr uint32_t kVnlDefaultControlFlow = 400;
constexpr uint32_t kVnlDefaultDictionary = 32000;
constexpr uint32_t kVnlDefaultStrings = 100;

constexpr uint32_t kVnlMinDataStack = 16;
constexpr uint32_t kVnlMinReturnStack = 16;
constexpr uint32_t kVnlMinControlFlow = 16;
constexpr uint32_t kVnlMinDictionary = 4096;
constexpr uint32_t kVnlMinStrings = 1;

#endif
