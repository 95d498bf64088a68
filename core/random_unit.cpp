// RandomUnit on the engine's own generator.
#include "core/random_unit.h"

#include "core/engine_rand.h"

double RandomUnit() { return EngineRand() / 32768.0; }
