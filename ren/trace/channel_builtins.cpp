// The built-in channel functions and their selectors (see
// channel_builtins.h). The functions read and change the shader variables
// of the render: coverage functions answer a factor for the instance's
// coverage; coordinate, bump and colour functions change x, y, z, bx, by or
// R, G, B. Every conversion of a double to an integer saturates.
#include "ren/trace/channel_builtins.h"

#include "core/lookup_tables.h"
#include "core/saturate.h"
#include "model/material_instance.h"
#include "ren/render_context.h"
#include "ren/setup/random_noise.h"

#include <algorithm>
#include <cmath>

namespace {

// A full circle in radians. The selectors use it to turn a wave count over the width into an angle
// per unit of x.
constexpr double kTurn = 6.283185308;

V3 Relative(const RenderContext *c, double scale)
{
    return V3{*c->varRelx * scale, *c->varRely * scale, *c->varRelz * scale};
}

// ---- coverage -------------------------------------------------------------

double Radius(const RenderContext *c, double a) { return a != 0.0 ? a : *c->varSz; }

double CoverageDisc(RenderContext *c, double a, double)
{
    return *c->varR <= Radius(c, a) ? 1.0 : 0.0;
}

// The selector has already turned a non-zero a into its reciprocal, so k is one over a distance.
// With a distance of 50, k is 0.02 and R = 50 gives 1 / (1 + 1) = 0.5. When both a and Sz are 0, k
// is 0 and the coverage stays 1.
double CoverageInverse(RenderContext *c, double a, double)
{
    const double sz = *c->varSz;
    const double k = a != 0.0 ? a : (sz != 0.0 ? 1.0 / sz : 0.0);
    return 1.0 / (*c->varR * k + 1.0);
}

// A non-zero a arrives here as -1 / distance, so at R equal to a positive distance the factor is
// exp(-1), about 0.37.
double CoverageExp(RenderContext *c, double a, double)
{
    const double sz = *c->varSz;
    const double k = a != 0.0 ? a : (sz != 0.0 ? -1.0 / sz : 0.0);
    return std::exp(*c->varR * k);
}

double CoverageLinear(RenderContext *c, double a, double)
{
    const double A = Radius(c, a);
    // The test also guards the division: with a radius of 0 and R at 0 or more, the answer is 0
    // before A is divided by. A = 100 and R = 25 give 0.75.
    return A - *c->varR > 0.0 ? (A - *c->varR) / A : 0.0;
}

double CoverageNoise(RenderContext *c, double a, double b)
{
    const V3 p = Relative(c, a != 0.0 ? a : 1.0);
    // Only the lower end is limited; a negative b can push the factor above 1.
    return std::max(0.0, 1.0 - FractalNoise(&p, 3) * b);
}

double CoverageZBand(RenderContext *c, double a, double b)
{
    const double z = *c->varZ;
    // Both ends are excluded, so a band with a >= b covers nothing.
    return a < z && z < b ? 1.0 : 0.0;
}

double CoverageCosBand(RenderContext *c, double a, double b)
{
    // Without a hit the cosine counts as 0, which passes only when a is negative and b positive.
    const double cosine = c->bestHit ? c->bestHit->cosine : 0.0;
    return a < cosine && cosine < b ? 1.0 : 0.0;
}

// ---- coordinates ----------------------------------------------------------

double MapShear(RenderContext *c, double a, double)
{
    *c->varY += *c->varX * a;
    return 0.0;
}

double MapWave(RenderContext *c, double a, double b)
{
    *c->varY += TableSin(*c->varX * a) * b;
    return 0.0;
}

double MapSwap(RenderContext *c, double, double)
{
    std::swap(*c->varX, *c->varY);
    return 0.0;
}

double MapNoise(RenderContext *c, double a, double b)
{
    // The position is copied before x, y and z change, so all three offsets come from the same
    // noise point.
    const V3 p{*c->varX * a, *c->varY * a, *c->varZ * a};
    V3 n;
    VectorFractalSum(&n, &p, 3);
    *c->varX += n.x * b;
    *c->varY += n.y * b;
    *c->varZ += n.z * b;
    return 0.0;
}

// ---- bump -----------------------------------------------------------------

double BumpWaveX(RenderContext *c, double a, double b)
{
    *c->varBx += TableSin(*c->varX * a) * b;
    return 0.0;
}

double BumpWaveXY(RenderContext *c, double a, double b)
{
    *c->varBx += TableSin(*c->varX * a) * b;
    *c->varBy += TableSin(*c->varY * a) * b;
    return 0.0;
}

double BumpNoise(RenderContext *c, double a, double b)
{
    const V3 p = Relative(c, a);
    V3 n;
    VectorFractalSum(&n, &p, 3);
    *c->varBx += (n.x - 0.5) * b;
    *c->varBy += (n.y - 0.5) * b;
    return 0.0;
}

double BumpRandom(RenderContext *c, double a, double b)
{
    // Draw 0 decides whether this ray is disturbed, and draws 1 and 2 give the two offsets around
    // 128. The selector has scaled a by 255 and b by 0.002, so with b given as 1 a draw of 228
    // adds 100 * 0.002 = 0.2.
    if (RayRandom(c, 0) < a) {
        *c->varBx += (RayRandom(c, 1) - 128) * b;
        *c->varBy += (RayRandom(c, 2) - 128) * b;
    }
    return 0.0;
}

// ---- colour ---------------------------------------------------------------

void Scale(RenderContext *c, int32_t k)
{
    // k is fixed point with 1024 as 1.0: 200 * 512 >> 10 = 100. The product is formed in 64 bits
    // so that a saturated k cannot overflow it. The result is not limited here; callers whose
    // factor can leave 0 to 1 call Clamp afterwards.
    for (intptr_t *v : {c->varRed, c->varGreen, c->varBlue})
        *v = static_cast<intptr_t>((static_cast<int64_t>(*v) * k) >> 10);
}

void Add(RenderContext *c, int32_t d)
{
    for (intptr_t *v : {c->varRed, c->varGreen, c->varBlue})
        *v += d;
}

void Clamp(RenderContext *c)
{
    for (intptr_t *v : {c->varRed, c->varGreen, c->varBlue})
        *v = std::clamp<intptr_t>(*v, 0, 255);
}

double ColourFade(RenderContext *c, double a, double b)
{
    // At R = 0 the factor is b. With b = 1 and a = 0.01, R = 100 gives k = 512, half the
    // brightness.
    Scale(c, Trunc32(b / (*c->varR * a + 1.0) * 1024.0));
    // A negative a makes k negative: clamped below 0 as well as above 255.
    Clamp(c);
    return 0.0;
}

double ColourWave(RenderContext *c, double a, double b)
{
    Add(c, Trunc32(TableSin(*c->varX * a) * b));
    Clamp(c);
    return 0.0;
}

double ColourNoiseDarken(RenderContext *c, double a, double b)
{
    const V3 p = Relative(c, a);
    Scale(c, Trunc32((1.0 - FractalNoise(&p, 3) * b) * 1024.0));
    return 0.0;
}

// Each colour component gets its own noise value, so the hue shifts as well as the brightness;
// ColourNoiseDarken scales all three alike.
double ColourNoise(RenderContext *c, double a, double b)
{
    const V3 p = Relative(c, a);
    V3 n;
    VectorFractalSum(&n, &p, 3);
    *c->varRed += Trunc32((n.x - 0.5) * b);
    *c->varGreen += Trunc32((n.y - 0.5) * b);
    *c->varBlue += Trunc32((n.z - 0.5) * b);
    Clamp(c);
    return 0.0;
}

double ColourVeins(RenderContext *c, double a, double b)
{
    const V3 p = Relative(c, a);
    // e is held to 0..1, so the factor below runs from 1 down to 0.5 and back to 1, darkest where
    // noise * b is 1. With b doubled to 2 by the selector, noise 0.25 gives e = 0 and factor 1,
    // while noise 0.5 gives e = 0.5 and factor 0.5.
    const double e = std::clamp(FractalNoise(&p, 3) * b - 0.5, 0.0, 1.0);
    Scale(c, Trunc32((std::fabs(e - 0.5) + 0.5) * 1024.0));
    return 0.0;
}

double ColourRandom(RenderContext *c, double a, double b)
{
    if (RayRandom(c, 0) < a) {
        // One draw is added to all three components, so the speckle changes brightness without
        // separate colour noise.
        Add(c, Trunc32((RayRandom(c, 1) - 128) * b));
        Clamp(c);
    }
    return 0.0;
}

// Undoes the packing of SelectColourFunction: green 20 and blue 30 arrive as b = 5150, and 5150 >>
// 8 is 20, 5150 & 255 is 30.
double ColourKey(RenderContext *c, double a, double b)
{
    *c->varRed = Trunc32(a);
    *c->varGreen = Trunc32(b) >> 8;
    *c->varBlue = Trunc32(b) & 255;
    return 0.0;
}

// Every built-in ends up with kind 3, so the selector's own kind number is lost. A selector must
// therefore run once per channel set-up: a second run would take the channel for its first
// built-in and rescale the parameters again.
void Install(InstanceChannel *channel, ChannelFn function)
{
    channel->function = function;
    channel->kind = 3;
}

// The general rule of the coordinate, bump and colour channels: a
// parameter of 0 counts as 1.
void OneIfZero(double &v)
{
    if (v == 0.0)
        v = 1.0;
}

double Width(const ExtMatInstance *i) { return i->base.width; }
double Height(const ExtMatInstance *i) { return i->base.height; }

}  // namespace

