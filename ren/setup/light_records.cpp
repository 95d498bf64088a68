// Light records: point lights at an object's centre, cone and beam spots,
// and linear and area lights sampled along their line or over their
// rectangle. Shadow-tested sampled lights are one block of consecutive
// records with only the first on the light list.
#include "ren/light_record.h"

#include "core/tag_list.h"
#include "core/vector_ops.h"
#include "model/description.h"
#include "model/obj_props.h"
#include "model/object_node.h"
#include "ren/render_context.h"

#include <cmath>

namespace {

// Turns a light object into one or more light records and pushes them on the front of
// context->lights. BuildLightRecords first works out what its branches share (colour, falloff,
// radius, softness and mode) and then picks a branch by object type and sample setting. Lines and
// rectangles are spread over several sample points; other lights become a single record at the
// object's centre, which cones, cut cones and cylinders then refine with spot terms. Memory comes
// from the context's main pool, and a failed allocation ends the build with 0 while records linked
// earlier stay on the list.
constexpr uint32_t kTagIlbr = TagId("ILBR");
constexpr uint32_t kTagIlmp = TagId("ILMP");
constexpr uint32_t kTagFlrd = TagId("FLRD");
constexpr uint32_t kTagFlsf = TagId("FLSF");

V3 Lerp(const V3 &a, const V3 &b, double t)
{
    return V3{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t};
}

V3 Add(const V3 &a, const V3 &b) { return V3{a.x + b.x, a.y + b.y, a.z + b.z}; }
V3 Scale(double s, const V3 &v) { return V3{s * v.x, s * v.y, s * v.z}; }

// The common fields of every record of a sample block.
void InitSample(LightRecord *r, const uint32_t colour[4], const V3 &sample)
{
    for (int i = 0; i < 4; ++i)
        r->colour[i] = colour[i];
    r->samplePosition = sample;
    // In a sample block this default stays on the records after the first, since just block[0]
    // receives the light's own radius.
    r->falloffRadius = 1.0;
}

// A block of n consecutive records, its first on the light list.
LightRecord *NewBlock(RenderContext *context, int n)
{
    auto *block = PoolNew<LightRecord>(context, &context->mainPool, static_cast<size_t>(n));
    if (!block)
        return nullptr;
    // The null test comes first, so a failed allocation leaves the list as it was. Linking at the
    // head puts the newest light first.
    block->next = context->lights;
    context->lights = block;
    return block;
}

}  // namespace

LightRecord *NewLightRecord(RenderContext *context, ObjectNode *, const uint32_t colour[4], const V3 *position,
                            double softness, int falloff, double falloffRadius, int neverShadowed, int mode)
{
    LightRecord *r = NewBlock(context, 1);
    if (!r)
        return nullptr;
    // One position serves as both sample position and light position; BuildLightRecords replaces
    // both for cones and cut cones.
    InitSample(r, colour, *position);
    r->sampleCount = 1;
    r->shadow = neverShadowed ? SHADOW_NEVER : SHADOW_TESTED;
    r->position = *position;
    // Just the fact of a soft edge is kept here; the amount goes into the spot terms set by
    // BuildLightRecords.
    r->softEdge = softness != 0.0;
    r->falloff = static_cast<uint8_t>(falloff);
    r->falloffRadius = falloffRadius;
    r->mode = static_cast<uint8_t>(mode);
    return r;
}

