// Surface normals at the best hit. SetHitNormal computes the geometric
// normal by the record's render kind and the hit's cosine and side;
// SetShadingNormal derives the normal that lighting uses, perturbed by the
// blended bump vector when the material carries one.
//
// The normals of spheres, cylinders and cones are unit length because the
// hit lies on the surface, so they are not normalised again. No normal is
// turned outward or toward the eye: the side says from where the ray met it.
// The axis-class kinds (last digit 1 to 6) of cylinders and cones share the
// general formula, which gives the same values for their axis-aligned axes.
#include "ren/trace/surface_normals.h"

#include "core/vector_ops.h"
#include "model/description.h"
#include "ren/render_context.h"
#include "ren/render_record.h"

#include <cmath>
#include <cstdint>

namespace {

inline V3 Sub(const V3 &a, const V3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 Scale(double s, const V3 &v) { return {s * v.x, s * v.y, s * v.z}; }
inline V3 Add(const V3 &a, const V3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }

// Normalised unless it is the zero vector, which stays as it is.
V3 UnitOrZero(const V3 &v)
{
    const double length = std::sqrt(Dot(v, v));
    return length != 0.0 ? Scale(1.0 / length, v) : v;
}

int SideOf(double cosine) { return cosine > 0.0 ? 1 : (cosine < 0.0 ? -1 : 0); }

// 0 general, 1 to 3 along x, y, z, 4 to 6 in the xy, xz, yz plane.
int AxisClass(int kind) { return kind % 10; }

V3 CylinderNormal(const CylinderRecord *r, const V3 &p)
{
    return Scale(r->inverseRadius, Sub(p, Scale(Dot(p, r->axis), r->axis)));
}

V3 EllipticCylinderNormal(const EllipticCylinderRecord *r, const V3 &p)
{
    const double d = Dot(p, r->major);
    if (d == 0.0)
        return UnitOrZero(p);
    const double q = Dot(p, r->scaledMinor) / d;
    const double s = (d > 0.0 ? 1.0 : -1.0) / std::sqrt(1.0 + q * q);
    return Scale(s, Add(r->major, Scale(q, r->minor)));
}

V3 ConeNormal(const ConeRecord *r, const V3 &p)
{
    const double b = Dot(p, r->scaledAxis);
    if (b == 0.0)
        return r->axis;  // the apex
    return Scale(1.0 / (b * r->tangent), Sub(Scale(b, r->scaledAxis), p));
}

// Hyperboloids and spheroids about an axis: p + (p . A) E; along a
// coordinate axis the axis's own component of E holds 1 plus that factor
// and multiplies the component instead.
V3 AxialQuadricNormal(const AxialQuadricRecord *r, const V3 &p)
{
    V3 n = p;
    switch (AxisClass(r->kind)) {
    case 1:
        n.x = p.x * r->axisTerm.x;
        break;
    case 2:
        n.y = p.y * r->axisTerm.y;
        break;
    case 3:
        n.z = p.z * r->axisTerm.z;
        break;
    default:
        n = Add(p, Scale(Dot(p, r->axis), r->axisTerm));
        break;
    }
    return UnitOrZero(n);
}

// The gradient over its third-axis coefficient: u g1 + v g2 + w W.
V3 FrameQuadricNormal(const V3 &U, const V3 &V, const V3 &W, const V3 &g1, const V3 &g2, const V3 &p)
{
    const double u = Dot(p, U), v = Dot(p, V), w = Dot(p, W);
    V3 n = Add(Scale(u, g1), Scale(v, g2));
    if (w != 0.0)
        n = Add(n, Scale(w, W));
    return UnitOrZero(n);
}

// Corner normals blended by the weights the triangle's inside test left
// in its result slots when it accepted this hit point.
V3 SmoothTriangleNormal(const SmoothTriangleRecord *r, const V3 &previous)
{
    if (!r->testData || !r->normals[0] || !r->normals[1] || !r->normals[2])
        return previous;
    const double *slot = r->testData + 9;
    const V3 n = Add(Add(Scale(slot[2], *r->normals[0]), Scale(slot[1], *r->normals[1])),
                     Scale(slot[0], *r->normals[2]));
    return UnitOrZero(n);
}

// Whether the hit's triangle index lies in the batch (its count byte).
bool InBatch(const RenderRecord *record, int triangle)
{
    const auto *r = static_cast<const TriangleBatchRecord *>(record);
    return r->normals && r->triangles && triangle >= 0 && triangle < r->sideFlag;
}

V3 BatchVertexNormal(const TriangleBatchRecord *r, const HitRecord *hit)
{
    const Triangle &t = static_cast<const Triangle *>(r->triangles)[hit->triangle];
    const double s = hit->s, u = hit->t;
    const V3 n = Add(Add(Scale(1.0 - s - u, r->normals[t.v[0]]), Scale(s, r->normals[t.v[1]])),
                     Scale(u, r->normals[t.v[2]]));
    return UnitOrZero(n);
}

// Patches: the u and v tangents blended bilinearly from the corner tangents
// of the sub-patch hit, at the hit's position in it; the normal is their
// cross product.
V3 PatchNormal(HitRecord *hit)
{
    const double u = hit->s / 3.0, v = hit->t / 3.0;
    const double w[4] = {(1.0 - u) * (1.0 - v), u * (1.0 - v), (1.0 - u) * v, u * v};
    const V3 *T = hit->cornerTangents;
    V3 tu{}, tv{};
    for (int k = 0; k < 4; ++k) {
        tu = Add(tu, Scale(w[k], T[k]));
        tv = Add(tv, Scale(w[k], T[4 + k]));
    }
    hit->tangentU = tu;
    hit->tangentV = tv;
    return UnitOrZero({tu.y * tv.z - tu.z * tv.y, tu.z * tv.x - tu.x * tv.z, tu.x * tv.y - tu.y * tv.x});
}

}  // namespace

void SetHitNormal(RenderContext *context, RenderRecord *record)
{
    HitRecord *hit = context->bestHit;
    const V3 p = Sub(hit->point, record->centre);
    V3 &N = context->normal;
    const int kind = record->kind;
    if (kind >= RK_PLANE && kind <= RK_PLANE + 6) {
        N = static_cast<const PlaneRecord *>(record)->normal;
        if (context->settings.flags & RS_PARALLEL)
            hit->cosine = Dot(N, context->ray.direction);
        hit->side = SideOf(hit->cosine);
        return;
    }
    if (kind == RK_SPHERE)
        N = Scale(static_cast<const SphereRecord *>(record)->inverseRadius, p);
    else if (kind >= RK_CYLINDER && kind <= RK_CYLINDER + 6)
        N = CylinderNormal(static_cast<const CylinderRecord *>(record), p);
    else if (kind == RK_ELLIPTIC_CYLINDER)
        N = EllipticCylinderNormal(static_cast<const EllipticCylinderRecord *>(record), p);
    else if (kind >= RK_CONE && kind <= RK_CONE + 6)
        N = ConeNormal(static_cast<const ConeRecord *>(record), p);
    else if (kind == RK_ELLIPTIC_CONE) {
        const auto *r = static_cast<const EllipticConeRecord *>(record);
        N = FrameQuadricNormal(r->axis, r->major, r->minor, r->g1, r->g2, p);
    } else if (kind == RK_GENERAL_HYPERBOLOID || kind == RK_ELLIPSOID) {
        const auto *r = static_cast<const TriaxialRecord *>(record);
        N = FrameQuadricNormal(r->axes[0], r->axes[1], r->axes[2], r->g1, r->g2, p);
    } else if ((kind >= RK_HYPERBOLOID && kind <= RK_HYPERBOLOID + 6) ||
               (kind >= RK_SPHEROID && kind <= RK_SPHEROID + 6))
        N = AxialQuadricNormal(static_cast<const AxialQuadricRecord *>(record), p);
    else if (kind >= RK_SMOOTH_TRIANGLE && kind <= RK_SMOOTH_TRIANGLE + 6)
        N = SmoothTriangleNormal(static_cast<const SmoothTriangleRecord *>(record), N);
    else if ((kind == RK_TRIANGLE_BATCH || kind == RK_SMOOTH_TRIANGLE_BATCH) && InBatch(record, hit->triangle))
        N = kind == RK_TRIANGLE_BATCH ? static_cast<const TriangleBatchRecord *>(record)->normals[hit->triangle]
                                      : BatchVertexNormal(static_cast<const TriangleBatchRecord *>(record), hit);
    else if (kind == RK_PATCH)
        N = PatchNormal(hit);
    // Any other kind keeps the normal as it was.
    hit->cosine = Dot(N, context->ray.direction);
    hit->side = SideOf(hit->cosine);
}

void SetShadingNormal(RenderContext *context, int bump)
{
    const HitRecord *hit = context->bestHit;
    if (!bump) {
        context->shadingNormal = context->normal;
        context->shadingCosine = hit->cosine;
        context->shadingSide = static_cast<int8_t>(hit->side);
        return;
    }
    V3 n = Sub(context->normal, context->bumpVector);
    const double length = std::sqrt(Dot(n, n));
    context->perturbedLength = length;
    if (length != 0.0)
        n = Scale(1.0 / length, n);
    context->shadingNormal = n;
    context->shadingCosine = Dot(n, context->ray.direction);
    context->shadingSide = static_cast<int8_t>(SideOf(context->shadingCosine));
}