// Unlike the other selectors, this one leaves a at 0 for kinds 3 to 6, because the functions then
// fall back on Sz. Kinds without a case keep their parameters and function.
void SelectCoverageFunction(ExtMatInstance *instance)
{
    InstanceChannel &ch = instance->channel[IN_COVERAGE];
    switch (ch.kind) {
    case 3:
        Install(&ch, &CoverageDisc);
        break;
    case 4:
        if (ch.a != 0.0)
            ch.a = 1.0 / std::fabs(ch.a);
        Install(&ch, &CoverageInverse);
        break;
    case 5:
        if (ch.a != 0.0)
            ch.a = -1.0 / ch.a;
        Install(&ch, &CoverageExp);
        break;
    case 6:
        ch.a = std::fabs(ch.a);
        Install(&ch, &CoverageLinear);
        break;
    case 7: {
        // A fade over the animation, applied once to the coverage; the
        // channel then just answers the coverage.
        if (ch.a < 0.0)
            ch.a = 0.0;
        if (ch.b < 0.0)
            ch.b = 0.0;
        // With neither end given, the fade runs from full coverage at time 0 to none at time 1.
        if (ch.a == 0.0 && ch.b == 0.0)
            ch.a = 1.0;
        const double T = instance->base.context ? instance->base.context->time : 0.0;
        // With a = 1, b = 0, time 0.25 and coverage 200 the result is 0.75 * 200 = 150. The clamp
        // below keeps the narrowing to 16 bits from wrapping. Install is not called, so the kind
        // stays 7.
        const int32_t c = Trunc32(((1.0 - T) * ch.a + T * ch.b) * instance->base.coverage);
        instance->base.coverage = static_cast<int16_t>(std::clamp<int32_t>(c, INT16_MIN, INT16_MAX));
        break;
    }
    case 8:
        if (ch.b == 0.0)
            ch.b = 1.0;
        Install(&ch, &CoverageNoise);
        break;
    case 9:
        Install(&ch, &CoverageZBand);
        break;
    case 10:
        Install(&ch, &CoverageCosBand);
        break;
    default:
        break;
    }
}

