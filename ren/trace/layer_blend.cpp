// Material layer blending: the layers of the current shading node are
// evaluated at the best hit in list order, each through its material
// instance, and what they deliver is weighted by coverage (out of 256):
// the surface properties, the three surface colours and the bump vector.
// A negative coverage is a hole. Where the layers cover less than the whole
// surface, the default block and the hit object's colour fill the rest.
//
// The weighted sums are kept in 64 bits and saturate, so that large
// coverages or property values cannot wrap; the result is brought back into
// the 32-bit fields of the accumulator with saturation.
#include "ren/trace/layer_blend.h"
#include "core/saturate.h"

#include "ren/trace/mapping_record.h"

#include "model/material_instance.h"
#include "model/message_id.h"
#include "platform/vorn/vorn.h"
#include "ren/render_context.h"
#include "ren/render_node.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

int64_t MulSat(int64_t a, int64_t b)
{
    int64_t r;
    if (__builtin_mul_overflow(a, b, &r))
        return (a < 0) != (b < 0) ? kMin : kMax;
    return r;
}

int64_t AddSat(int64_t a, int64_t b)
{
    int64_t r;
    if (__builtin_add_overflow(a, b, &r))
        return a < 0 ? kMin : kMax;
    return r;
}

constexpr int kInts = 10;     // the eight shares, roughness, dither
constexpr int kDoubles = 5;

// The integer and double fields of a block, in one order.
void IntsOf(const SurfaceProperties &p, int64_t out[kInts])
{
    const int32_t v[kInts] = {p.bright,     p.notBright,   p.clear,    p.notClear,  p.brightClear,
                              p.brightSolid, p.litClear,   p.litSolid, p.roughness, p.dither};
    for (int i = 0; i < kInts; ++i)
        out[i] = v[i];
}

void DoublesOf(const SurfaceProperties &p, double out[kDoubles])
{
    out[0] = p.turbulence, out[1] = p.tbsaFactor, out[2] = p.specular, out[3] = p.specularBrightness,
    out[4] = p.refraction;
}

// The property accumulator of one blend.
struct WideProperties {
    int64_t ints[kInts];
    double doubles[kDoubles];
    uint16_t materialFlags;
    uint16_t evalFlags;

    void Set(int64_t weight, const SurfaceProperties &p)
    {
        int64_t v[kInts];
        double f[kDoubles];
        IntsOf(p, v);
        DoublesOf(p, f);
        for (int i = 0; i < kInts; ++i)
            ints[i] = MulSat(weight, v[i]);
        for (int i = 0; i < kDoubles; ++i)
            doubles[i] = static_cast<double>(weight) * f[i];
        materialFlags = p.materialFlags;
        evalFlags = 0;
    }
    void Add(int64_t weight, const SurfaceProperties &p, bool withEvalFlags)
    {
        int64_t v[kInts];
        double f[kDoubles];
        IntsOf(p, v);
        DoublesOf(p, f);
        for (int i = 0; i < kInts; ++i)
            ints[i] = AddSat(ints[i], MulSat(weight, v[i]));
        for (int i = 0; i < kDoubles; ++i)
            doubles[i] += static_cast<double>(weight) * f[i];
        materialFlags |= p.materialFlags;
        if (withEvalFlags)
            evalFlags |= p.evalFlags;
    }
    void Divide(int64_t weight)
    {
        for (int64_t &v : ints)
            v /= weight;
        for (double &v : doubles)
            v /= static_cast<double>(weight);
    }
    void Shift()
    {
        for (int64_t &v : ints)
            v >>= 8;
        for (double &v : doubles)
            v *= 0.00390625;
    }
    void Store(SurfaceProperties *p) const
    {
        p->bright = SaturateInt32(ints[0]), p->notBright = SaturateInt32(ints[1]), p->clear = SaturateInt32(ints[2]);
        p->notClear = SaturateInt32(ints[3]), p->brightClear = SaturateInt32(ints[4]), p->brightSolid = SaturateInt32(ints[5]);
        p->litClear = SaturateInt32(ints[6]), p->litSolid = SaturateInt32(ints[7]), p->roughness = SaturateInt32(ints[8]);
        p->dither = SaturateInt32(ints[9]);
        p->turbulence = doubles[0], p->tbsaFactor = doubles[1], p->specular = doubles[2];
        p->specularBrightness = doubles[3], p->refraction = doubles[4];
        p->materialFlags = materialFlags;
        p->evalFlags = evalFlags;
    }
};

// R, G, B of the diffuse, specular and transmission colours, weighted.
struct ColourSums {
    int64_t sum[3][3];

    void Set(int64_t weight, const SurfaceColours &c)
    {
        for (int e = 0; e < 3; ++e)
            for (int k = 0; k < 3; ++k)
                sum[e][k] = MulSat(weight, c.colour[e][k]);
    }
    void Add(int64_t weight, const SurfaceColours &c)
    {
        for (int e = 0; e < 3; ++e)
            for (int k = 0; k < 3; ++k)
                sum[e][k] = AddSat(sum[e][k], MulSat(weight, c.colour[e][k]));
    }
};

// The hit object's colour word holds its bytes R, G, B, A in memory order.
const uint8_t *ObjectColour(RenderContext *context) { return reinterpret_cast<uint8_t *>(&context->objectColour); }

void AllObjectColour(SurfaceColours *colours, const uint8_t *object)
{
    for (auto &entry : colours->colour)
        std::memcpy(entry, object, sizeof entry);
}

// bx U + by V of the layer just evaluated.
V3 LayerBump(const RenderContext *context)
{
    const double bx = context->varBx ? *context->varBx : 0.0;
    const double by = context->varBy ? *context->varBy : 0.0;
    const V3 &U = context->bumpTangentU, &V = context->bumpTangentV;
    return V3{bx * U.x + by * V.x, bx * U.y + by * V.y, bx * U.z + by * V.z};
}

