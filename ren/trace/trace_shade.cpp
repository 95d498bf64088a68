// Trace and shade: the colour of one ray hit. The normals are set, the
// material layers blended and the light slot lights the point; the surface
// then decides from the ray's medium list whether it bends the ray (it
// changes the dominant medium) or is passed through, sends reflected and
// refracted rays where their weight is worth it, mixes the local light and
// the secondary colours with the surface colours, and weakens the result
// over the path travelled inside the incoming medium. Every ray that leaves
// a surface (reflected, refracted, seen through, or going on past a hole or
// a passed surface) finds its next surface by the search for rays from a
// point, which never meets the surface it leaves at its origin, and is
// shaded by a nested trace.
//
// Sums are worked in 64 bits and clamped on the way back into the 32-bit
// accumulator, so that many bright lights or a long chain of secondary rays
// cannot wrap a channel.
#include "ren/trace/trace_shade.h"

#include "core/lookup_tables.h"
#include "core/vector_ops.h"
#include "model/description.h"
#include "model/material_instance.h"
#include "model/render_settings.h"
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/render_record.h"
#include "ren/trace/layer_blend.h"
#include "ren/trace/medium_list.h"
#include "ren/trace/pixel_sampler.h"
#include "ren/trace/point_rays.h"
#include "ren/trace/surface_normals.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Depth 8 or less is the primary chain; secondary rays add 8.
constexpr int kPrimaryChain = 9;
constexpr int kSecondaryStep = 8;

// R, G, B of a sum under way.
struct Wide {
    int64_t c[3];
};

