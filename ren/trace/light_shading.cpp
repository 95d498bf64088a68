// Light shading: the light that reaches a surface point from each light of
// the render (or from the view light of the simple modes) and the share the
// surface scatters toward the viewer, as four light sums: front and back
// diffuse, front and back specular. Light levels are integers (255 is full
// brightness on a white surface) times floating-point factors truncated
// toward zero. A sum saturates at the 32-bit limits instead of wrapping:
// bright lights, close inverse-distance falloff and large specular
// brightness terms can exceed them.
#include "ren/trace/light_shading.h"
#include "core/saturate.h"
#include "core/vector_ops.h"

#include "core/lookup_tables.h"
#include "model/material_instance.h"
#include "ren/light_record.h"
#include "ren/render_context.h"
#include "ren/render_record.h"
#include "ren/trace/point_rays.h"
#include "ren/trace/shadow_tests.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

int Sign(double v) { return v > 0.0 ? 1 : (v < 0.0 ? -1 : 0); }

// trunc(level * k) as a 64-bit value: 0 for a factor that is not a number,
// held at a bound far beyond any 32-bit sum otherwise.
int64_t Scaled(uint32_t level, double k)
{
    const double v = std::trunc(static_cast<double>(level) * k);
    if (!(v == v))
        return 0;
    constexpr double kBound = 4611686018427387904.0;  // 2^62
    if (v >= kBound)
        return static_cast<int64_t>(kBound);
    if (v <= -kBound)
        return -static_cast<int64_t>(kBound);
    return static_cast<int64_t>(v);
}

void AddLight(LightSum &sum, const uint32_t *level, double k)
{
    for (int c = 0; c < 3; ++c)
        sum.c[c] = SaturateInt32(static_cast<int64_t>(sum.c[c]) + Scaled(level[c], k));
}

void SetAmbient(LightSum &sum, const RenderContext *context)
{
    for (int c = 0; c < 3; ++c)
        sum.c[c] = context->settings.ambientColour[c];
}

// Makes the light current for the lighting point: its direction (the ray
// direction, from the light toward the point), distance and squared distance.
void SetupLight(RenderContext *context, LightRecord *light, const V3 &point)
{
    context->activeLight = light;
    const V3 d{point.x - light->position.x, point.y - light->position.y, point.z - light->position.z};
    const double sq = Dot(d, d);
    const double distance = std::sqrt(sq);
    const double inverse = distance != 0.0 ? 1.0 / distance : 1.0;
    context->lightDistanceSq = sq;
    context->lightDistance = distance;
    context->ray.direction = V3{d.x * inverse, d.y * inverse, d.z * inverse};
}

// The light's whole colour when it is not shadow-tested: the first record
// of a sampled light holds one sample's share of it.
void LoadFullColour(RenderContext *context, const LightRecord *light)
{
    const int n = light->sampleCount;
    for (int c = 0; c < 3; ++c) {
        const uint64_t level = light->colour[c];
        const uint64_t full = n > 1 ? (level * static_cast<uint64_t>(n)) >> 2 : level;
        context->lightColour[c] = full > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(full);
    }
    context->lightColour[3] = 0;
}

// The highlight of the current light seen along v.
double Highlight(const RenderContext *context, const SurfaceProperties *props, const V3 &v, double attenuation)
{
    return TableCosFalloff((1.0 - Dot(v, context->ray.direction)) * 0.5, props->specular) *
           props->specularBrightness * attenuation;
}

// Whether the light reaches the point: in full for records that are never
// shadow-tested, else as the visibility test decides (loading the colour).
bool LightArrives(RenderContext *context, const RenderRecord *hit, const LightRecord *light, const V3 &point)
{
    if (hit && (hit->recFlags & REC_NO_SHADOW)) {
        LoadFullColour(context, light);
        return true;
    }
    return LightVisibility(context, point) != 0;
}

}  // namespace

double LightAttenuation(RenderContext *context, const V3 &)
{
    const LightRecord *light = context->activeLight;
    if (!light)
        return 0.0;
    const double distance = context->lightDistance;
    double a;
    switch (light->falloff) {
    case FALLOFF_LINEAR: {
        const double radius = light->falloffRadius;
        if (!(distance <= radius) || radius <= 0.0)
            return 0.0;
        a = (radius - distance) / radius;
        break;
    }
    case FALLOFF_NONE:
        a = 1.0;
        break;
    default:
        a = 1.0 / (distance + 0.01);
        break;
    }
    const double *terms = light->spotTerms;
    if (light->spot == SPOT_CONE) {
        const double c = Dot(context->ray.direction, light->spotAxis);
        if (c < terms[0])
            return 0.0;
        if (light->softEdge && c < terms[1])
            a *= (c - terms[0]) * terms[2];
    } else if (light->spot == SPOT_BEAM) {
        const double q = Dot(context->ray.direction, light->spotAxis);
        const double r2 = (1.0 - q * q) * context->lightDistanceSq;
        if (r2 > terms[0])
            return 0.0;
        if (light->softEdge && r2 > terms[1])
            a *= (terms[2] - std::sqrt(r2)) * terms[3];
    }
    return a > 0.0 ? a : 0.0;
}

