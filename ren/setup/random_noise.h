// Pseudo-random bytes and value noise over one fixed permutation of 0 to
// 255: jittered samples, light samples and material textures of the
// tracer, the animation's noise method and the dithering of 8-bit
// pictures all read the same table. Also the directory part of a path.
#ifndef VORN_REN_SETUP_RANDOM_NOISE_H
#define VORN_REN_SETUP_RANDOM_NOISE_H

#include "core/vector.h"

#include <cstddef>
#include <cstdint>

struct RenderContext;

// The fixed permutation of 0 to 255.
extern const uint8_t NoisePermutation[256];
// 2 to the powers 0 to -12, read by the patch subdivision.
extern const double RenderStepTable[13];

// The next byte of the program-wide sequence (a 16-bit counter, wrapping).
int RandomByte();
// Sets the counter (tests and repeatable runs).
void SetRandomCounter(uint16_t counter);
// A byte that depends on the screen position of the ray being traced and n.
int RayRandom(const RenderContext *context, int n);

int LatticeHash(int32_t x, int32_t y, int32_t z);
V3 *LatticeHash3(V3 *out, int32_t x, int32_t y, int32_t z);
// Value noise 0 to 255 on a lattice of 25 cells per unit.
double LatticeNoise(const V3 *point);
V3 *VectorNoise(V3 *out, const V3 *point);
// Octaves 1..n of lattice noise at frequencies 2, 4, ... weighted
// 1 / frequency, divided by 256 (0 for no octaves).
double FractalNoise(const V3 *point, int octaves);
V3 *VectorFractalSum(V3 *out, const V3 *point, int octaves);
// The value clamped to [low, high], mapped to 0..1 and raised to e; with
// high not above low the map is a step at low.
double BiasNoise(double value, double low, double high, double exponent);
double BiasedFractalNoise(const V3 *point, double low, double high, double exponent, int octaves);
V3 *VectorFractalNoise(V3 *out, const V3 *point, double low, double high, double exponent, int octaves);

// Copies the path into out (size bytes, always terminated) cut after its
// last ':', '/' or '\'; returns the length kept (0 when there is none).
size_t DirectoryPart(char *out, size_t size, const char *path);

#endif