// The zero rule is applied before the kind is looked at, so it changes the parameters even when no
// built-in is chosen.
void SelectCoordinateFunction(ExtMatInstance *instance)
{
    InstanceChannel &ch = instance->channel[IN_COORDINATES];
    OneIfZero(ch.a);
    OneIfZero(ch.b);
    switch (ch.kind) {
    // Makes the slant relative to the map: for width 200, height 100 and a = 1 the factor is 0.5,
    // so y moves by one full height across the width. A width of 0 leaves a as given.
    case 3:
        if (Width(instance) != 0.0)
            ch.a = Height(instance) / Width(instance) * ch.a;
        Install(&ch, &MapShear);
        break;
    case 4:
        if (Width(instance) != 0.0) {
            // a counts waves across the width and b is a share of the height. With a = 2 and width
            // 100, x = 50 reaches one full turn.
            ch.a = ch.a / Width(instance) * kTurn;
            ch.b = Height(instance) * ch.b;
        }
        Install(&ch, &MapWave);
        break;
    case 5:
        Install(&ch, &MapSwap);
        break;
    case 6:
        Install(&ch, &MapNoise);
        break;
    default:
        break;
    }
}

void SelectBumpFunction(ExtMatInstance *instance)
{
    InstanceChannel &ch = instance->channel[IN_BUMP];
    OneIfZero(ch.a);
    OneIfZero(ch.b);
    switch (ch.kind) {
    case 3:
    case 4:
        if (Width(instance) != 0.0)
            ch.a = ch.a / Width(instance) * kTurn;
        // The kind is read while the arguments are evaluated, before Install overwrites it with 3.
        Install(&ch, ch.kind == 3 ? &BumpWaveX : &BumpWaveXY);
        break;
    case 5:
        Install(&ch, &BumpNoise);
        break;
    case 6:
        ch.a *= 255.0;
        ch.b *= 0.002;
        Install(&ch, &BumpRandom);
        break;
    default:
        break;
    }
}

