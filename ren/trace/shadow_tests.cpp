// Shadow tests of single light samples. The buffered test looks the shadow
// ray's direction up in the sample's sector maps (one longitude row, one
// elevation bit) and tests only the items whose maps hold that cell, in
// ascending near distance (through the sample's cell lists when it has
// them), then the sample's near list; the unbuffered
// test walks the caster-sphere tree and the casters without a bound.
// LightVisibility dispatches on the light's shadow kind.
#include "ren/trace/shadow_tests.h"

#include "core/vector_ops.h"
#include "ren/light_record.h"
#include "ren/render_context.h"
#include "ren/setup/coverage_mask.h"
#include "ren/setup/item_lists.h"
#include "ren/setup/light_buffers.h"
#include "ren/trace/shadow_intersect.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

// Nearest whole number, halves away from zero, kept as a double so that
// values beyond the integer range stay defined.
double RoundHalfAway(double x) { return std::trunc(x + std::copysign(0.5, x)); }

// What both tests do first: the full colour of the sample, a window a
// little short of the point so that the lit surface does not shadow
// itself, and a ray frame that has to be built for this direction.
void StartShadowRay(RenderContext *context)
{
    const LightRecord *light = context->activeLight;
    for (int c = 0; c < 4; ++c)
        context->lightColour[c] = light->colour[c];
    context->lightDistance *= 0.99999;
    context->rayFrameValid = 0;
}

// The slot as the set-up filled it; a render whose set-up left it empty
// takes the test that matches what was built.
int RunShadowTest(RenderContext *context)
{
    if (context->shadowTest)
        return context->shadowTest(context);
    if (context->casterSpheres || context->unboundedCasters)
        return ShadowTestUnbuffered(context);
    return ShadowTestBuffered(context);
}

}  // namespace

void SetSectorCell(RenderContext *context, const LightRecord *light)
{
    const V3 &d = context->ray.direction;
    const double u = Dot(light->sectorFrame[0], d);
    const double v = Dot(light->sectorFrame[1], d);
    const double w = Dot(light->sectorFrame[2], d);
    const double uv = std::sqrt(u * u + v * v);
    double phi = uv != 0.0 ? std::acos(std::clamp(u / uv, -1.0, 1.0)) : 0.0;
    if (v < 0.0)
        phi = -phi;
    const double column = RoundHalfAway(phi * light->rowScale + context->sectorHalf);
    context->sectorColumn = column >= 0.0 && column < context->sectorCount ? static_cast<int32_t>(column) : 0;
    // Bands beyond +-16 wrap around the word.
    const double band = RoundHalfAway(std::asin(std::clamp(w, -1.0, 1.0)) * light->columnScale);
    double shift = std::fmod(band + 16.0, 32.0);
    if (shift < 0.0)
        shift += 32.0;
    context->elevationMask = std::isfinite(shift) ? 0x80000000u >> static_cast<int>(shift) : 0x80000000u >> 16;
}

int WalkSectorGroup(RenderContext *context, GroupNode *group)
{
    const int32_t column = context->sectorColumn;
    const uint32_t mask = context->elevationMask;
    if (!(static_cast<const uint32_t *>(group->map)[column] & mask))
        return 1;
    if (group->itemChildren) {
        auto *item = static_cast<LightItem *>(group->firstChild);
        for (int i = 0; i < group->count && item; ++i, item = reinterpret_cast<LightItem *>(item->item.next)) {
            if (item->item.nearDistance >= context->lightDistance)
                return -1;
            if ((item->sectorMap[column] & mask) && !ShadowItemHit(context, item))
                return 0;
        }
        return 1;
    }
    auto *child = static_cast<GroupNode *>(group->firstChild);
    for (int i = 0; i < group->count && child; ++i, child = child->next) {
        const int r = WalkSectorGroup(context, child);
        if (r <= 0)
            return r;
    }
    return 1;
}

// The items of the ray's cell in chain order: what WalkSectorGroup tests,
// with the same stop at the first item beyond the light.
static int WalkSectorCell(RenderContext *context, const LightRecord *light)
{
    const size_t cell = static_cast<size_t>(context->sectorColumn) * 32 +
                        static_cast<size_t>(std::countl_zero(context->elevationMask));
    LightItem *const *item = light->cellItems + light->cellStart[cell];
    LightItem *const *end = light->cellItems + light->cellStart[cell + 1];
    for (; item != end; ++item) {
        if ((*item)->item.nearDistance >= context->lightDistance)
            return -1;
        if (!ShadowItemHit(context, *item))
            return 0;
    }
    return 1;
}

int ShadowTestBuffered(RenderContext *context)
{
    StartShadowRay(context);
    LightRecord *light = context->activeLight;
    int r = 1;
    if (light->groupRoot) {
        SetSectorCell(context, light);
        r = light->cellStart ? WalkSectorCell(context, light) : WalkSectorGroup(context, light->groupRoot);
    }
    if (r == 0)
        return 0;
    for (RenderItem *i = light->nearList; i && i->nearDistance < context->lightDistance; i = i->next)
        if (!ShadowItemHit(context, reinterpret_cast<LightItem *>(i)))
            return 0;
    return 1;
}

int WalkShadowSpheres(RenderContext *context, BoundSphere *sphere)
{
    const V3 &S = context->activeLight->samplePosition;
    const V3 v{sphere->centre.x - S.x, sphere->centre.y - S.y, sphere->centre.z - S.z};
    const double a = Dot(v, context->ray.direction);
    const double D = a * a + sphere->radius - Dot(v, v);
    if (D < 0.0)
        return 1;
    const double s = std::sqrt(D);
    if (a - s > 0.0) {
        if (context->lightDistance <= a - s)
            return 1;  // the sphere lies beyond the point
    } else if (a + s <= 0.0) {
        return 1;  // the sphere lies behind the light
    }
    if (sphere->childRecords) {
        auto *caster = static_cast<CasterNode *>(sphere->firstChild);
        for (int i = 0; i < sphere->childCount && caster; ++i, caster = caster->next)
            if (!ShadowRecordHit(context, caster->record))
                return 0;
        return 1;
    }
    auto *child = static_cast<BoundSphere *>(sphere->firstChild);
    for (int i = 0; i < sphere->childCount && child; ++i, child = child->next)
        if (!WalkShadowSpheres(context, child))
            return 0;
    return 1;
}

int ShadowTestUnbuffered(RenderContext *context)
{
    StartShadowRay(context);
    if (context->casterSpheres && !WalkShadowSpheres(context, context->casterSpheres))
        return 0;
    for (auto *c = static_cast<CasterNode *>(context->unboundedCasters); c; c = c->next)
        if (!ShadowRecordHit(context, c->record))
            return 0;
    return 1;
}

int TestLightSample(RenderContext *context, uint32_t slot[4])
{
    const int lit = RunShadowTest(context);
    if (lit) {
        for (int c = 0; c < 4; ++c)
            slot[c] = context->lightColour[c];
    } else {
        slot[0] = slot[1] = slot[2] = 0;
    }
    return lit;
}

int LightVisibility(RenderContext *context, const V3 &point)
{
    LightRecord *light = context->activeLight;
    if (!light)
        return 0;
    switch (light->shadow) {
    case SHADOW_TESTED:
        return RunShadowTest(context) ? 1 : 0;
    case SHADOW_NEVER:
        for (int c = 0; c < 4; ++c)
            context->lightColour[c] = light->colour[c];
        return 1;
    case SHADOW_LINEAR:
        return SampleLinearLight(context, point);
    case SHADOW_AREA:
        return SampleRectLight(context, point);
    default:
        return 0;
    }
}
