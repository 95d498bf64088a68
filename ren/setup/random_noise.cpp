// Random bytes and lattice value noise. Everything is table look-ups,
// additions and masks over the one permutation, so the same point always
// gives the same value and runs are repeatable.
#include "ren/setup/random_noise.h"

#include "core/lookup_tables.h"
#include "core/vector_ops.h"
#include "ren/render_context.h"

#include <cmath>
#include <cstring>

// Hashes integers into bytes by nested look-ups in this permutation and builds smooth noise from
// them. A point is split into a lattice cell and a fraction, the eight corners of the cell are
// hashed and their bytes blended linearly. The fractal forms add such noise at doubling
// frequencies and halving weights, and the biased forms then scale and shape the sum. The counter
// behind RandomByte is the one piece of state that changes; the noise depends on its arguments
// alone. A separate helper cuts a path after its last separator.
const uint8_t NoisePermutation[256] = {
    11,  61,  186, 4,   191, 94,  17,  72,  179, 66,  37,  204, 231, 102, 36,  95,  126, 177, 104, 83,
    98,  197, 236, 135, 134, 25,  176, 251, 234, 173, 180, 175, 142, 129, 121, 144, 91,  202, 13,  148,
    15,  110, 225, 216, 3,   82,  245, 92,  55,  118, 73,  32,  171, 218, 221, 12,  39,  166, 185, 208,
    174, 33,  24,  67,  146, 53,  156, 119, 182, 137, 96,  190, 241, 168, 147, 248, 163, 114, 149, 124,
    215, 150, 233, 64,  75,  250, 125, 68,  255, 158, 81,  136, 243, 130, 101, 235, 26,  29,  100, 159,
    155, 10,  77,  212, 60,  151, 86,  169, 198, 89,  240, 59,  42,  237, 244, 239, 194, 165, 76,  103,
    230, 249, 16,  219, 74,  141, 20,  0,   238, 97,  88,  131, 210, 117, 220, 183, 45,  52,  47,  14,
    1,   120, 35,  242, 21,  252, 87,  22,  105, 192, 203, 122, 253, 196, 127, 30,  209, 8,   206, 193,
    56,  227, 178, 213, 188, 23,  214, 41,  128, 139, 58,  189, 132, 63,  222, 145, 200, 51,  57,  80,
    27,  138, 205, 84,  207, 46,  161, 152, 195, 18,  181, 28,  247, 54,  9,   224, 107, 154, 157, 115,
    2,   229, 140, 167, 38,  228, 31,  62,  113, 40,  19,  34,  133, 172, 71,  70,  217, 112, 187, 170,
    246, 201, 160, 43,  90,  93,  164, 223, 254, 49,  232, 211, 226, 69,  108, 7,   6,   153, 48,  123,
    106, 109, 116, 111, 78,  65,  184, 99,  50,  85,  79,  162, 5,   44,  199, 143,
};

const double RenderStepTable[13] = {
    1.0,          0.5,           0.25,           0.125,           0.0625,           0.03125,       0.015625,
    0.0078125,    0.00390625,    0.001953125,    0.0009765625,    0.00048828125,    0.000244140625,
};

namespace {

uint16_t g_counter = 0;

// The mask takes the index modulo 256, so callers can add hashes and coordinates without a range
// check.
inline int P(uint32_t i) { return NoisePermutation[i & 255]; }

// Cell index and fraction of one coordinate on the 25-per-unit lattice.
void LatticeCell(double t, int32_t *index, double *fraction)
{
    const double g = 25.0 * t;
    double i = std::trunc(g);
    // Truncation rounds towards zero, so negative values step down one more cell: g = -2.5 gives
    // cell -3 and fraction 0.5. A whole g = -2 gives cell -3 and fraction 1, which blends to the
    // same corner value as cell -2 with fraction 0.
    if (g < 0.0)
        i -= 1.0;
    *fraction = g - i;
    // Only the low bits of the index pick a lattice value: far coordinates
    // (and ones that are no number) wrap instead of overflowing.
    const double cell = std::fabs(i) < 9.0e18 ? i : 0.0;
    *index = static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(cell) + 1000000));
}

