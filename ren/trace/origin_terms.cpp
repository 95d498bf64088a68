// Per-kind surface terms for rays from an arbitrary origin (see
// origin_terms.h). The record layouts keep the set-up's coefficient order:
//   elliptic cylinder: wU = minorSq (weight of the major coordinate),
//     wV = majorSq, wU wV = productSq;
//   elliptic cone: kU = s[0], E1 = s[1], E2 = s[2], kW = s[3], kV = s[4];
//   hyperboloids and spheroids: k = s[0], s = s[1], R^2 = s[2];
//   general kinds: aW = s[2], aU = s[3], aV = s[4] (subtracted for the
//     general hyperboloid), Kc = constant.
// The axis classes of the circular kinds store their axis as the positive
// coordinate axis, so the general dot products give their values too.
#include "ren/trace/origin_terms.h"

#include "core/vector_ops.h"
#include "ren/render_context.h"
#include "ren/render_record.h"

namespace {

bool InRange(int kind, int first, int last) { return kind >= first && kind <= last; }

}  // namespace

bool IsFlatKind(int kind) { return InRange(kind, 110, 116) || InRange(kind, 210, 216); }

RootRule QuadricRootRule(int kind)
{
    if (InRange(kind, 130, 136) || kind == RK_ELLIPTIC_CYLINDER || InRange(kind, 190, 196) || kind == RK_ELLIPSOID)
        return RootRule::Positive;
    if (InRange(kind, 150, 156) || kind == RK_ELLIPTIC_CONE || InRange(kind, 170, 176) ||
        kind == RK_GENERAL_HYPERBOLOID)
        return RootRule::Signed;
    return RootRule::NotQuadric;
}

bool RecordInOtherSubSample(const RenderContext *context, const RenderRecord *record)
{
    return record->blurCopy != 0 && record->blurCopy - 1 != context->subSample;
}

int OriginTerms(const RenderRecord *record, const V3 &v, double *t)
{
    const int kind = record->kind;
    const double vv = Dot(v, v);
    if (kind == RK_SPHERE) {
        // r^2 from the radius itself, whether or not the bound has been
        // squared yet.
        const double inverse = static_cast<const SphereRecord *>(record)->inverseRadius;
        t[0] = vv - 1.0 / (inverse * inverse);
        return 1;
    }
    if (IsFlatKind(kind)) {
        t[0] = Dot(static_cast<const PlaneRecord *>(record)->normal, v);
        return 1;
    }
    if (InRange(kind, 130, 136)) {
        const auto *r = static_cast<const CylinderRecord *>(record);
        const double vA = Dot(v, r->axis);
        t[0] = vv - vA * vA - r->radiusSq;
        t[1] = vA;
        return 2;
    }
    if (kind == RK_ELLIPTIC_CYLINDER) {
        const auto *r = static_cast<const EllipticCylinderRecord *>(record);
        const double vU = Dot(v, r->major), vV = Dot(v, r->minor);
        t[0] = r->minorSq * vU;
        t[1] = r->majorSq * vV;
        t[2] = t[0] * vU + t[1] * vV - r->productSq;
        return 3;
    }
    if (InRange(kind, 150, 156)) {
        const auto *r = static_cast<const ConeRecord *>(record);
        const double vA = Dot(v, r->axis);
        t[0] = r->k * vA;
        t[1] = vv - t[0] * vA;
        return 2;
    }
    if (kind == RK_ELLIPTIC_CONE) {
        const auto *r = static_cast<const EllipticConeRecord *>(record);
        const double vU = Dot(v, r->axis), vV = Dot(v, r->major), vW = Dot(v, r->minor);
        t[0] = r->s[0] * vU;
        t[1] = r->s[4] * vV;
        t[2] = r->s[3] * vW;
        t[3] = t[0] * vU - t[1] * vV - t[2] * vW;
        return 4;
    }
    if (InRange(kind, 170, 176) || InRange(kind, 190, 196)) {
        const auto *r = static_cast<const AxialQuadricRecord *>(record);
        const double k = r->s[0], s = r->s[1], R2 = r->s[2];
        const double vA = Dot(v, r->axis);
        t[0] = k * vA;
        // hyperboloid k vA^2 - s |v|^2 + s R^2; spheroid s |v|^2 + k vA^2 - s R^2
        t[1] = kind < RK_SPHEROID ? t[0] * vA + s * (R2 - vv) : t[0] * vA + s * (vv - R2);
        return 2;
    }
    if (kind == RK_GENERAL_HYPERBOLOID || kind == RK_ELLIPSOID) {
        const auto *r = static_cast<const TriaxialRecord *>(record);
        const double vU = Dot(v, r->axes[0]), vV = Dot(v, r->axes[1]), vW = Dot(v, r->axes[2]);
        const double aV = kind == RK_GENERAL_HYPERBOLOID ? -r->s[4] : r->s[4];
        t[0] = r->s[3] * vU;
        t[1] = aV * vV;
        t[2] = r->s[2] * vW;
        t[3] = t[0] * vU + t[1] * vV + t[2] * vW - r->constant;
        return 4;
    }
    return 0;
}

