// The collision response: contact along the line of centres or by a fan of
// probe rays, the method texts' decision, and the impulse exchange split
// between velocity and spin with rebound, friction and a separation push.
#include "anim/gp_collide.h"

#include "anim/gp_bridge.h"
#include "anim/gp_helpers.h"
#include "core/vector_ops.h"
#include "model/geom/geometry.h"
#include "model/object_node.h"
#include "ren/query_context.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kTagFmas = TagId("FMAS");
constexpr uint32_t kTagFreb = TagId("FREB");
constexpr uint32_t kTagFfri = TagId("FFRI");
constexpr uint32_t kTagIcsm = TagId("ICSM");
constexpr uint32_t kProbeSkipFlags = 0x800 | 0x80;

bool IsZero(const V3 &v) { return v.x == 0.0 && v.y == 0.0 && v.z == 0.0; }

// (v . n) n for a unit n.
V3 Along(const V3 &v, const V3 &n)
{
    V3 out;
    VecProject(&out, &n, &v);
    return out;
}

// v without its component along the unit a.
V3 Across(const V3 &v, const V3 &a)
{
    V3 out;
    VecReject(&out, &v, &a);
    return out;
}

double LengthAcross(const V3 &v, const V3 &a)
{
    V3 rest = Across(v, a);
    return VecLength(&rest);
}

void NormalizeAxes(Axes *axes)
{
    VecNormalizeKeepZero(&axes->x);
    VecNormalizeKeepZero(&axes->y);
    VecNormalizeKeepZero(&axes->z);
}

// Both ray contexts, freed on every way out of CollideObjects.
struct RayPair {
    CollidePartner *a, *b;
    ~RayPair()
    {
        if (a->rays)
            FreeRayContext(a->rays);
        if (b->rays)
            FreeRayContext(b->rays);
        a->rays = b->rays = nullptr;
    }
};

// The probe from one origin; no recursion into children.
int ProbeFrom(const V3 *origin, const V3 *d, CollidePartner *x, CollidePartner *y, double *pen)
{
    V3 py, ny, px, nx;
    if (!IntersectRayContext(y->rays, origin, d, &py, &ny))
        return 0;
    if (!IntersectRayContext(x->rays, &py, d, &px, &nx))
        return 0;
    *pen = PointDistance(&px, &py);
    V3 mid;
    VecMidpoint(&mid, &px, &py);
    x->contact = y->contact = mid;
    x->normal = nx;
    y->normal = ny;
    return CollideApproaching(x, y, d) ? 1 : 0;
}

int ProbeChildren(ObjectNode *node, const V3 *d, CollidePartner *x, CollidePartner *y, double *pen, int depth)
{
    if (depth > 64)
        return 0;
    for (ObjectNode *child = node->child; child; child = child->next) {
        if (child->flag & kProbeSkipFlags)
            continue;
        V3 centre;
        ObjGetCentre(&centre, child);
        if (ProbeFrom(&centre, d, x, y, pen) || ProbeChildren(child, d, x, y, pen, depth + 1))
            return 1;
    }
    return 0;
}

// The fan of probes; 1 with the contact in the records and pen set.
int ProbeFan(CollidePartner *pa, CollidePartner *pb, V3 *vrel, double *pen)
{
    const int n = std::min(GpTagInt(pa->object, kTagIcsm, 0), GpTagInt(pb->object, kTagIcsm, 0));
    V3 directions[26];
    const int count = CollideDirections(directions, vrel, n);
    for (int i = 0; i < count; ++i) {
        V3 d = directions[i];
        VecNormalizeKeepZero(&d);
        if (pb->size >= pa->size && CollideProbe(pa->object, pa->centre, &d, pa, pb, pen))
            return 1;
        VecNegate(&d);
        if (pb->size <= pa->size && CollideProbe(pb->object, pb->centre, &d, pb, pa, pen))
            return 1;
    }
    return 0;
}