// Only a follows the zero rule here; the default of b differs from kind to kind and is set in each
// case.
void SelectColourFunction(ExtMatInstance *instance)
{
    InstanceChannel &ch = instance->channel[IN_COLOUR];
    OneIfZero(ch.a);
    switch (ch.kind) {
    case 3:
        if (ch.b == 0.0)
            ch.b = 1.0;
        Install(&ch, &ColourFade);
        break;
    case 4:
        if (ch.b == 0.0)
            ch.b = 128.0;
        if (Width(instance) != 0.0)
            ch.a = ch.a / Width(instance) * kTurn;
        Install(&ch, &ColourWave);
        break;
    case 5:
        if (ch.b <= 0.0 || ch.b > 1.0)
            ch.b = 1.0;
        Install(&ch, &ColourNoiseDarken);
        break;
    case 6:
        if (ch.b == 0.0)
            ch.b = 1.0;
        // ColourNoise takes 0.5 off the noise, so b = 1 lets a noise value of 1 add 64 to a
        // component.
        ch.b *= 128.0;
        Install(&ch, &ColourNoise);
        break;
    case 7:
        if (ch.b <= 0.0)
            ch.b = 1.0;
        ch.b *= 2.0;
        Install(&ch, &ColourVeins);
        break;
    case 8:
        if (ch.b <= 0.0)
            ch.b = 0.1;
        ch.b *= 2.0;
        ch.a *= 255.0;
        Install(&ch, &ColourRandom);
        break;
    // The channel has two parameters for three components, so green and blue share b. Any values
    // given for a and b are replaced by the key colour.
    case 9: {
        const uint8_t *key = instance->base.keyColour;
        ch.a = key[0];
        ch.b = key[1] * 256.0 + key[2];
        Install(&ch, &ColourKey);
        break;
    }
    default:
        break;
    }
}