inline V3 Add(const V3 &a, const V3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 Scale(const V3 &a, double s) { return {a.x * s, a.y * s, a.z * s}; }

// The unit vector along v; a zero vector stays zero.
V3 Unit(const V3 &v)
{
    const double length = std::sqrt(Dot(v, v));
    return length > 0.0 ? Scale(v, 1.0 / length) : v;
}

inline int64_t NotBelowZero(int64_t v) { return v < 0 ? 0 : v; }

void AddScaled(Wide &to, int64_t share, const ColourSum &sum)
{
    for (int i = 0; i < 3; ++i)
        to.c[i] += share * static_cast<int64_t>(sum.c[i]);
}

void StoreColour(ColourSum &sum, const Wide &w)
{
    for (int i = 0; i < 3; ++i)
        sum.c[i] = static_cast<uint32_t>(std::clamp<int64_t>(w.c[i], 0, UINT32_MAX));
}

// The refraction value of a node: its first layer's, when it has layers.
bool NodeRefraction(const RenderNode *node, double *q)
{
    const MaterialInstance *instance = FirstLayerInstance(node);
    if (!instance)
        return false;
    *q = instance->props.refraction;
    return true;
}

void SetObjectValue(RenderContext *context, const uint8_t bytes[4])
{
    std::memcpy(&context->objectColour, bytes, 4);
}

// The miss colour along `direction`.
void MissAlong(RenderContext *context, const V3 &direction, MediumCell *media, int depth, ColourSum &out)
{
    out = {};
    context->ray.direction = direction;
    RayMissColour(context, out, media, depth);
}

// The colour a ray from P along `direction` brings back: the nearest
// surface it meets (never `leaving` right at P), traced at traceDepth with
// its weight and the path length `pathBefore` + the distance to it, or the
// miss colour at missDepth.
void TraceFromPoint(RenderContext *context, RenderRecord *leaving, const V3 &P, const V3 &direction,
                    MediumCell *media, int traceDepth, int missDepth, int weight, double pathBefore, ColourSum &out)
{
    out = {};
    context->ray.direction = direction;
    // The search holds its origin by reference: it gets a point of its own.
    V3 origin = P;
    if (RenderRecord *found = FindNearestHit(context, leaving, &origin)) {
        TraceShade(context, found, out, traceDepth, media, weight, pathBefore + context->bestHit->distance);
        return;
    }
    RayMissColour(context, out, media, missDepth);
}

// The surface is not shaded here and the ray goes on along D0 from P at
// depth + 1 into the same accumulator (a hole behind the primary chain, or
// a surface passed through inside a dominant medium); past the depth limit,
// or when nothing lies further on, it sees the miss colour of `missMedia`.
void ContinuePast(RenderContext *context, RenderRecord *hit, const V3 &P, const V3 &D0, ColourSum &sum, int depth,
                  MediumCell *media, MediumCell *missMedia, int weight, double pathLength)
{
    context->ray.direction = D0;
    if (depth < context->reflectLimit) {
        V3 origin = P;
        if (RenderRecord *found = FindNearestHit(context, hit, &origin)) {
            TraceShade(context, found, sum, depth + 1, media, weight, pathLength + context->bestHit->distance);
            context->ray.direction = D0;
            return;
        }
    }
    RayMissColour(context, sum, missMedia, depth);
    context->ray.direction = D0;
}

// Moves each channel toward the medium colour mean = colourSum / n as
// (c + k mean) / (1 + k). In the ordinary range this is worked in steps of
// 1/4096; a dense medium takes the exact form, so that the colour settles
// on the medium's instead of falling to black where 4096 / (k + 1) would
// round to 0.
void BlendTowardMedium(Wide &out, const int64_t colourSum[3], double k, int n)
{
    if (!(k > 0.0) || n <= 0)
        return;
    if (k < 255.0) {
        const int64_t a = static_cast<int64_t>(4096.0 / (k + 1.0));
        const int64_t b = static_cast<int64_t>(k / n * 4096.0);
        for (int i = 0; i < 3; ++i)
            out.c[i] = (((colourSum[i] * b) >> 12) + out.c[i]) * a >> 12;
        return;
    }
    for (int i = 0; i < 3; ++i) {
        const double mean = static_cast<double>(colourSum[i]) / n;
        const double c = std::isfinite(k) ? (static_cast<double>(out.c[i]) + k * mean) / (1.0 + k) : mean;
        out.c[i] = static_cast<int64_t>(c + 0.5);
    }
}

// The incoming medium between the ray's last turn and the hit point P:
// its colour and density, sampled S times back from P toward the start.
void AttenuateThroughMedium(RenderContext *context, Wide &out, MediumCell *media, const V3 &P, const V3 &D0,
                            double pathLength)
{
    RenderNode *medium = media->node;
    const int S = context->settings.mediumSteps;
    if (S <= 0) {
        context->shadingNode = medium;
        context->mediumNode = medium;
        SetObjectValue(context, medium->colour);
        const MaterialInstance *instance = FirstLayerInstance(medium);
        if (!instance || instance->props.turbulence == 0.0)
            return;
        const double k = TablePow(pathLength, instance->props.tbsaFactor) * instance->props.turbulence;
        const int64_t colour[3] = {medium->colour[0], medium->colour[1], medium->colour[2]};
        BlendTowardMedium(out, colour, k, 1);
        return;
    }
    const V3 step = Scale(D0, pathLength / (S + 1.0));
    V3 sample = P;
    double densitySum = 0.0, exponent = 0.0;
    int64_t colourSum[3] = {0, 0, 0};
    int64_t light[3] = {0, 0, 0};
    int counted = 0;
    for (int i = 0; i < S; ++i) {
        sample = Add(sample, Scale(step, -1.0));
        // The medium light runs shadow tests, which leave their own shading
        // state behind: every sample starts from the medium again.
        context->shadingNode = medium;
        context->mediumNode = medium;
        SetObjectValue(context, medium->colour);
        context->bestHit->point = sample;
        context->ray.direction = D0;
        SurfaceProperties accumulator{};
        SurfaceColours colours{};
        SurfaceProperties *props = BlendMaterialLayers(context, nullptr, &accumulator, &colours);
        // A hole in the medium's layers is empty space: no density, no
        // colour and no light at that sample.
        if (!props)
            continue;
        ++counted;
        densitySum += props->turbulence;
        exponent = props->tbsaFactor;
        for (int c = 0; c < 3; ++c)
            colourSum[c] += colours.colour[2][c];
        if (context->mediumLight) {
            LightSum scattered{};
            context->mediumLight(context, props, D0, scattered);
            for (int c = 0; c < 3; ++c)
                light[c] += scattered.c[c];
        }
    }
    context->bestHit->point = P;
    context->ray.direction = D0;
    if (context->mediumLight)
        for (int c = 0; c < 3; ++c)
            out.c[c] += NotBelowZero(light[c]) / S;
    if (densitySum != 0.0) {
        const double k = TablePow(pathLength, exponent) * (1.0 / S) * densitySum;
        BlendTowardMedium(out, colourSum, k, counted);
    }
}

}  // namespace