// Where the line of centres meets the two surfaces: hA on A's surface and
// hB on B's, each facing the other object, with their normals, and how far
// the objects overlap along the line.
struct LineContact {
    V3 hA, nA, hB, nB;
    double pen;
    bool crossed;  // each centre lies inside the other object, or on its surface
};

// The surface of the object of `rays` from its own centre along dir, and
// how far it lies.
bool OwnSurface(RenderContext *rays, const V3 *centre, const V3 *dir, V3 *point, V3 *normal, double *extent)
{
    if (!IntersectRayContext(rays, centre, dir, point, normal))
        return false;
    *extent = PointDistance(point, centre);
    return true;
}

// The line of centres D (unit, from A's centre to B's, dist apart). Each
// centre looks along the line for the other's surface. When each centre
// lies inside the other object (or right on its surface) both rays meet far
// sides; then each object's own surface, seen from its own centre both ways
// along the line, says whether the two reach into each other, as touching
// or overlapping solids do, or one lies within the other along the line, as
// an object inside a hollow one, whose wall the probes handle. One centre
// alone inside the other object is just that case, or an object pushing
// through such a wall: the line tells nothing then. False when it tells
// nothing of a contact.
bool LineOfCentres(CollidePartner *pa, CollidePartner *pb, const V3 &D, double dist, LineContact *line)
{
    V3 back = D;
    VecNegate(&back);
    if (!IntersectRayContext(pb->rays, pa->centre, &D, &line->hB, &line->nB))
        return false;
    if (!IntersectRayContext(pa->rays, pb->centre, &back, &line->hA, &line->nA))
        return false;
    const double nearB = PointDistance(&line->hB, pa->centre), nearA = PointDistance(pb->centre, &line->hA);
    line->crossed = nearB >= dist && nearA >= dist;
    if (!line->crossed) {
        line->pen = dist - (nearB + nearA);
        return true;
    }
    // Along the line, with A's centre at 0: A spans [-a1, a2], B spans
    // [dist - b1, dist + b2].
    double a1, a2, b1, b2;
    V3 point, normal;
    if (!OwnSurface(pa->rays, pa->centre, &D, &line->hA, &line->nA, &a2) ||
        !OwnSurface(pa->rays, pa->centre, &back, &point, &normal, &a1) ||
        !OwnSurface(pb->rays, pb->centre, &back, &line->hB, &line->nB, &b1) ||
        !OwnSurface(pb->rays, pb->centre, &D, &point, &normal, &b2))
        return false;
    const bool bWithinA = -a1 <= dist - b1 && dist + b2 <= a2;
    const bool aWithinB = dist - b1 <= -a1 && a2 <= dist + b2;
    if (bWithinA || aWithinB)
        return false;
    line->pen = a2 + b1 - dist;
    return true;
}

// What the line of centres says of the pair.
enum class LineResult {
    None,     // nothing: the probes look for a contact
    Contact,  // the objects meet on the line and approach: pen and the contact are set
    Apart,    // they reach into each other across both centres but do not approach: no collision
};

// The contact along the line of centres, tried when the objects spin or
// approach along it; objects that reach into each other across both
// centres are looked at whatever their motion, as the probes would start
// inside them and meet far sides.
LineResult DirectContact(CollidePartner *pa, CollidePartner *pb, const V3 &D, double dist, bool spinning,
                         bool approaching, double *pen)
{
    LineContact line;
    if (!LineOfCentres(pa, pb, D, dist, &line))
        return LineResult::None;
    if (!spinning && !approaching && !line.crossed)
        return LineResult::None;
    *pen = line.pen;
    if (*pen <= 0.0001)
        return LineResult::None;
    VecMidpoint(&pb->contact, &line.hA, &line.hB);
    pa->normal = line.nA;
    pb->normal = line.nB;
    if (spinning) {
        // Toward B's surface; from inside B that is along D itself.
        V3 d = D;
        if (!line.crossed)
            VecSub(&d, pa->centre, &line.hB);
        if (!CollideApproaching(pa, pb, &d))
            return line.crossed ? LineResult::Apart : LineResult::None;
    } else if (!approaching) {
        return LineResult::Apart;
    }
    return LineResult::Contact;
}