void ShadeLights(RenderContext *context, RenderRecord *hit, SurfaceProperties *props, const V3 &mirror,
                 const V3 &transmitted, LightSum &frontDiffuse, LightSum &backDiffuse, LightSum &frontSpecular,
                 LightSum &backSpecular)
{
    SetAmbient(frontDiffuse, context);
    SetAmbient(backDiffuse, context);
    frontSpecular = LightSum{};
    backSpecular = LightSum{};

    // The visibility tests overwrite the hit's point and side and the
    // normals, so what lighting needs of them is taken first.
    const bool bumped = (props->evalFlags & EVAL_BUMP) != 0;
    const int side = context->bestHit->side;
    const V3 N = context->shadingNormal;
    const V3 geometric = context->normal;
    V3 P = context->bestHit->point;
    if (bumped && hit && (hit->recFlags & REC_SHADOW_OFFSET)) {
        const double f = context->perturbedLength * (side >= 0 ? -0.01 : 0.02);
        P = V3{P.x + f * N.x, P.y + f * N.y, P.z + f * N.z};
    }
    const bool specular = props->specular != 0.0;

    if (hit && hit->ownLights) {
        const auto *node = static_cast<const LightListNode *>(hit->lightLists[side > 0 ? 0 : 1]);
        for (; node; node = node->next) {
            LightRecord *light = node->light;
            SetupLight(context, light, P);
            const double a = LightAttenuation(context, P);
            if (a == 0.0 || !LightArrives(context, hit, light, P))
                continue;
            AddLight(frontDiffuse, context->lightColour, std::fabs(Dot(context->ray.direction, N)) * a);
            if (specular)
                AddLight(frontSpecular, context->lightColour, Highlight(context, props, mirror, a));
        }
        return;
    }

    for (LightRecord *light = context->lights; light; light = light->next) {
        SetupLight(context, light, P);
        const double c = Dot(context->ray.direction, N);
        const int lightSide = bumped ? Sign(Dot(context->ray.direction, geometric)) : Sign(c);
        const bool hitSide = lightSide == side;
        // An opaque surface is not lit through from behind.
        if (!hitSide && props->clear == 0)
            continue;
        const double a = LightAttenuation(context, P);
        if (a == 0.0 || !LightArrives(context, hit, light, P))
            continue;
        const double k = std::fabs(c) * a;
        if (hitSide) {
            AddLight(frontDiffuse, context->lightColour, k);
            if (specular)
                AddLight(frontSpecular, context->lightColour, Highlight(context, props, mirror, a));
        } else {
            AddLight(backDiffuse, context->lightColour, k);
            if (specular)
                AddLight(backSpecular, context->lightColour, Highlight(context, props, transmitted, a));
        }
    }
}

void ShadeViewLight(RenderContext *context, RenderRecord *, SurfaceProperties *props, const V3 &, const V3 &,
                    LightSum &frontDiffuse, LightSum &, LightSum &frontSpecular, LightSum &)
{
    const double c = std::fabs(context->shadingCosine);
    const double level = context->settings.viewLight;
    const int64_t b = Scaled(1, level * c);
    for (int i = 0; i < 3; ++i)
        frontDiffuse.c[i] = SaturateInt32(context->settings.ambientColour[i] + b);
    if (props->specular == 0.0)
        return;
    const int32_t e = SaturateInt32(Scaled(1, TableCosFalloff(c, props->specular) * level * props->specularBrightness));
    for (int i = 0; i < 3; ++i)
        frontSpecular.c[i] = e;
}

void ShadeSpecularLights(RenderContext *context, SurfaceProperties *medium, const V3 &view, LightSum &sum)
{
    if (medium->specular == 0.0)
        return;
    const V3 P = context->bestHit->point;
    for (LightRecord *light = context->lights; light; light = light->next) {
        SetupLight(context, light, P);
        const double a = LightAttenuation(context, P);
        if (a == 0.0 || !LightVisibility(context, P))
            continue;
        AddLight(sum, context->lightColour, Highlight(context, medium, view, a));
    }
}

int LightContribution(RenderContext *context, const V3 &point, LightRecord *light, LightSum &out)
{
    out = LightSum{};
    SetupLight(context, light, point);
    const double a = LightAttenuation(context, point);
    if (a == 0.0)
        return 0;
    int visible;
    if (context->settings.renderMode == RENDER_LIGHTS_SHADOWS) {
        visible = LightVisibility(context, point);
    } else {
        // A ray from the light toward the point: any surface met before
        // the point stands between them. A light at the point itself has no
        // direction to search along and nothing between.
        visible = 1;
        if (context->lightDistance > 0.0 && context->bestHit) {
            V3 origin = light->position;  // held by reference while the search runs
            if (FindNearestHit(context, nullptr, &origin) && context->bestHit->distance < context->lightDistance)
                visible = 0;
        }
        for (int c = 0; c < 3; ++c)
            context->lightColour[c] = light->colour[c];
        context->lightColour[3] = 0;
    }
    if (!visible)
        return 0;
    AddLight(out, context->lightColour, a);
    return 1;
}