void SetPixelObjectValue(RenderContext *context, RenderRecord *record)
{
    const uint8_t *value = nullptr;
    if (record->recFlags & REC_OWN_COLOUR) {
        value = record->colour;
        if (record->kind == RK_TRIANGLE_BATCH || record->kind == RK_SMOOTH_TRIANGLE_BATCH) {
            const auto *batch = static_cast<const TriangleBatchRecord *>(record);
            const auto *triangles = static_cast<const Triangle *>(batch->triangles);
            const int32_t index = context->bestHit->triangle;
            if (triangles && index >= 0 && index < batch->sideFlag)
                value = &triangles[index].r;
        }
    } else if (context->shadingNode) {
        value = context->shadingNode->colour;
    }
    if (value)
        SetObjectValue(context, value);
}

int TraceShade(RenderContext *context, RenderRecord *hit, ColourSum &sum, int depth, MediumCell *media, int weight,
               double pathLength)
{
    SetHitNormal(context, hit);
    context->shadingNode = hit->materialNode ? hit->materialNode : hit->owner;
    SetPixelObjectValue(context, hit);
    context->mediumNode = media ? media->node : nullptr;

    if (!(context->settings.flags & RS_PARALLEL))
        context->footprint = context->pixelFootprint * pathLength;
    const double cosine = context->bestHit->cosine;
    context->textureFootprint = context->bestHit->side >= 0 ? context->footprint / (cosine + 0.001)
                                                            : context->footprint / (0.001 - cosine);

    SurfaceProperties accumulator{};
    SurfaceColours colours{};
    const SurfaceProperties *props = BlendMaterialLayers(context, hit, &accumulator, &colours);
    return ShadeBlendedHit(context, hit, props, colours, sum, depth, media, weight, pathLength);
}