int BuildLightRecords(RenderContext *context, ObjectNode *light, int neverShadowed)
{
    // A light scale of 0 (no set-up sequence has chosen one) counts as 1.
    const double scale = context->lightScale > 0.0 ? context->lightScale : 1.0;
    int32_t brightness = 0;
    // A brightness of 40 equals having no tag. With a scale of 1, brightness 80 gives k = 2, so a
    // colour byte of 100 becomes 200.
    const double k = TagGet(light->tags, kTagIlbr, &brightness, 0) ? brightness / (40.0 * scale) : 1.0 / scale;
    const uint8_t bytes[3] = {light->prim->r, light->prim->g, light->prim->b};
    uint32_t colour[4] = {};
    for (int i = 0; i < 3; ++i) {
        const double c = std::trunc(bytes[i] * k);
        // The clamp precedes the cast because converting a negative or too large double to
        // uint32_t is undefined. A negative brightness ends as black.
        colour[i] = c <= 0.0 ? 0u : (c >= 65536.0 ? 65536u : static_cast<uint32_t>(c));
    }
    int32_t modeTag = 0;
    TagGet(light->tags, kTagIlmp, &modeTag, 0);
    // One tag carries two bytes: 0x00020001 gives falloff 1 and mode 2.
    const int falloff = modeTag & 0xFF;
    const int modeByte = (modeTag >> 16) & 0xFF;
    double radius = 1.0, softPercent = 0.0;
    TagGet(light->tags, kTagFlrd, &radius, 0);
    const double softness = TagGet(light->tags, kTagFlsf, &softPercent, 0) ? softPercent * 0.01 : 0.0;
    // Integer division drops the remainder: a channel of 203 shared by 5 parts leaves 40 for each.
    auto divide = [&colour](int n) {
        for (int i = 0; i < 3; ++i)
            colour[i] /= static_cast<uint32_t>(n);
    };

    const int D = context->settings.lightSamples;
    const void *dsc = light->prim->dsc;
    const ObjectType type = TypeOf(light);
    // With a sample setting of 0 a line falls through to the single record at the end. The count
    // test guards points[count - 1]; points between the first and the last are ignored.
    if (D > 0 && dsc && type == ObjectType::Line && static_cast<const LineDsc *>(dsc)->count > 0) {
        const auto *line = static_cast<const LineDsc *>(dsc);
        const V3 p0 = line->points[0], p1 = line->points[line->count - 1];
        divide(D + 1);
        if (neverShadowed) {
            // Both ends are included: D = 4 gives t = 0, 0.25, 0.5, 0.75 and 1.
            for (int i = 0; i <= D; ++i) {
                const V3 at = Lerp(p0, p1, static_cast<double>(i) / D);
                if (!NewLightRecord(context, light, colour, &at, 0.0, falloff, radius, 1, modeByte))
                    return 0;
            }
            return 1;
        }
        // Four samples for each of the D + 1 parts the colour was divided into, so D = 4 gives 20
        // samples.
        const int n = 4 * D + 4;
        LightRecord *block = NewBlock(context, n);
        if (!block)
            return 0;
        for (int i = 0; i < n; ++i)
            InitSample(&block[i], colour, Lerp(p0, p1, static_cast<double>(i) / (n - 1)));
        block->shadow = SHADOW_LINEAR;
        block->sampleCount = static_cast<int16_t>(n);
        block->falloff = static_cast<uint8_t>(falloff);
        block->falloffRadius = radius;
        block->mode = static_cast<uint8_t>(modeByte);
        block->position = Lerp(p0, p1, 0.5);
        return 1;
    }
    if (D > 0 && dsc && type == ObjectType::Rectangle) {
        const auto *rect = static_cast<const RectangleDsc *>(dsc);
        // Both are at least 2, which keeps rows - 1 and columns - 1 from being zero as divisors. D
        // = 4 gives 3 rows and 4 columns.
        const int rows = ((D - 1) >> 1) + 2, columns = (D >> 1) + 2;
        divide(rows * columns);
        const V3 q0 = rect->pt[0];
        V3 e1, e2;
        VecSub(&e1, &rect->pt[0], &rect->pt[1]);
        VecSub(&e2, &rect->pt[0], &rect->pt[2]);
        if (neverShadowed) {
            for (int i = 0; i < rows; ++i)
                for (int j = 0; j < columns; ++j) {
                    const V3 at = Add(q0, Add(Scale(static_cast<double>(i) / (rows - 1), e2),
                                              Scale(static_cast<double>(j) / (columns - 1), e1)));
                    if (!NewLightRecord(context, light, colour, &at, 0.0, falloff, radius, 1, modeByte))
                        return 0;
                }
            return 1;
        }
        const int n = rows * columns * 4;
        LightRecord *block = NewBlock(context, n);
        if (!block)
            return 0;
        const V3 a = Scale(1.0 / columns, e1), b = Scale(1.0 / rows, e2);
        const V3 halfA = Scale(0.5, a), halfB = Scale(0.5, b);
        int index = 0;
        for (int j = 0; j < columns; ++j)
            for (int i = 0; i < rows; ++i) {
                // The samples sit at one and three quarters of the cell in both directions; with
                // two columns they fall at 0.125, 0.375, 0.625 and 0.875 of e1.
                const V3 base = Add(Add(q0, Add(Scale(0.25, a), Scale(0.25, b))), Add(Scale(j, a), Scale(i, b)));
                const V3 samples[4] = {base, Add(base, halfA), Add(base, halfB), Add(Add(base, halfA), halfB)};
                for (const V3 &s : samples)
                    InitSample(&block[index++], colour, s);
            }
        block->shadow = SHADOW_AREA;
        block->sampleCount = static_cast<int16_t>(n);
        block->rows = static_cast<uint8_t>(rows);
        block->columns = static_cast<uint8_t>(columns);
        // Cells are stored column by column with the row running fastest, so this is the step to
        // the same row in the next column, 12 for 3 rows. It depends on the nesting of the loops
        // above.
        block->rowStride = static_cast<uint16_t>(rows * 4);
        block->falloff = static_cast<uint8_t>(falloff);
        block->falloffRadius = radius;
        block->mode = static_cast<uint8_t>(modeByte);
        block->position = Lerp(rect->pt[1], rect->pt[2], 0.5);
        return 1;
    }

    ObjProps props{};
    props.flags = kPropCentre;
    ObjGetProps(&props, light);
    LightRecord *r =
        NewLightRecord(context, light, colour, &props.centre, softness, falloff, radius, neverShadowed, modeByte);
    if (!r)
        return 0;
    if (dsc && (type == ObjectType::Cone || type == ObjectType::CutCone)) {
        const V3 apex = type == ObjectType::Cone ? static_cast<const ConeDsc *>(dsc)->apex
                                                 : static_cast<const CylinderDsc *>(dsc)->origin;
        V3 axis = type == ObjectType::Cone ? static_cast<const ConeDsc *>(dsc)->axis
                                           : static_cast<const CylinderDsc *>(dsc)->axis;
        const V3 side = type == ObjectType::Cone ? static_cast<const ConeDsc *>(dsc)->axis1
                                                 : static_cast<const CylinderDsc *>(dsc)->axis1;
        // A cone shines from its apex, so the centre set by NewLightRecord is replaced.
        r->position = apex;
        r->samplePosition = apex;
        const double h = VecNormalizeKeepZero(&axis);
        const double rr = VecLength(&side);
        const double denominator = std::sqrt(h * h + rr * rr);
        // Cosine of the cone's half angle: height 4 and radius 3 give 4 / 5 = 0.8. The cap below 1
        // keeps 1 - c above zero for a cone without width.
        double c = denominator != 0.0 ? h / denominator : 1.0;
        if (c >= 1.0)
            c = 0.9999;
        // Full light starts at this cosine. With c = 0.8 and softness 0.25 it is 0.85, and the
        // reciprocal of the soft band is 20; without softness the two are equal and no reciprocal
        // is formed.
        const double start = c + (1.0 - c) * softness;
        r->spotTerms[0] = c;
        r->spotTerms[1] = start;
        if (start != c)
            r->spotTerms[2] = 1.0 / (start - c);
        r->spotAxis = axis;
        r->spot = SPOT_CONE;
    } else if (dsc && type == ObjectType::Cylinder) {
        const auto *cyl = static_cast<const CylinderDsc *>(dsc);
        V3 axis = cyl->axis;
        VecNormalizeKeepZero(&axis);
        double radius0 = VecLength(&cyl->axis1);
        // A tiny radius instead of 0 keeps the reciprocal below finite.
        if (radius0 == 0.0)
            radius0 = 0.0001;
        r->spotTerms[0] = radius0 * radius0;
        // Squared radius of the fully lit core. Radius 2 and softness 0.25 give the terms 4, 2.25,
        // 2 and 2.
        r->spotTerms[1] = (1.0 - softness) * (1.0 - softness) * radius0 * radius0;
        r->spotTerms[2] = radius0;
        if (softness != 0.0)
            r->spotTerms[3] = 1.0 / (radius0 * softness);
        r->spotAxis = axis;
        r->spot = SPOT_BEAM;
    }
    return 1;
}
