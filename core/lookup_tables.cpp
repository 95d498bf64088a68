// The lookup tables and their interpolation. Each table is one cleared
// block. The arc tables and the falloff table carry guard entries around
// their ends so that arguments at (or rounded just past) an end read only
// table memory.
#include "core/lookup_tables.h"

#include "core/checked_alloc.h"
#include "core/vector_ops.h"

#include "platform/vorn/vorn.h"

#include <cmath>
#include <cstdint>

namespace {

constexpr const char *kModule = "res\\lookup";

constexpr double kStepsPerRadian = 63.66197722844561;  // 400 steps per full turn

// Arc tables: 4 guards, entries for k = -400..400, 4 guards.
constexpr int kArcGuard = 4;
constexpr int kArcSteps = 400;
constexpr int kArcEntries = kArcGuard + 2 * kArcSteps + 1 + kArcGuard;
// Sine: 400 steps per turn and the closing entry.
constexpr int kSinEntries = 401;
// Raised cosine over 0 to a half turn: 4 guards of 1.0 in front, 200
// steps, and guards of 0 behind for arguments that round past the end.
constexpr int kCosGuardFront = 4;
constexpr int kCosSteps = 200;
constexpr int kCosGuardBack = 2;
constexpr int kCosEntries = kCosGuardFront + kCosSteps + 1 + kCosGuardBack;
// Power: (i / 35) to the power (j / 35) for i, j = 0..70.
constexpr int kPowSide = 71;
constexpr double kPowSteps = 35.0;

double *g_acos = nullptr;
double *g_asin = nullptr;
double *g_sin = nullptr;
double *g_cos = nullptr;
double *g_pow = nullptr;

struct Table {
    double **block;
    int entries;
};

constexpr Table kTables[] = {
    {&g_acos, kArcEntries}, {&g_asin, kArcEntries}, {&g_sin, kSinEntries},
    {&g_cos, kCosEntries},  {&g_pow, kPowSide * kPowSide},
};

void FillArc(double *t, double (*f)(double))
{
    double *base = t + kArcGuard;
    for (int k = -kArcSteps; k <= kArcSteps; ++k)
        base[k + kArcSteps] = f(static_cast<double>(k) / kArcSteps);
    for (int g = 0; g < kArcGuard; ++g) {
        t[g] = f(-1.0);
        base[2 * kArcSteps + 1 + g] = f(1.0);
    }
}

void FillTables()
{
    FillArc(g_acos, [](double x) { return std::acos(x); });
    FillArc(g_asin, [](double x) { return std::asin(x); });
    for (int i = 0; i < kSinEntries; ++i)
        g_sin[i] = std::sin(i / kStepsPerRadian);
    for (int g = 0; g < kCosGuardFront; ++g)
        g_cos[g] = 1.0;
    double *cosBase = g_cos + kCosGuardFront;
    for (int i = 0; i <= kCosSteps; ++i)
        cosBase[i] = (std::cos(i / kStepsPerRadian) + 1.0) * 0.5;
    for (int g = 1; g <= kCosGuardBack; ++g)
        cosBase[kCosSteps + g] = 0.0;
    for (int i = 0; i < kPowSide; ++i)
        for (int j = 0; j < kPowSide; ++j)
            g_pow[i * kPowSide + j] = i == 0 ? 0.0 : j == 0 ? 1.0 : std::pow(i / kPowSteps, j / kPowSteps);
}

double Arc(const double *table, double x)
{
    if (std::isnan(x))
        return x;
    if (x < -1.0)
        x = -1.0;
    else if (x > 1.0)
        x = 1.0;
    const double *base = table + kArcGuard;
    const double t = (x + 1.0) * kArcSteps;
    const int k = static_cast<int>(t);
    const double f = t - k;
    return (1.0 - f) * base[k] + f * base[k + 1];
}

}  // namespace

int InitLookupTables()
{
    FreeLookupTables();
    for (const Table &t : kTables) {
        *t.block = static_cast<double *>(CheckedAlloc(kModule, __LINE__, t.entries * sizeof(double), 1));
        if (!*t.block)
            return 0;
    }
    FillTables();
    return 1;
}

void FreeLookupTables()
{
    for (const Table &t : kTables) {
        if (*t.block)
            VnFree(kModule, __LINE__, *t.block, t.entries * sizeof(double));
        *t.block = nullptr;
    }
}

double TableAsin(double x) { return Arc(g_asin, x); }
double TableAcos(double x) { return Arc(g_acos, x); }

double TableSin(double x)
{
    const double t = x * kStepsPerRadian;
    constexpr int kTurn = kSinEntries - 1;
    double f;
    int i;
    if (std::fabs(t) < 1e18) {
        int64_t k = static_cast<int64_t>(t);
        if (t < 0.0)
            --k;
        f = t - static_cast<double>(k);
        i = static_cast<int>(k % kTurn);
    } else {
        // Far out (or not a number) the steps are whole numbers anyway.
        if (!std::isfinite(t))
            return std::nan("");
        f = 0.0;
        i = static_cast<int>(std::fmod(t, static_cast<double>(kTurn)));
    }
    if (i < 0)
        i += kTurn;
    return (1.0 - f) * g_sin[i] + f * g_sin[i + 1];
}

double TableCosFalloff(double a, double b)
{
    const double c = (1.0 - a) * b;
    if (!(c <= kHalfTurn))
        return 0.0;  // past the half turn (and NaN): no light
    const double t = c * kStepsPerRadian;
    if (t <= -kCosGuardFront)
        return 1.0;  // before the start the falloff stays at 1
    const int k = static_cast<int>(t);
    const double f = t - k;
    const double *base = g_cos + kCosGuardFront;
    return (1.0 - f) * base[k] + f * base[k + 1];
}

double TablePow(double a, double b)
{
    // Outside the table's domain (negative, infinite or NaN) the halving
    // and root loops would never end or would index before the table.
    if (!(a >= 0.0 && b >= 0.0) || std::isinf(a) || std::isinf(b))
        return std::pow(a, b);
    int squarings = 0;
    while (b >= 2.0) {
        b *= 0.5;
        ++squarings;
    }
    while (a >= 2.0) {
        a = std::sqrt(a);
        ++squarings;
    }
    const double u = b * kPowSteps, v = a * kPowSteps;
    const int j = static_cast<int>(u), i = static_cast<int>(v);
    const double fu = u - j, fv = v - i;
    const double *row = g_pow + i * kPowSide;
    const double *next = row + kPowSide;
    double p = ((1.0 - fu) * row[j] + fu * row[j + 1]) * (1.0 - fv) + ((1.0 - fu) * next[j] + fu * next[j + 1]) * fv;
    while (squarings-- > 0)
        p *= p;
    return p;
}