// Step 2 of the response for one object: its spin velocity at the contact
// leaves the spin and splits into tangential (kept in spinShare) and normal
// parts, the normal part of its velocity leaves the velocity.
void SplitOff(CollidePartner *p, const V3 &point, const V3 &N, V3 *spinNormal)
{
    V3 spinParts;
    CollideSpinFromVelocity(&spinParts, p->centre, &point, &p->spinVelocity, &p->props.axes);
    VecSubFrom(p->spin, &spinParts);
    *spinNormal = Along(p->spinVelocity, N);
    VecSub(&p->spinShare, spinNormal, &p->spinVelocity);
    p->velocityNormal = Along(*p->velocity, N);
    VecSubFrom(p->velocity, &p->velocityNormal);
}

// The friction exchange along the tangent T.
void FrictionAlong(CollidePartner *pa, CollidePartner *pb, const V3 &T, double q, double e)
{
    V3 vA = Along(*pa->velocity, T), vB = Along(*pb->velocity, T);
    V3 sA = Along(pa->spinShare, T), sB = Along(pb->spinShare, T);
    VecScaleBy(&vA, q);
    VecScaleBy(&vB, q);
    VecScaleBy(&sA, q);
    VecScaleBy(&sB, q);
    VecSubFrom(pa->velocity, &vA);
    VecSubFrom(pb->velocity, &vB);
    VecSubFrom(&pa->spinShare, &sA);
    VecSubFrom(&pb->spinShare, &sB);
    CollideExchange(&vA, &vB, &sA, &sB, pa, pb, e);
    VecAddTo(pa->velocity, &vA);
    VecAddTo(pb->velocity, &vB);
    VecAddTo(&pa->spinShare, &sA);
    VecAddTo(&pb->spinShare, &sB);
}

void Respond(CollidePartner *pa, CollidePartner *pb, double pen)
{
    V3 nA = pa->normal, nB = pb->normal;
    if (VecDot(&nA, &nB) < 0.0)
        VecNegate(&nB);
    V3 N = nA, weighted = nB;
    VecScaleBy(&N, pa->size);
    VecScaleBy(&weighted, pb->size);
    VecAddTo(&N, &weighted);
    VecNormalizeKeepZero(&N);
    V3 T1, T2;
    PerpendicularPair(&N, &T1, &T2);
    const V3 point = pb->contact;

    V3 spinNormalA, spinNormalB;
    SplitOff(pa, point, N, &spinNormalA);
    SplitOff(pb, point, N, &spinNormalB);

    const double e =
        std::max(0.0, (GpTagDouble(pa->object, kTagFreb, 1.0) + GpTagDouble(pb->object, kTagFreb, 1.0)) / 2);
    const double f =
        std::max(0.0, (GpTagDouble(pa->object, kTagFfri, 0.0) + GpTagDouble(pb->object, kTagFfri, 0.0)) / 2);
    if (f != 0.0) {
        const double q = f / (1.0 + f);
        FrictionAlong(pa, pb, T1, q, e);
        FrictionAlong(pa, pb, T2, q, e);
    }
    CollideExchange(&pa->velocityNormal, &pb->velocityNormal, &spinNormalA, &spinNormalB, pa, pb, e);

    // Separation: objects that still do not move apart get a push of twice
    // the penetration, the lighter one.
    V3 towardA;
    VecSub(&towardA, pb->centre, pa->centre);
    if (VecDot(&N, &towardA) < 0.0)
        VecNegate(&N);
    V3 w, ws;
    VecSub(&w, &pa->velocityNormal, &pb->velocityNormal);
    VecSub(&ws, &spinNormalA, &spinNormalB);
    VecAddTo(&w, &ws);
    if (VecDot(&w, &N) < 2.0 * pen) {
        V3 push = N;
        VecScaleBy(&push, 2.0 * pen);
        if (pb->mass < pa->mass)
            VecSubFrom(&pb->velocityNormal, &push);
        else
            VecAddTo(&pa->velocityNormal, &push);
    }

    for (auto [p, spinNormal] : {std::pair{pa, &spinNormalA}, std::pair{pb, &spinNormalB}}) {
        VecAddTo(p->velocity, &p->velocityNormal);
        V3 spinVelocity, parts;
        VecAdd(&spinVelocity, &p->spinShare, spinNormal);
        CollideSpinFromVelocity(&parts, p->centre, &point, &spinVelocity, &p->props.axes);
        VecAddTo(p->spin, &parts);
    }
}

}  // namespace