int OriginTermCount(int kind)
{
    if (kind == RK_SPHERE || IsFlatKind(kind))
        return 1;
    if (InRange(kind, 130, 136) || InRange(kind, 150, 156) || InRange(kind, 170, 176) || InRange(kind, 190, 196))
        return 2;
    if (kind == RK_ELLIPTIC_CYLINDER)
        return 3;
    if (kind == RK_ELLIPTIC_CONE || kind == RK_GENERAL_HYPERBOLOID || kind == RK_ELLIPSOID)
        return 4;
    return 0;
}

double QuadricLeading(const RenderRecord *record, const V3 &D, double proj[3])
{
    const int kind = record->kind;
    if (InRange(kind, 130, 136)) {
        const double a = proj[0] = Dot(D, static_cast<const CylinderRecord *>(record)->axis);
        return 1.0 - a * a;
    }
    if (kind == RK_ELLIPTIC_CYLINDER) {
        const auto *r = static_cast<const EllipticCylinderRecord *>(record);
        const double a = proj[0] = Dot(D, r->major), b = proj[1] = Dot(D, r->minor);
        proj[2] = 0.0;
        return r->minorSq * a * a + r->majorSq * b * b;
    }
    if (InRange(kind, 150, 156)) {
        const auto *r = static_cast<const ConeRecord *>(record);
        const double a = proj[0] = Dot(D, r->axis);
        return 1.0 - r->k * a * a;
    }
    if (kind == RK_ELLIPTIC_CONE) {
        const auto *r = static_cast<const EllipticConeRecord *>(record);
        const double a = proj[0] = Dot(D, r->axis), b = proj[1] = Dot(D, r->major);
        proj[2] = Dot(D, r->minor);
        // kU a^2 - kV b^2 - kW c^2 for a unit direction: E1 a^2 + E2 b^2 - kW.
        return r->s[1] * a * a + r->s[2] * b * b - r->s[3];
    }
    if (InRange(kind, 170, 176) || InRange(kind, 190, 196)) {
        const auto *r = static_cast<const AxialQuadricRecord *>(record);
        const double a = proj[0] = Dot(D, r->axis);
        const double ka2 = r->s[0] * a * a;
        return kind < RK_SPHEROID ? ka2 - r->s[1] : r->s[1] + ka2;
    }
    if (kind == RK_GENERAL_HYPERBOLOID || kind == RK_ELLIPSOID) {
        const auto *r = static_cast<const TriaxialRecord *>(record);
        const double a = proj[0] = Dot(D, r->axes[0]), b = proj[1] = Dot(D, r->axes[1]),
                     c = proj[2] = Dot(D, r->axes[2]);
        const double aV = kind == RK_GENERAL_HYPERBOLOID ? -r->s[4] : r->s[4];
        return r->s[3] * a * a + aV * b * b + r->s[2] * c * c;
    }
    return 0.0;
}

double QuadricMiddle(const RenderRecord *record, double vD, const double proj[3], const double *t)
{
    const int kind = record->kind;
    if (InRange(kind, 130, 136))
        return vD - proj[0] * t[1];
    if (kind == RK_ELLIPTIC_CYLINDER)
        return proj[0] * t[0] + proj[1] * t[1];
    if (InRange(kind, 150, 156))
        return vD - proj[0] * t[0];
    if (kind == RK_ELLIPTIC_CONE)
        return proj[0] * t[0] - proj[1] * t[1] - proj[2] * t[2];
    if (InRange(kind, 170, 176))
        return proj[0] * t[0] - static_cast<const AxialQuadricRecord *>(record)->s[1] * vD;
    if (InRange(kind, 190, 196))
        return proj[0] * t[0] + static_cast<const AxialQuadricRecord *>(record)->s[1] * vD;
    if (kind == RK_GENERAL_HYPERBOLOID || kind == RK_ELLIPSOID)
        return proj[0] * t[0] + proj[1] * t[1] + proj[2] * t[2];
    return 0.0;
}

double QuadricConstant(const RenderRecord *record, const double *t)
{
    const int kind = record->kind;
    if (InRange(kind, 130, 136))
        return t[0];
    if (kind == RK_ELLIPTIC_CYLINDER)
        return t[2];
    if (kind == RK_ELLIPTIC_CONE || kind == RK_GENERAL_HYPERBOLOID || kind == RK_ELLIPSOID)
        return t[3];
    return t[1];  // cones, hyperboloids, spheroids
}