double Lerp(double a, double b, double f) { return a + (b - a) * f; }

template <class Corner>
double Trilinear(const V3 *p, Corner corner)
{
    int32_t ix, iy, iz;
    double fx, fy, fz;
    LatticeCell(p->x, &ix, &fx);
    LatticeCell(p->y, &iy, &fy);
    LatticeCell(p->z, &iz, &fz);
    double c[2][2];
    for (int dz = 0; dz < 2; ++dz)
        for (int dy = 0; dy < 2; ++dy)
            c[dz][dy] = Lerp(corner(ix, iy + dy, iz + dz), corner(ix + 1, iy + dy, iz + dz), fx);
    return Lerp(Lerp(c[0][0], c[0][1], fy), Lerp(c[1][0], c[1][1], fy), fz);
}

}  // namespace

int RandomByte()
{
    const uint16_t c = g_counter++;
    // The high byte of the counter picks a shift for the low byte. As the table is a permutation,
    // each block of 256 counts that share a high byte yields every byte value once, in an order
    // set by that shift.
    const int b = P(c >> 8);
    return P(b + c);
}

void SetRandomCounter(uint16_t counter) { g_counter = counter; }

int RayRandom(const RenderContext *context, int n)
{
    double x, y, s;
    if (context->settings.flags & RS_PARALLEL) {
        x = context->parallelOrigin.x * context->focal;
        y = context->parallelOrigin.y * context->focal;
        s = 32767.0;
    } else {
        x = context->screenX;
        y = context->screenY;
        s = 65535.0;
    }
    // The scale and the bias of 32768 spread the coordinate over 16 bits: 0.5 times 65535
    // truncates to 32767 and becomes 65535. In the parallel case 1.0 reaches the same value.
    const uint32_t u = static_cast<uint32_t>(static_cast<int64_t>(std::trunc(y * s)) + 32768);
    const uint32_t v = static_cast<uint32_t>(static_cast<int64_t>(std::trunc(x * s)) + 32768);
    // n is added to the x part, so successive n for one ray step through the table like
    // neighbouring x positions, and the same ray and n repeat the same byte.
    const uint32_t k = P(u >> 8) + 256u * P(u) + v + static_cast<uint32_t>(n);
    return P(P(k >> 8) + k);
}

int LatticeHash(int32_t x, int32_t y, int32_t z)
{
    const uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y), uz = static_cast<uint32_t>(z);
    // y and z enter through their low 8 bits alone, so the pattern repeats every 256 cells along
    // them, but every 65536 cells along x, whose next byte is mixed in too.
    return P(P(ux >> 8) + P(P(uz)) + P(uy) + ux);
}

V3 *LatticeHash3(V3 *out, int32_t x, int32_t y, int32_t z)
{
    const uint32_t ux = static_cast<uint32_t>(x), uy = static_cast<uint32_t>(y), uz = static_cast<uint32_t>(z);
    out->x = LatticeHash(x, y, z);
    // Here y is the axis with the long period, and in the next line z, so the three components do
    // not repeat together.
    out->y = P(P(P(ux)) + P(uz) + P(uy >> 8) + uy);
    out->z = P(P(P(uy)) + P(ux) + P(uz >> 8) + uz);
    return out;
}

double LatticeNoise(const V3 *point)
{
    return Trilinear(point, [](int32_t x, int32_t y, int32_t z) { return double(LatticeHash(x, y, z)); });
}