int CollideDirections(V3 *out, V3 *v, int n)
{
    if (IsZero(*v))
        *v = V3{1.0, 0.0, 0.0};
    V3 p1, p2;
    PerpendicularPair(v, &p1, &p2);
    // Each direction as signs of (p1, p2, v).
    static const signed char kSigns[26][3] = {
        {0, 0, 1},   {1, 0, 0},   {0, 1, 0},   {-1, 0, 0}, {0, -1, 0}, {0, 0, -1},  {1, 1, 1},
        {-1, 1, 1},  {-1, -1, 1}, {1, -1, 1},  {1, 1, -1}, {-1, 1, -1}, {-1, -1, -1}, {1, -1, -1},
        {1, 0, 1},   {0, 1, 1},   {-1, 0, 1},  {0, -1, 1}, {1, 0, -1}, {0, 1, -1},  {-1, 0, -1},
        {0, -1, -1}, {1, 1, 0},   {-1, 1, 0},  {-1, -1, 0}, {1, -1, 0},
    };
    const int count = n <= 0 ? 14 : n == 1 ? 22 : 26;
    for (int i = 0; i < count; ++i) {
        V3 &d = out[i];
        d = ZeroV3;
        for (int k = 0; k < 3; ++k) {
            const V3 &base = k == 0 ? p1 : k == 1 ? p2 : *v;
            d.x += kSigns[i][k] * base.x;
            d.y += kSigns[i][k] * base.y;
            d.z += kSigns[i][k] * base.z;
        }
    }
    return count;
}

V3 *CollideSpinVelocity(V3 *out, const V3 *point, const V3 *centre, const Axes *axes, const V3 *spin)
{
    V3 r;
    VecSub(&r, centre, point);
    *out = ZeroV3;
    const V3 *axis[3] = {&axes->x, &axes->y, &axes->z};
    const double rate[3] = {spin->x, spin->y, spin->z};
    for (int i = 0; i < 3; ++i) {
        V3 arm = Across(r, *axis[i]), turn;
        VecCross(&turn, axis[i], &arm);
        VecScaleBy(&turn, rate[i]);
        VecAddTo(out, &turn);
    }
    return out;
}

