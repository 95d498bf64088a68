// The engine's own random numbers: the runtime generator's formula (seed *
// 214013 + 2531011, bits 16 to 30), so runs are repeatable on every system.
#ifndef VORN_STAND_RANDOM_UNIT_H
#define VORN_STAND_RANDOM_UNIT_H

constexpr int kEngineRandMax = 32767;

// 0 to 32767.
int EngineRand();
void EngineSeedRand(unsigned seed);
// EngineRand() / 32768: a double in [0, 1).
double RandomUnit();

#endif
