// The random generator behind RANDOM and the animation's random variable.
#include "stand/random_unit.h"

#include <cstdint>

namespace {

uint32_t g_seed = 1;

}  // namespace

int EngineRand()
{
    g_seed = g_seed * 214013u + 2531011u;
    return static_cast<int>(g_seed >> 16 & 0x7FFF);
}

void EngineSeedRand(unsigned seed) { g_seed = seed; }

double RandomUnit() { return EngineRand() / 32768.0; }