V3 *CollideSpinFromVelocity(V3 *out, const V3 *centre, const V3 *point, const V3 *u, const Axes *axes)
{
    V3 r;
    VecSub(&r, centre, point);
    const V3 ax[3] = {axes->x, axes->y, axes->z};
    const double dx = LengthAcross(r, ax[0]);
    const double dy = LengthAcross(r, ax[1]);
    const double dz = LengthAcross(r, ax[2]);
    // The axis with the longest lever arm goes first.
    int order[3];
    auto set = [&order](int a, int b, int c) {
        order[0] = a;
        order[1] = b;
        order[2] = c;
    };
    if (dy < dx) {
        if (dz <= dy)
            set(0, 1, 2);
        else if (dz < dx)
            set(0, 2, 1);
        else
            set(2, 0, 1);
    } else {
        if (dz <= dx)
            set(1, 0, 2);
        else if (dz < dy)
            set(1, 2, 0);
        else
            set(2, 1, 0);
    }
    V3 rest = *u;
    double omega[3] = {0.0, 0.0, 0.0};
    for (int i : order) {
        const V3 &a = ax[i];
        V3 arm = Across(r, a), uPerp = Across(rest, a), turn, t;
        VecCross(&turn, &a, &arm);
        t = turn;
        VecNormalizeKeepZero(&t);
        const double L = VecLength(&arm);
        omega[i] = L == 0.0 ? 0.0 : VecDot(&uPerp, &t) / L;
        VecScaleBy(&turn, omega[i]);
        VecSubFrom(&rest, &turn);
    }
    *out = V3{omega[0], omega[1], omega[2]};
    return out;
}

bool CollideApproaching(CollidePartner *x, CollidePartner *y, const V3 *d)
{
    CollideSpinVelocity(&x->spinVelocity, &y->contact, x->centre, &x->props.axes, x->spin);
    CollideSpinVelocity(&y->spinVelocity, &y->contact, y->centre, &y->props.axes, y->spin);
    V3 tx, ty, rel;
    VecAdd(&tx, x->velocity, &x->spinVelocity);
    VecAdd(&ty, y->velocity, &y->spinVelocity);
    VecSub(&rel, &tx, &ty);
    return VecDot(&rel, d) <= 0.0;
}

void CollideSplitChange(const V3 *v, V3 *s, V3 *change, const V3 *centre, const V3 *point, double mass,
                        double otherMass, double size)
{
    const double lv = VecLength(v), ls = VecLength(s);
    // At rest the whole change goes into the velocity.
    const double w = lv + ls == 0.0 ? 0.0 : ls / (lv + ls);
    V3 r, dir = *change;
    VecSub(&r, centre, point);
    VecNormalizeKeepZero(&dir);
    const double g = LengthAcross(r, dir);
    const double h = mass / (mass + otherMass);
    const double lever = g + size == 0.0 ? 0.0 : g / (g + size);
    const double share = (1.0 - h) * lever + h * w;
    V3 part = *change;
    VecScaleBy(&part, share);
    VecAddTo(s, &part);
    VecScaleBy(change, 1.0 - share);
}

void CollideExchange(V3 *vA, V3 *vB, V3 *sA, V3 *sB, const CollidePartner *a, const CollidePartner *b, double e)
{
    const double mA = a->mass, mB = b->mass;
    V3 u, totalB;
    VecAdd(&u, vA, sA);
    VecAdd(&totalB, vB, sB);
    VecSubFrom(&u, &totalB);
    V3 dA = u, dB = u;
    VecScaleBy(&dA, -(1.0 + e) * mB / (mA + mB));
    VecScaleBy(&dB, (1.0 + e) * mA / (mA + mB));
    const V3 point = b->contact;
    CollideSplitChange(vA, sA, &dA, a->centre, &point, mA, mB, a->size);
    CollideSplitChange(vB, sB, &dB, b->centre, &point, mB, mA, b->size);
    VecAddTo(vA, &dA);
    VecAddTo(vB, &dB);
}

int CollideProbe(ObjectNode *node, const V3 *origin, const V3 *d, CollidePartner *x, CollidePartner *y, double *pen)
{
    if (ProbeFrom(origin, d, x, y, pen))
        return 1;
    return ProbeChildren(node, d, x, y, pen, 0);
}

