// The engine's pseudo-random generator in place of the runtime's rand:
// seed x 214013 + 2531011, bits 16 to 30, so values run from 0 to 32767
// and runs are repeatable.
#ifndef VORN_CORE_ENGINE_RAND_H
#define VORN_CORE_ENGINE_RAND_H

constexpr int kEngineRandMax = 32767;

int EngineRand();
void EngineSrand(unsigned seed);

#endif
