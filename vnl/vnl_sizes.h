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

// The least sizes with which the main interpreter registers its 281 words
// (4 cells each) and runs its start-up texts: the prelude leaves 36
// addresses on the data stack, whose last cell is never used, and the two
// texts define 41 variables of 5 cells; the last dictionary cell is never
// used either. Nothing at start-up needs the return or control-flow stack.
constexpr uint32_t kVnlMinDataStack = 37;
constexpr uint32_t kVnlMinReturnStack = 1;
constexpr uint32_t kVnlMinControlFlow = 1;
constexpr uint32_t kVnlMinDictionary = 281 * 4 + 41 * 5 + 1;
constexpr uint32_t kVnlMinStrings = 1;

#endif