int CollideFormula(ObjectNode *method, CollidePartner *a, CollidePartner *b, const V3 *time)
{
    TagItem *formula, *vnl;
    GpFormulaTags(method, &formula, &vnl);
    if (!formula && !vnl)
        return 1;
    V3 rel, spinRel;
    VecSub(&rel, a->velocity, b->velocity);
    VecSub(&spinRel, a->spin, b->spin);
    GpPutScalar(GpVar(GPV_M1), a->mass);
    GpPutScalar(GpVar(GPV_M2), b->mass);
    GpPutScalar(GpVar(GPV_S), PointDistance(b->centre, a->centre));
    GpPutTriple(GPV_A, &rel);
    GpPutScalar(GpVar(GPV_E), VecLength(&rel));
    GpPutTriple(GPV_I, &spinRel);
    GpPutTriple(GPV_T, time);
    GpPutInteger(GpVar(GPV_L), 1);
    GpPutInteger(GpVar(GPV_O1), reinterpret_cast<VnlCell>(a->object));
    GpPutInteger(GpVar(GPV_O2), reinterpret_cast<VnlCell>(b->object));
    GpPutInteger(GpVar(GPV_P1), reinterpret_cast<VnlCell>(a));
    GpPutInteger(GpVar(GPV_P2), reinterpret_cast<VnlCell>(b));
    if (!GpRunFormula(method, formula, vnl))
        return 0;
    VnlCell l = 1;
    GpGetInteger(&l, GpVar(GPV_L));
    return static_cast<int>(l);
}

int CollideObjects(ObjectNode *a, ObjectNode *b, const V3 *centreA, V3 *velocityA, double sizeA, double massA,
                   double elasticity, double dt, ObjectNode *method, const V3 *time)
{
    (void)elasticity;
    (void)dt;
    CollidePartner pa{}, pb{};
    pb.props.flags = kPropCentre | kPropSize | kPropAxes;
    ObjGetProps(&pb.props, b);
    V3 D;
    VecSub(&D, centreA, &pb.props.centre);
    const double dist = VecLength(&D);
    if ((sizeA + pb.props.size) * 1.3 < dist)
        return 1;
    VecNormalizeKeepZero(&D);
    NormalizeAxes(&pb.props.axes);
    pa.object = a;
    pa.centre = centreA;
    pa.velocity = velocityA;
    pa.size = sizeA;
    pa.mass = massA;
    pb.object = b;
    pb.centre = &pb.props.centre;
    pb.size = pb.props.size;
    pb.mass = GpTagDouble(b, kTagFmas, 100.0);
    V3 *spinB;
    if (!GpMotionTags(&pb.velocity, &spinB, b))
        return 0;
    pb.spin = spinB;

    RayPair pair{&pa, &pb};
    pa.rays = CreateRayContext(nullptr, a);
    pb.rays = pa.rays ? CreateRayContext(nullptr, b) : nullptr;
    if (!pa.rays || !pb.rays)
        return 0;
    pa.mass = GpUsableMass(pa.mass);
    pb.mass = GpUsableMass(pb.mass);
    V3 *velocity;
    if (!GpMotionTags(&velocity, &pa.spin, a))
        return 0;
    pa.props.flags = kPropAxes;
    ObjGetProps(&pa.props, a);
    NormalizeAxes(&pa.props.axes);
    const bool spinning = !IsZero(*pa.spin) || !IsZero(*pb.spin);
    V3 vrel;
    VecSub(&vrel, pb.velocity, pa.velocity);
    VecNormalizeKeepZero(&vrel);

    double pen = 0.0;
    const LineResult line = DirectContact(&pa, &pb, D, dist, spinning, VecDot(&D, &vrel) > 0.0, &pen);
    if (line == LineResult::Apart)
        return 1;
    if (line == LineResult::None) {
        pa.spinVelocity = pb.spinVelocity = ZeroV3;
        if (!ProbeFan(&pa, &pb, &vrel, &pen))
            return 1;
    }
    const int decision = CollideFormula(method, &pa, &pb, time);
    if (decision == 2)
        return 1;
    if (decision != 1)
        return 0;
    Respond(&pa, &pb, pen);
    return 1;
}