// Each component runs its own blend over the eight corners. out must not be the same vector as
// point, because out->x is written before the y and z blends read the point again.
V3 *VectorNoise(V3 *out, const V3 *point)
{
    out->x = Trilinear(point, [](int32_t x, int32_t y, int32_t z) {
        V3 h;
        return LatticeHash3(&h, x, y, z)->x;
    });
    out->y = Trilinear(point, [](int32_t x, int32_t y, int32_t z) {
        V3 h;
        return LatticeHash3(&h, x, y, z)->y;
    });
    out->z = Trilinear(point, [](int32_t x, int32_t y, int32_t z) {
        V3 h;
        return LatticeHash3(&h, x, y, z)->z;
    });
    return out;
}

namespace {

double FractalSum(const V3 *point, int octaves)
{
    double sum = 0.0;
    for (int k = 1; k <= octaves; ++k) {
        // The frequency is also the divisor: two octaves reach at most 255 / 2 + 255 / 4 = 191.25.
        const double a = std::ldexp(1.0, k);
        V3 q;
        VecScale(&q, a, point);
        sum += LatticeNoise(&q) / a;
    }
    return sum;
}

V3 VectorSum(const V3 *point, int octaves)
{
    V3 sum = ZeroV3;
    for (int k = 1; k <= octaves; ++k) {
        const double a = std::ldexp(1.0, k);
        V3 q, n;
        VecScale(&q, a, point);
        VectorNoise(&n, &q);
        VecDivBy(&n, a);
        VecAddTo(&sum, &n);
    }
    return sum;
}

// The largest sum n octaves can reach; 0 octaves reach nothing, and their
// sum of 0 then maps to 0 instead of dividing by 0.
double Normalised(double sum, int octaves)
{
    // This is the closed form of that limit: 255 - 255 / 4 = 191.25 for two octaves. A negative
    // count makes it negative and also ends in 0.
    const double most = 255.0 - 255.0 / std::ldexp(1.0, octaves);
    return most > 0.0 ? sum / most : 0.0;
}

}  // namespace

// The fixed divisor keeps the result below 1 but does not even out the octave count: two octaves
// peak at about 0.75.
double FractalNoise(const V3 *point, int octaves) { return FractalSum(point, octaves) / 256.0; }

V3 *VectorFractalSum(V3 *out, const V3 *point, int octaves)
{
    *out = VectorSum(point, octaves);
    return out;
}

double BiasNoise(double value, double low, double high, double exponent)
{
    // Equal (or crossed) bounds leave no range to map: a step at low.
    if (!(high > low))
        return TablePow(value < low ? 0.0 : 1.0, exponent);
    if (value < low)
        value = low;
    if (value > high)
        value = high;
    // With bounds 0.25 and 0.75 a value of 0.5 maps to 0.5 before the power is taken.
    return TablePow((value - low) / (high - low), exponent);
}

double BiasedFractalNoise(const V3 *point, double low, double high, double exponent, int octaves)
{
    // Normalising first makes low and high fractions of the reachable maximum, whatever the number
    // of octaves.
    return BiasNoise(Normalised(FractalSum(point, octaves), octaves), low, high, exponent);
}

V3 *VectorFractalNoise(V3 *out, const V3 *point, double low, double high, double exponent, int octaves)
{
    // The sum is complete before out is written, so out may be the same vector as point.
    const V3 sum = VectorSum(point, octaves);
    out->x = BiasNoise(Normalised(sum.x, octaves), low, high, exponent);
    out->y = BiasNoise(Normalised(sum.y, octaves), low, high, exponent);
    out->z = BiasNoise(Normalised(sum.z, octaves), low, high, exponent);
    return out;
}

size_t DirectoryPart(char *out, size_t size, const char *path)
{
    if (size == 0)
        return 0;
    size_t keep = 0;
    for (size_t i = 0; path[i]; ++i)
        if (path[i] == ':' || path[i] == '/' || path[i] == '\\')
            keep = i + 1;
    // A directory too long for the buffer is cut to leave room for the terminator: "C:/a/b" keeps
    // 5 characters, but only "C:/" with a size of 4.
    if (keep >= size)
        keep = size - 1;
    std::memcpy(out, path, keep);
    out[keep] = '\0';
    return keep;
}
