// The nearest point of a reference object: the parameter at which an
// ellipse, line or mesh comes closest to a target point, found by sampling
// with the bare point rules (no formula), the stored point of offsets and
// coordinate systems, links through their target, and class message 122
// for every other type.
#include "anim/gp_eval.h"

#include "anim/gp_error.h"
#include "core/vector_ops.h"
#include "model/description.h"
#include "model/message_id.h"
#include "model/mod_parts.h"
#include "model/object_tree.h"

#include <algorithm>

namespace {

// Answers closest-point queries by evaluating an object at many parameters and keeping the best. A
// query steps down through level nodes to their first child and then branches on the type it
// finds. A link re-enters the same pair of functions with a higher depth, which is why this
// declaration has to precede them. For repeated queries on one curve, a second entry point stores
// the samples once and afterwards only measures distances, going back to the direct route when
// nothing could be stored.
int SnapTo(V3 *point, V3 *parameter, ObjectNode *object, const V3 *target, int depth);

// Keeps the sample when it is strictly nearer than the best so far.
struct Nearest {
    const V3 *target;
    // On a tie the earlier sample stays. If no sample is closer than this starting value, the
    // caller's point and parameter are left untouched.
    double best = 99999999.0;
    void Offer(const V3 &sample, const V3 &at, V3 *point, V3 *parameter)
    {
        double d = PointDistance(&sample, target);
        if (d < best) {
            best = d;
            *point = sample;
            *parameter = at;
        }
    }
};

// 100 samples from 0 in steps of 0.01, the end itself not sampled:
// take(sample, parameter) for each.
template <typename Eval, typename Take>
void EachSample(Eval eval, Take take)
{
    // Rounding in the repeated addition sets the count: a hundred additions of 0.01 come to
    // slightly more than 1.0, so the last sample is at about 0.99 despite the <=. Computing t as i
    // * 0.01 would add a sample at 1.0.
    for (double t = 0.0; t <= 1.0; t += 0.01) {
        V3 at{t, 0.0, 0.0}, sample;
        eval(&sample, &at);
        take(sample, at);
    }
}

template <typename Eval>
void SampleCurve(V3 *point, V3 *parameter, const V3 *target, Eval eval)
{
    Nearest nearest{target};
    EachSample(eval, [&](const V3 &sample, const V3 &at) { nearest.Offer(sample, at, point, parameter); });
}

// The curve the object stands for, as SnapTo finds it; null when it is
// none (or cannot be reached).
ObjectNode *SampledCurve(ObjectNode *object)
{
    // Only links count towards the depth, with the same limit as in SnapByType, so a ring of links
    // ends in null. An empty level or an unresolved link makes object null and ends the loop.
    for (int depth = 0; object;) {
        if (object->type == TypeId(ObjectType::IntersectionLevel) ||
            object->type == TypeId(ObjectType::UnionLevel)) {
            object = object->child;
        } else if (object->type == TypeId(ObjectType::Link)) {
            if (depth >= kGpReferenceDepth)
                return nullptr;
            object = ObjFindRef(object);
            ++depth;
        } else {
            const void *dsc = mod_parts::Dsc(object);
            if (TypeOf(object) == ObjectType::Ellipse && dsc)
                return object;
            if (TypeOf(object) == ObjectType::Line && GpLineUsable(static_cast<const LineDsc *>(dsc)))
                return object;
            return nullptr;
        }
    }
    return nullptr;
}

void TakeSamples(GpCurveSamples *samples, ObjectNode *object)
{
    ObjectNode *curve = SampledCurve(object);
    if (!curve)
        return;
    // Both lists grow together, so one index gives a point and its own parameter.
    auto keep = [samples](const V3 &sample, const V3 &at) {
        samples->points.push_back(sample);
        samples->parameters.push_back(at);
    };
    const void *dsc = mod_parts::Dsc(curve);
    // SampledCurve returns only ellipses and lines, so the else branch is a line.
    if (TypeOf(curve) == ObjectType::Ellipse) {
        auto *e = static_cast<const EllipseDsc *>(dsc);
        EachSample([e](V3 *out, const V3 *at) { GpEvalEllipse(out, e, at); }, keep);
    } else {
        auto *l = static_cast<const LineDsc *>(dsc);
        EachSample([l](V3 *out, const V3 *at) { GpEvalLine(out, l, at); }, keep);
    }
}

int GpSnapMesh(V3 *point, V3 *parameter, const MeshDsc *m, const V3 *target)
{
    V3 sample;
    // A trial evaluation turns away an unusable mesh before any output is written.
    if (!GpEvalMesh(&sample, m, &ZeroV3))
        return 0;
    Nearest nearest{target};
    auto offer = [&](double u, double v) {
        V3 at{u, v, 0.0};
        GpEvalMesh(&sample, m, &at);
        nearest.Offer(sample, at, point, parameter);
    };
    // Coarse pass: nu = 4 gives du = 0.25 and u = 0, 0.25, 0.5, 0.75, 1.
    double du = 1.0 / m->nu, dv = 1.0 / m->nv;
    for (double u = 0.0; u <= 1.0; u += du)
        for (double v = 0.0; v <= 1.0; v += dv)
            offer(u, v);
    // Copied because the fine pass overwrites *parameter; the window must also be computed before
    // du and dv shrink. With du = 0.25 and a best u of 0.5 it spans 0.3 to 0.7 in steps of 0.05.
    // The same nearest carries on, so the fine pass can only improve the result.
    const double bu = parameter->x, bv = parameter->y;
    const double umin = std::max(0.0, bu - 0.8 * du), umax = std::min(1.0, bu + 0.8 * du);
    const double vmin = std::max(0.0, bv - 0.8 * dv), vmax = std::min(1.0, bv + 0.8 * dv);
    du *= 0.2;
    dv *= 0.2;
    for (double u = umin; u <= umax; u += du)
        for (double v = vmin; v < vmax; v += dv)
            offer(u, v);
    return 1;
}

int SnapByType(V3 *point, V3 *parameter, ObjectNode *object, const V3 *target, int depth)
{
    void *dsc = mod_parts::Dsc(object);
    switch (TypeOf(object)) {
    case ObjectType::Offset:  // GpSnapOffset
        if (!dsc)
            return 0;
        *parameter = ZeroV3;
        *point = static_cast<PointDsc *>(dsc)->pos;
        return 1;
    case ObjectType::Coordsys:  // GpSnapCoordsys
        if (!dsc)
            return 0;
        *parameter = ZeroV3;
        *point = static_cast<CoordsysDsc *>(dsc)->origin;
        return 1;
    case ObjectType::Ellipse: {  // GpSnapEllipse
        if (!dsc)
            return 0;
        auto *e = static_cast<const EllipseDsc *>(dsc);
        SampleCurve(point, parameter, target, [e](V3 *out, const V3 *at) { GpEvalEllipse(out, e, at); });
        return 1;
    }
    case ObjectType::Line: {  // GpSnapLine
        auto *l = static_cast<const LineDsc *>(dsc);
        if (!GpLineUsable(l))
            return 0;
        SampleCurve(point, parameter, target, [l](V3 *out, const V3 *at) { GpEvalLine(out, l, at); });
        return 1;
    }
    case ObjectType::Mesh:
        return dsc && GpSnapMesh(point, parameter, static_cast<const MeshDsc *>(dsc), target);
    case ObjectType::Link: {  // GpSnapLink
        ObjectNode *linked = ObjFindRef(object);
        return linked && depth < kGpReferenceDepth && SnapTo(point, parameter, linked, target, depth + 1);
    }
    default: {
        // The caller's parameter is also an input here, so it must be set before the call.
        EvalRequest request{};
        request.parameter = *parameter;
        request.query = *target;
        if (!GpAskClass(object, MSG_NEAREST, &request))
            return 0;
        *parameter = request.parameter;
        return 1;
    }
    }
}

int SnapTo(V3 *point, V3 *parameter, ObjectNode *object, const V3 *target, int depth)
{
    if (!object)
        return 0;
    // Levels do not raise the depth; an empty one is reported as an error.
    while (object->type == TypeId(ObjectType::IntersectionLevel) || object->type == TypeId(ObjectType::UnionLevel)) {
        if (!object->child)
            return GpError(2156, nullptr, object, __FILE__, __LINE__);
        object = object->child;
    }
    if (!SnapByType(point, parameter, object, target, depth))
        return GpError(2156, nullptr, object, __FILE__, __LINE__);
    return 1;
}

}  // namespace

int GpSnapTo(V3 *point, V3 *parameter, ObjectNode *object, const V3 *target)
{
    return SnapTo(point, parameter, object, target, 0);
}

int GpSnapToSampled(GpCurveSamples *samples, V3 *point, V3 *parameter, ObjectNode *object, const V3 *target)
{
    if (!samples->taken) {
        // Set before sampling, so an object without a curve is not searched again. Stored samples
        // do not follow later changes to the object, and they belong to that object alone.
        samples->taken = true;
        TakeSamples(samples, object);
    }
    // Empty means no usable curve was found, so each call takes the direct route, including its
    // error reports.
    if (samples->points.empty())
        return GpSnapTo(point, parameter, object, target);
    Nearest nearest{target};
    for (size_t i = 0; i < samples->points.size(); ++i)
        nearest.Offer(samples->points[i], samples->parameters[i], point, parameter);
    return 1;
}