V3 Scaled(double s, const V3 &v) { return V3{s * v.x, s * v.y, s * v.z}; }
void AddTo(V3 &v, const V3 &w) { v.x += w.x, v.y += w.y, v.z += w.z; }

// Evaluates one layer at the best hit: its coverage (0 nothing here,
// negative a hole); the layer's instance goes to *instance (null for a cell
// without a mapping record or instance, which covers nothing).
int64_t EvaluateLayer(RenderContext *context, RenderRecord *hit, LayerCell *cell, SurfaceColours *colours,
                      MaterialInstance **instance)
{
    auto *head = static_cast<MappingRecord *>(cell->mapping);
    *instance = head ? head->instance : nullptr;
    if (!*instance)
        return 0;
    // The mapping coordinates of the hit: shader variables x, y, z, r, sz,
    // t, bx, by and the bump tangents.
    if (head->kind != 0)
        MapHit(context, hit, head);
    MaterialInstance *layer = *instance;
    layer->colours = colours;
    layer->objectColour = reinterpret_cast<uint8_t *>(&context->objectColour);
    context->activeMapping = head;
    return VnSendMsg(layer, MSG_EVAL_INSTANCE, reinterpret_cast<intptr_t>(layer));
}

bool IsLast(const MaterialInstance *layer) { return (layer->props.materialFlags & MATF_LAST_LAYER) != 0; }

}  // namespace

SurfaceProperties *BlendMaterialLayers(RenderContext *context, RenderRecord *hit, SurfaceProperties *accumulator,
                                       SurfaceColours *colours)
{
    context->bumpVector = V3{0.0, 0.0, 0.0};
    const uint8_t *object = ObjectColour(context);

    // The first layer that covers anything (or is a hole) here.
    LayerCell *cell = context->shadingNode ? context->shadingNode->layers : nullptr;
    MaterialInstance *first = nullptr;
    int64_t d = 0;
    for (; cell; cell = cell->next) {
        d = EvaluateLayer(context, hit, cell, colours, &first);
        if (d != 0)
            break;
        if (first && IsLast(first)) {
            cell = nullptr;
            break;
        }
    }
    if (!cell) {
        AllObjectColour(colours, object);
        return &context->defaultSurface;
    }
    if (d < 0)
        return nullptr;

    const bool firstIsLast = IsLast(first);
    if ((!cell->next || firstIsLast) && d >= 256) {
        SurfaceProperties *result = &first->props;
        if (first->props.evalFlags & EVAL_COPY_PROPS) {
            *accumulator = first->props;
            result = accumulator;
        }
        if (result->evalFlags & EVAL_BUMP)
            context->bumpVector = LayerBump(context);
        return result;
    }

    WideProperties props;
    props.Set(d, first->props);
    ColourSums sums{};
    int64_t c = 0;
    if (first->props.evalFlags & EVAL_COLOURS) {
        sums.Set(d, *colours);
        c = d;
    }
    V3 bump{0.0, 0.0, 0.0};
    int64_t b = 0;
    if (first->props.evalFlags & EVAL_BUMP) {
        bump = Scaled(static_cast<double>(d), LayerBump(context));
        b = d;
    }

    for (cell = firstIsLast ? nullptr : cell->next; cell; cell = cell->next) {
        MaterialInstance *layer = nullptr;
        const int64_t t = EvaluateLayer(context, hit, cell, colours, &layer);
        if (t < 0)
            return nullptr;
        if (t == 0) {
            if (layer && IsLast(layer))
                break;
            continue;
        }
        const uint16_t flags = layer->props.evalFlags;
        if (IsLast(layer)) {
            if (t >= 256) {
                if (flags & EVAL_BUMP)
                    context->bumpVector = LayerBump(context);
                return &layer->props;
            }
            // The last layer starts the property blend afresh; earlier
            // colours and bumps stay unless it delivers its own.
            d = t;
            props.Set(t, layer->props);
            if (flags & EVAL_COLOURS) {
                sums.Set(t, *colours);
                c = t;
            }
            if (flags & EVAL_BUMP) {
                bump = Scaled(static_cast<double>(t), LayerBump(context));
                b = t;
            }
            break;
        }
        props.Add(t, layer->props, false);
        if (flags & EVAL_COLOURS) {
            sums.Add(t, *colours);
            c = AddSat(c, t);
        }
        if (flags & EVAL_BUMP) {
            AddTo(bump, Scaled(static_cast<double>(t), LayerBump(context)));
            b = AddSat(b, t);
        }
        d = AddSat(d, t);
    }

    // Properties: the layers' mean where they cover more than the surface,
    // filled up with the default block where they cover less.
    if (d > 256) {
        props.Divide(d);
    } else {
        if (d < 256)
            props.Add(256 - d, context->defaultSurface, true);
        props.Shift();
    }

    // Colours likewise, filled up with the hit object's colour.
    if (c == 0) {
        AllObjectColour(colours, object);
    } else {
        for (int e = 0; e < 3; ++e)
            for (int k = 0; k < 3; ++k) {
                int64_t v = sums.sum[e][k];
                if (c > 256) {
                    v /= c;
                } else {
                    if (c < 256)
                        v = AddSat(v, (256 - c) * object[k]);
                    v >>= 8;
                }
                colours->colour[e][k] = static_cast<uint8_t>(v & 0xFF);
            }
    }

    if (b > 0) {
        props.evalFlags |= EVAL_BUMP;
        bump = Scaled(b > 256 ? 1.0 / static_cast<double>(b) : 0.00390625, bump);
    }
    context->bumpVector = bump;
    props.Store(accumulator);
    return accumulator;
}
