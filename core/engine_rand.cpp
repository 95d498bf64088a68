// The engine's pseudo-random generator (one sequence for the whole run).
#include "core/engine_rand.h"

#include <cstdint>

namespace {

uint32_t g_seed = 1;

}  // namespace

int EngineRand()
{
    g_seed = g_seed * 214013u + 2531011u;
    return static_cast<int>((g_seed >> 16) & 0x7fff);
}

void EngineSrand(unsigned seed) { g_seed = seed; }
