// What a ray that hits nothing sees: the colour of a dense medium it runs
// through, the background for the primary chain, and behind reflections and
// refractions the environment picture where the ray's azimuth and polar
// angle put it, or the sky: one colour, or a gradient from sky colour 1
// straight up to sky colour 2 straight down by the polar angle of the ray.
#include "core/lookup_tables.h"
#include "core/vector_ops.h"
#include "model/render_settings.h"
#include "pictures/picture.h"
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/trace/medium_list.h"
#include "ren/trace/pixel_sampler.h"
#include "ren/trace/trace_shade.h"

#include <cmath>

namespace {

constexpr int kPrimaryChain = 9;
// 1024 / pi: the polar angle in steps of the sky gradient.
constexpr double kSkySteps = 325.9493234096415;
constexpr double kFullTurn = 6.283185308;


void SetColour(ColourSum &sum, const uint8_t colour[3])
{
    for (int i = 0; i < 3; ++i)
        sum.c[i] = colour[i];
}

// The polar angle of the ray: from the up axis of the environment under
// parallel projection, from +y under perspective.
double PolarAngle(const RenderContext *context, const V3 &D)
{
    if (context->settings.flags & RS_PARALLEL)
        return TableAcos(Dot(D, context->parallelRotation[1]));
    return TableAcos(D.y);
}

// The azimuth of the ray, 0 to 2 pi: about the up axis from the
// zero-azimuth axis under parallel projection, about +y from +x under
// perspective; the half turn toward the side axis (+z) counts from 2 pi
// down.
double Azimuth(const RenderContext *context, const V3 &D)
{
    if (context->settings.flags & RS_PARALLEL) {
        const V3 *axes = context->parallelRotation;
        const double up = Dot(D, axes[1]);
        V3 H{D.x - up * axes[1].x, D.y - up * axes[1].y, D.z - up * axes[1].z};
        VecNormalizeKeepZero(&H);
        const double phi = TableAcos(Dot(H, axes[0]));
        return Dot(H, axes[2]) > 0 ? kFullTurn - phi : phi;
    }
    const double r = std::sqrt(D.z * D.z + D.x * D.x);
    if (r == 0.0)
        return 0.0;
    const double phi = TableAcos(D.x / r);
    return D.z > 0 ? kFullTurn - phi : phi;
}

}  // namespace

void RayMissColour(RenderContext *context, ColourSum &sum, MediumCell *media, int depth)
{
    if (media && IsDenseMedium(media->node)) {
        SetColour(sum, media->node->colour);
        return;
    }
    if (depth < kPrimaryChain) {
        PixelColour background{};
        BackgroundSample(context, background);
        for (int i = 0; i < 4; ++i)
            sum.c[i] = background.c[i];
        return;
    }
    const RenderSettings &s = context->settings;
    if (!context->environment && !context->background2On) {
        SetColour(sum, s.skyColour1);
        return;
    }
    const V3 &D = context->ray.direction;
    const double theta = PolarAngle(context, D);
    if (const Picture *p = context->environment) {
        const double phi = Azimuth(context, D);
        uint8_t texel[4];
        p->fetch(texel, p, PictureIndex(phi * context->environmentScale[0], p->width),
                 PictureIndex(theta * context->environmentScale[1], p->height));
        for (int i = 0; i < 3; ++i)
            sum.c[i] = texel[i];
        return;
    }
    int d = static_cast<int>(theta * kSkySteps);
    d = d < 0 ? 0 : (d > 1024 ? 1024 : d);
    const uint32_t up = static_cast<uint32_t>(1024 - d), down = static_cast<uint32_t>(d);
    for (int i = 0; i < 3; ++i)
        sum.c[i] = (s.skyColour2[i] * down + s.skyColour1[i] * up) >> 10;
}