int ShadeBlendedHit(RenderContext *context, RenderRecord *hit, const SurfaceProperties *blended,
                    const SurfaceColours &blendedColours, ColourSum &sum, int depth, MediumCell *media, int weight,
                    double pathLength)
{
    const V3 P = context->bestHit->point;
    const V3 D0 = context->ray.direction;

    // A hole: the primary chain goes on in the pixel sampler; a secondary
    // ray goes on from here itself.
    if (!blended) {
        if (depth < kPrimaryChain)
            return 255;
        ContinuePast(context, hit, P, D0, sum, depth, media, media, weight, pathLength);
        return 0;
    }
    // The lights and the medium samples below may evaluate materials again;
    // this hit keeps its own copy of what the layers gave.
    SurfaceProperties props = *blended;
    const SurfaceColours colours = blendedColours;

    if (depth < kPrimaryChain) {
        uint8_t object[4];
        std::memcpy(object, &context->objectColour, 4);
        sum.c[3] = object[3];
        if (context->sampleCount == 1) {
            context->pixel.extra1 = static_cast<int16_t>(props.roughness);
            context->pixel.extra2 = static_cast<int16_t>(props.dither);
            context->pixel.depth = pathLength;
        }
        if (context->shadingNode && (context->shadingNode->flags & NODE_BACKGROUND)) {
            ++context->sampleCount;
            PixelColour background{};
            BackgroundSample(context, background);
            for (int i = 0; i < 3; ++i)
                sum.c[i] = background.c[i];
            return 0;
        }
    }

    // Which media lie beyond the surface, and does the ray change medium?
    MediumCell *beyond = media;
    bool copied = false, crossed = false;
    double ratio = 1.0;
    if (!hit->memberFlag && (media || props.brightClear != 0)) {
        CopyMediumList(context, media, &beyond);
        copied = true;
        RenderNode *owner = hit->owner;
        double qOwner = 0.0;
        const bool ownerLayers = NodeRefraction(owner, &qOwner) && qOwner != 0.0;
        bool found = false;
        for (MediumCell *cell = media; cell && !found; cell = cell->next)
            found = cell->node == owner;
        bool common = false;
        if (found) {
            RemoveRecordMedia(context, &beyond, hit);
            if (!beyond) {
                crossed = true;
                ratio = ownerLayers ? 1.0 / qOwner : 1.0;
            } else {
                common = true;
            }
        } else {
            // When the cells run out, weaker media make room for the one
            // entered; should even that fail, the surface is shown unbent
            // rather than passed by as if it lay inside another medium.
            const bool entered = EnterRecordMedia(context, &beyond, hit) != 0;
            if (!media) {
                crossed = true;
                ratio = ownerLayers ? qOwner : 1.0;
            } else if (!entered) {
                crossed = true;
            } else {
                common = beyond != nullptr;
            }
        }
        if (common) {
            RenderNode *next = beyond->node, *incoming = media->node;
            const bool sameColour = std::memcmp(next->colour, incoming->colour, 3) == 0;
            if (next != incoming && !(SameMaterial(next, incoming) && sameColour)) {
                crossed = true;
                double qNext = 0.0;
                ratio = (NodeRefraction(next, &qNext) && ownerLayers) ? qNext / qOwner : 1.0;
            }
        }
        if (!crossed) {
            // The surface lies inside a dominant medium: pass it by.
            ContinuePast(context, hit, P, D0, sum, depth, beyond, media, weight, pathLength);
            FreeMediumList(context, beyond);
            return 0;
        }
    }

    const int fade = context->shadingNode ? context->shadingNode->fade : 0;
    SetShadingNormal(context, props.evalFlags & EVAL_BUMP);
    const V3 N = context->shadingNormal;
    const double c = context->shadingCosine;
    const int side = context->shadingSide;

    // Mirror and transmitted directions; zero where they are not needed.
    V3 R{}, T{};
    double k = 1.0;
    if (props.specular != 0.0 || props.bright != 0) {
        R = Unit(Add(D0, Scale(N, -2.0 * c)));
        if (props.brightClear != 0 || (props.clear != 0 && props.specular != 0.0)) {
            k = std::max(0.0, (1.0 - c * c) * ratio);
            if (k >= 1.0) {
                T = R;
            } else {
                const V3 along = Unit(Add(D0, Scale(N, -c)));
                const double normalPart = side == -1 ? -std::sqrt(1.0 - k) : std::sqrt(1.0 - k);
                T = Unit(Add(Scale(along, std::sqrt(k)), Scale(N, normalPart)));
            }
        }
    }

    // Local light: out (front), A (transmitted) and B (reflected).
    Wide out{}, A{}, B{};
    if (props.materialFlags & 0x0002) {
        out = {{65535, 65535, 65535}};
    } else if (props.notBright != 0 || props.specular != 0.0) {
        context->mediumNode = nullptr;
        LightSum frontDiffuse{}, frontSpecular{};
        if (context->lightShade)
            context->lightShade(context, hit, &props, R, T, frontDiffuse, context->backDiffuse, frontSpecular,
                                context->backSpecular);
        for (int i = 0; i < 3; ++i) {
            out.c[i] = NotBelowZero(int64_t{props.litSolid} * frontDiffuse.c[i]);
            if (props.clear != 0) {
                const int64_t back = int64_t{context->backDiffuse.c[i]} + frontDiffuse.c[i];
                A.c[i] = NotBelowZero(back * props.litClear >> 1);
                if (props.specular != 0.0)
                    A.c[i] += NotBelowZero(context->backSpecular.c[i]);
            }
            if (props.specular != 0.0)
                B.c[i] = NotBelowZero(frontSpecular.c[i]);
        }
    }

    // Reflected and refracted rays, cut off by their weight.
    const int cutoff = std::min(2 * depth, 32);
    if (props.bright != 0) {
        ColourSum X{};
        if (depth >= context->reflectLimit) {
            // The miss colour looks along the mirror direction (the light
            // slot has left the ray direction pointing from a light).
            if (props.brightClear != 0 || props.brightSolid != 0)
                MissAlong(context, R, media, depth + kSecondaryStep, X);
            if (props.brightClear != 0)
                AddScaled(B, props.bright, X);
            if (props.brightSolid != 0)
                AddScaled(A, props.bright, X);
        } else {
            int reflectionPart = props.bright;
            if (props.brightClear != 0 && k < 1.0) {
                int refractionPart, reflectionRest;
                if (props.materialFlags & 0x4000) {
                    refractionPart = props.brightClear + props.brightSolid;
                    reflectionRest = 0;
                } else {
                    const int e = static_cast<int>(props.brightClear * k * k);
                    refractionPart = props.brightClear - e;
                    reflectionRest = e + props.brightSolid;
                }
                const int wr = weight * refractionPart >> 8;
                if (wr > cutoff) {
                    reflectionPart = reflectionRest;
                    TraceFromPoint(context, hit, P, T, beyond, depth + kSecondaryStep, depth + kSecondaryStep, wr,
                                   0.0, X);
                    AddScaled(A, refractionPart, X);
                }
            }
            if (reflectionPart != 0) {
                const int ws = weight * reflectionPart >> 8;
                if (ws > cutoff)
                    TraceFromPoint(context, hit, P, R, media, depth + kSecondaryStep, depth + kSecondaryStep, ws,
                                   0.0, X);
                else
                    MissAlong(context, R, media, depth + kSecondaryStep, X);
                AddScaled(B, reflectionPart, X);
            }
        }
    }

    // Colour mix.
    const auto &diffuse = colours.colour[0], &specular = colours.colour[1], &transmission = colours.colour[2];
    if (context->settings.flags & RS_SEE_THROUGH_MIX) {
        for (int i = 0; i < 3; ++i) {
            const int64_t v = ((out.c[i] + A.c[i] + B.c[i]) >> 8) + diffuse[i] + specular[i] + transmission[i] - 765;
            out.c[i] = NotBelowZero(v);
        }
    } else {
        constexpr int64_t kCapFrom = int64_t{1} << 25, kCap = int64_t{1} << 24;
        for (int i = 0; i < 3; ++i) {
            const int64_t o = out.c[i] >= kCapFrom ? kCap : out.c[i];
            const int64_t a = A.c[i] >= kCapFrom ? kCap : A.c[i];
            const int64_t b = B.c[i] >= kCapFrom ? kCap : B.c[i];
            out.c[i] = (diffuse[i] * o >> 16) + (specular[i] * b >> 16) + (transmission[i] * a >> 16);
        }
    }

    if (media)
        AttenuateThroughMedium(context, out, media, P, D0, pathLength);

    // See-through of secondary rays (the primary chain's fade goes back to
    // the pixel sampler).
    if (fade != 0 && depth >= kPrimaryChain) {
        context->ray.direction = D0;
        const int keep = 255 - fade;
        const int w = weight * fade >> 8;
        ColourSum X{};
        if (w > 32)
            TraceFromPoint(context, hit, P, D0, beyond, depth + 1, depth, w, 0.0, X);
        else
            MissAlong(context, D0, beyond, depth, X);
        for (int i = 0; i < 3; ++i)
            out.c[i] = (out.c[i] * keep + int64_t{X.c[i]} * fade) / 255;
    }

    StoreColour(sum, out);
    // The caller's ray leaves as it came, whatever the lights did with it.
    context->ray.direction = D0;
    if (copied)
        FreeMediumList(context, beyond);
    return fade;
}
