// RandomUnit: the engine's random generator scaled to [0, 1), for RANDOM
// and the animation's random variable.
#ifndef VORN_CORE_RANDOM_UNIT_H
#define VORN_CORE_RANDOM_UNIT_H

// EngineRand() / 32768.
double RandomUnit();

#endif
