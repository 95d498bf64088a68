// The field modifiers of methods 30 to 44: a displacement along m or
// across n whose amount follows a cosine, parabola, square or ramp of the
// point's planar distance t (along n) or axial distance u (from the axis
// through c along m), and the three bends that lay one side of the object
// around a circle of radius b up to the length a and continue it straight
// along the tangent beyond.
#include "model/mod_vec.h"

#include "core/error.h"
#include "core/vector_ops.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char *kModule = "res\\modvect";

// Curvatures below this leave a bend undone.
constexpr double kMinCurvature = 0.0001;

bool Finite(const V3 &v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

V3 Scaled(double s, const V3 &v)
{
    V3 out;
    return *VecScale(&out, s, &v);
}

V3 Sum(const V3 &a, const V3 &b)
{
    V3 out;
    return *VecAdd(&out, &a, &b);
}

// The amount of the cosine, parabola, square and ramp kinds at distance x;
// false where the kind leaves the point alone. The square of a planar
// distance acts on the side t > 0 only.
bool ProfileAmount(int shape, bool planar, double x, double s, double *amount)
{
    switch (shape) {
    case 0:
        if (std::fabs(x) >= kHalfTurn)
            return false;
        *amount = (std::cos(x) + 1.0) * s / 2.0;
        return true;
    case 1:
        *amount = (1.0 - x * x) * s;
        return true;
    case 2:
        if (planar && x <= 0.0)
            return false;
        *amount = x * x * s;
        return true;
    default:
        *amount = x * s;
        return true;
    }
}

// The new point of kinds 30 to 41; false where it stays.
bool Displaced(V3 *out, const V3 &p, const V3 &d, int kind, const ModRecord *r)
{
    const V3 &n = r->geo.vec1, &m = r->geo.vec2;
    const double a = r->geo.vec3.x, b = r->geo.vec3.y, s = r->geo.vec3.z;
    const bool scaled = (r->flags & MODF_FIELD_SCALED) != 0;
    const int shape = (kind - MOD_FIELD_FIRST) % 4;
    // The axial kinds measure from the axis through c along m, the others
    // along n.
    const bool planar = kind < 34 || kind > 37;
    double x;
    if (!planar) {
        V3 across;
        VecRejectDir(&across, &d, &m);
        x = VecLength(&across) / a;
    } else {
        x = VecDot(&d, &n);
    }
    double amount;
    if (!ProfileAmount(shape, planar, x, s, &amount))
        return false;
    if (kind <= 37) {
        if (scaled)
            amount *= VecDot(&d, &m) / b;
        *out = Sum(p, Scaled(amount, m));
        return true;
    }
    V3 radial;
    VecRejectDir(&radial, &d, &n);
    if (scaled)
        amount /= b;
    else
        VecNormalizeKeepZero(&radial);
    *out = Sum(p, Scaled(amount, radial));
    return true;
}

// Kind 42: the side t > 0 bent toward m.
bool BendSide(V3 *out, const V3 &d, const ModRecord *r)
{
    const V3 &c = r->centre, &n = r->geo.vec1, &m = r->geo.vec2;
    const double a = r->geo.vec3.x, b = r->geo.vec3.y, s = r->geo.vec3.z;
    const double t = VecDot(&d, &n);
    if (s < kMinCurvature || t <= 0.0)
        return false;
    const double h = VecDot(&d, &m);
    const V3 rest = Sum(d, Scaled(-t, n));
    const V3 w = Sum(rest, Scaled(-h, m));
    const double angle = s * std::min(t, a);
    const double sa = std::sin(angle), ca = std::cos(angle);
    V3 p = Sum(Sum(c, w), Scaled(b, m));
    p = Sum(p, Scaled(b - h, Sum(Scaled(sa, n), Scaled(-ca, m))));
    if (t > a)
        p = Sum(p, Scaled(t - a, Sum(Scaled(ca, n), Scaled(sa, m))));
    *out = p;
    return true;
}

// Kind 43: bent about the axis along m by the distance from that axis.
bool BendAxis(V3 *out, const V3 &d, const ModRecord *r)
{
    const V3 &c = r->centre, &m = r->geo.vec2;
    const double a = r->geo.vec3.x, b = r->geo.vec3.y, s = r->geo.vec3.z;
    if (s < kMinCurvature)
        return false;
    const double h = VecDot(&d, &m);
    V3 e;
    VecRejectDir(&e, &d, &m);
    const double rho = VecNormalize(&e);
    const double angle = s * std::min(rho, a);
    const double sa = std::sin(angle), ca = std::cos(angle);
    V3 p = Sum(c, Scaled(b, m));
    p = Sum(p, Scaled(b - h, Sum(Scaled(sa, e), Scaled(-ca, m))));
    if (rho > a)
        p = Sum(p, Scaled(rho - a, Sum(Scaled(ca, e), Scaled(sa, m))));
    *out = p;
    return true;
}

// Kind 44: the side t > 0 bent outward, away from the axis along n.
bool BendOut(V3 *out, const V3 &d, const ModRecord *r)
{
    const V3 &c = r->centre, &n = r->geo.vec1;
    const double a = r->geo.vec3.x, b = r->geo.vec3.y, s = r->geo.vec3.z;
    const double t = VecDot(&d, &n);
    if (s < kMinCurvature || t <= 0.0)
        return false;
    V3 e;
    VecRejectDir(&e, &d, &n);
    const double rho = VecNormalize(&e);
    const double angle = s * std::min(t, a);
    const double sa = std::sin(angle), ca = std::cos(angle);
    V3 p = Sum(c, Scaled(b, e));
    p = Sum(p, Scaled(b - rho, Sum(Scaled(sa, n), Scaled(-ca, e))));
    if (t > a)
        p = Sum(p, Scaled(t - a, Sum(Scaled(ca, n), Scaled(sa, e))));
    *out = p;
    return true;
}

}  // namespace

V3 *ModVecField(V3 *p, const ModRecord *r)
{
    const int kind = r->method;
    if (kind < MOD_FIELD_FIRST || kind > MOD_FIELD_LAST) {
        SetErrorPos(kModule, __LINE__);
        ShowError(2084);
        return p;
    }
    V3 d;
    VecSub(&d, &r->centre, p);  // p - c
    V3 moved;
    bool changed;
    if (kind == MOD_BEND)
        changed = BendSide(&moved, d, r);
    else if (kind == MOD_BEND_AXIS)
        changed = BendAxis(&moved, d, r);
    else if (kind == MOD_BEND_OUT)
        changed = BendOut(&moved, d, r);
    else
        changed = Displaced(&moved, *p, d, kind, r);
    // A zero length a or scale b would send the point to infinity or make
    // it undefined; such a point stays where it was.
    if (changed && (Finite(moved) || !Finite(*p)))
        *p = moved;
    return p;
}
