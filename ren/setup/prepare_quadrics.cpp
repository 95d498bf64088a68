// Object preparation of the quadric solids: cylinders, cones, cut cones,
// hyperboloids, ellipsoids and ellipsoid segments. Each finds the shape's
// true axes (oblique descriptions included), tells the circular from the
// elliptic forms, orders and orients the cap planes into the solid, and
// stores the vectors and values the record builders and inside tests read.
#include "ren/setup/prepare_objects.h"

#include "core/vector_ops.h"
#include "model/description.h"
#include "model/object_node.h"
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/setup/prepare_shapes.h"
#include "ren/setup/screen_outline.h"

#include <algorithm>
#include <cmath>

namespace {

// Works on a copy, so the caller's vector keeps its length; a zero vector comes back as zero.
V3 Unit(V3 v)
{
    VecNormalizeKeepZero(&v);
    return v;
}

// The apex (or origin) and unit axis of a cone and its opening: one term for
// a circular cone, the two base directions and their tangents for an
// elliptic one. W runs from the apex to the base, M and m are the base's
// semi-axes. Answers the first free geometry slot.
int ConeOpening(V3 *g, double *v, const V3 &apex, const V3 &W, const V3 &M, const V3 &m, bool circular)
{
    const double lM = VecLength(&M), lm = VecLength(&m);
    g[0] = apex;
    g[1] = W;
    // Normalizing the stored axis also yields its former length, the height that both opening
    // forms divide by.
    const double h = VecNormalizeKeepZero(&g[1]);
    if (circular) {
        // This is one plus the squared tangent of the half-angle: radius 3 at height 4 gives
        // 1.5625, and 1.5625 times 4 squared is 25, the squared distance from apex to rim. Only M
        // is read, since M and m agree here.
        v[0] = h != 0.0 ? (lM / h) * (lM / h) + 1.0 : 1.0;
        return 2;
    }
    // A cone of no height has no opening to speak of: its tangents are 0.
    g[2] = Unit(M);
    g[3] = Unit(m);
    v[0] = h != 0.0 ? lM / h : 0.0;
    v[1] = h != 0.0 ? lm / h : 0.0;
    return 4;
}

V3 Plus(const V3 &a, const V3 &b)
{
    V3 out;
    return *VecAdd(&out, &a, &b);
}

V3 Minus(const V3 &a, const V3 &b)  // a - b
{
    V3 out;
    // The operands are swapped because VecSub takes its second argument from its third.
    return *VecSub(&out, &b, &a);
}

V3 Times(double s, const V3 &v)
{
    V3 out;
    return *VecScale(&out, s, &v);
}

// Where the line p + t d meets the plane through q with normal n; p itself
// when the line runs along the plane.
V3 Meet(const V3 &p, const V3 &d, const V3 &q, const V3 &n)
{
    // Starting from p supplies the answer for a line that runs along the plane, where the
    // intersection leaves the output alone.
    V3 out = p;
    LinePlaneIntersect(&out, &p, &d, &q, &n);
    return out;
}

// Gives an offset from the centre, not a point; callers add the origin or use it to tilt a
// direction.
V3 Rim(const V3 &u, const V3 &v, double angle)
{
    return Plus(Times(std::cos(angle), u), Times(std::sin(angle), v));
}

int Project(RenderContext *context, RenderNode *node, const V3 *points, int n)
{
    // The class is stored even when projection fails, so callers must test the returned value for
    // SCREEN_NO_MEMORY before going on.
    node->screenClass = static_cast<uint8_t>(ProjectBoundPoints(context, points, &node->outline, n));
    return node->screenClass;
}

// (|M| - |m|) relative to their sum; two zero lengths count as equal.
bool RelativelyEqual(double a, double b)
{
    const double sum = a + b;
    // Dividing by the sum makes this about twice as lenient as NearlyEqual: 1 and 1.00015 give
    // 0.000075 and pass here, but 0.00015 there.
    return sum == 0.0 || std::fabs((a - b) / sum) < 0.0001;
}

// |a - b| / a below the tolerance; a zero reference counts as equal only
// to another zero.
bool NearlyEqual(double a, double b)
{
    if (a == 0.0)
        return b == 0.0;
    // Expects lengths: a negative reference would make the quotient negative and pass every time.
    return std::fabs(a - b) / a < 0.0001;
}

}  // namespace

// Serves both the whole ellipsoid and the segment between two caps. It bounds the shape, squares
// up its axes, picks the simplest kind that the three lengths allow, then stores the centre, unit
// axes, caps and sector planes in that order.
int PrepareEllipsoid(RenderContext *context, ObjectNode *object, RenderNode *node)
{
    NodeAttributes *attr = node->attr;
    const bool segment = TypeOf(object) == ObjectType::EllipsoidSegment;
    // Both pointers view the same description; only the one that matches the object's type may be
    // read.
    const auto *cyl = static_cast<const CylinderDsc *>(object->prim->dsc);
    const auto *ell = static_cast<const EllipsoidDsc *>(object->prim->dsc);
    const V3 centre = segment ? cyl->origin : ell->centre;
    V3 axes[3] = {segment ? cyl->axis1 : ell->axis1, segment ? cyl->axis2 : ell->axis2,
                  segment ? cyl->axis : ell->axis3};
    const double angle0 = segment ? cyl->angle0 : ell->angle0, angle1 = segment ? cyl->angle1 : ell->angle1;
    // The box uses the axes as described, so it must be built before OrthogonalizeAxes rewrites
    // them.
    const int screen = EllipsoidBoundBox(context, node, &centre, &axes[0], &axes[1], &axes[2]);
    if (screen == SCREEN_NO_MEMORY)
        return 0;
    // Kept aside because OrthogonalizeAxes may reorder and change the axes, while the sector
    // planes belong to the described axis.
    const V3 cutAxis = axes[2];
    double L[3];
    OrthogonalizeAxes(axes, L);
    attr->radius = std::max({L[0], L[1], L[2]});
    V3 farPoint{}, nearPoint{}, farSpan[2], nearSpan[2], farNormal{}, nearNormal{};
    if (segment) {
        // OrderCapPlanes may reverse the axis it is given, so it gets a copy and the description
        // stays unchanged.
        V3 w = cyl->axis;
        OrderCapPlanes(cyl, &farPoint, &nearPoint, farSpan, nearSpan, &farNormal, &nearNormal, &w);
    }
    // A flat shape leaves before any geometry is allocated; its outline and screen class are
    // already in the node.
    if (L[0] == 0.0 || L[1] == 0.0 || L[2] == 0.0) {
        node->kind = KindByte(NodeKind::Degenerate);
        return screen;
    }
    const bool e12 = NearlyEqual(L[0], L[1]), e13 = NearlyEqual(L[0], L[2]), e23 = NearlyEqual(L[1], L[2]);
    int u;
    int values;
    double value[3] = {};
    V3 unitAxes[3] = {};
    NodeKind kind;
    // When two lengths agree the odd one is the axis of revolution, stored first with its length,
    // followed by the shared radius. Lengths 2, 5, 2 take this branch and store axis 1 with values
    // 5 and 2. Here u counts the centre plus the unit axes, so it is also the first free slot.
    if (!e12 && e13) {
        kind = NodeKind::Spheroid, u = 2, values = 2;
        unitAxes[0] = Unit(axes[1]);
        value[0] = L[1], value[1] = L[0];
    } else if (!e12 && !e13 && !e23) {
        kind = NodeKind::Ellipsoid, u = 4, values = 3;
        for (int i = 0; i < 3; ++i)
            unitAxes[i] = Unit(axes[i]), value[i] = L[i];
    } else if (!e12 && !e13) {
        // Reaching here means lengths 1 and 2 agree, so axis 0 is the odd one.
        kind = NodeKind::Spheroid, u = 2, values = 2;
        unitAxes[0] = Unit(axes[0]);
        value[0] = L[0], value[1] = L[1];
    } else if (e12 && !e13) {
        kind = NodeKind::Spheroid, u = 2, values = 2;
        unitAxes[0] = Unit(axes[2]);
        value[0] = L[2], value[1] = L[0];
    } else {
        kind = NodeKind::Sphere, u = 1, values = 1;
        // The sphere stores its radius squared, unlike the plain lengths of the other kinds.
        value[0] = L[0] * L[0];
    }
    // Depends on each segment kind in NodeKind standing exactly 10 above its whole counterpart;
    // renumbering the enum must keep that distance.
    if (segment)
        kind = static_cast<NodeKind>(KindByte(kind) + 10);
    node->kind = KindByte(kind);
    const bool sector = object->flag & OF_SECTOR;
    // A sector reserves the four cap slots even on a whole ellipsoid, so its planes are at u + 4
    // and u + 5 in both cases. Without caps those four slots are not written here.
    const int vectors = u + (sector ? 6 : (segment ? 4 : 0));
    if (!AllocNodeGeometry(context, node, vectors, values))
        return 0;
    V3 *g = attr->geometry;
    g[0] = centre;
    for (int i = 1; i < u; ++i)
        g[i] = unitAxes[i - 1];
    for (int i = 0; i < values; ++i)
        attr->values[i] = value[i];
    if (segment) {
        g[u] = Meet(centre, cyl->axis, farPoint, farNormal);
        g[u + 1] = farNormal;
        g[u + 2] = Meet(centre, cyl->axis, nearPoint, nearNormal);
        g[u + 3] = nearNormal;
    }
    if (sector) {
        // The cut angles are measured from the described axes, not from the squared-up ones in the
        // local array.
        const V3 &a1 = segment ? cyl->axis1 : ell->axis1;
        const V3 &a2 = segment ? cyl->axis2 : ell->axis2;
        attr->cutMode = static_cast<uint8_t>(SlicePlanes(&cutAxis, &a1, &a2, angle0, angle1, &g[u + 4], &g[u + 5]));
    }
    return screen;
}

// Reduces an oblique description to its right cross-section, then carries that section along the
// axis onto the two possibly slanted caps. The cap ellipses supply both the bound corners and the
// stored rim points.
int PrepareCylinder(RenderContext *context, ObjectNode *object, RenderNode *node)
{
    const auto *d = static_cast<const CylinderDsc *>(object->prim->dsc);
    NodeAttributes *attr = node->attr;
    V3 a = Unit(d->axis);
    V3 h1, h2, M, m;
    // Removing the part along the axis leaves the section square to it, whose principal axes
    // decide between circular and elliptic.
    VecReject(&h1, &d->axis1, &a);
    VecReject(&h2, &d->axis2, &a);
    PrincipalAxes(&M, &m, &h1, &h2);
    const V3 along = Minus(d->end1, d->end0);
    // Points the axis from end0 to end1, whichever way it was described.
    VecFaceForward(&a, &along);
    // The tolerance is an absolute length, so very small cylinders pass as circular more readily
    // than large ones.
    const bool circular = std::fabs(VecLength(&M) - VecLength(&m)) < 0.0001;
    node->kind = KindByte(circular ? NodeKind::Cylinder : NodeKind::EllipticCylinder);
    V3 n1, n2;
    VecCross(&n1, &d->end0U, &d->end0V);
    n1 = Unit(n1);
    // Both cap normals are turned into the solid: end0's along the way to end1, end1's back
    // against it.
    VecFaceForward(&n1, &along);
    const double capDistance = std::fabs(VecDot(&along, &n1));
    VecCross(&n2, &d->end1U, &d->end1V);
    n2 = Unit(n2);
    VecFaceAgainst(&n2, &along);
    const V3 c1 = Meet(d->origin, a, d->end0, n1), c2 = Meet(d->origin, a, d->end1, n2);
    // Sliding the tip of M along the axis onto the cap gives the cap's own half-axis; on a square
    // cap it is M again, on a slanted one it may be longer.
    const V3 w1 = Minus(Meet(Plus(d->origin, M), a, d->end0, n1), c1);
    const V3 w2 = Minus(Meet(Plus(d->origin, M), a, d->end1, n2), c2);
    const V3 q1 = Minus(Meet(Plus(d->origin, m), a, d->end0, n1), c1);
    const V3 q2 = Minus(Meet(Plus(d->origin, m), a, d->end1, n2), c2);
    int result = 1;
    // An unbounded cylinder has no corners to project, so it counts as visible everywhere and the
    // result stays 1.
    if (object->flag & OF_UNBOUNDED) {
        node->screenClass = SCREEN_ANYWHERE;
        attr->radius = 0.0;
    } else {
        V3 corners[8];
        ParallelogramCorners(&corners[0], &c1, &w1, &q1);
        ParallelogramCorners(&corners[4], &c2, &w2, &q2);
        V3 middle;
        VecMidpoint(&middle, &c1, &c2);
        // The radius is measured from the midpoint between the caps, not from the description's
        // origin.
        attr->radius = PointMaxDistance(&middle, corners, 8);
        result = Project(context, node, corners, 8);
        if (result == SCREEN_NO_MEMORY)
            return 0;
    }
    const bool cut = object->flag & (OF_SECTOR | OF_CHORD);
    // Slots 0 to 7 hold the body and 8 to 13 the cut. The circular form fills only seven of the
    // first eight, which keeps the cut slots in the same place for both forms.
    if (!AllocNodeGeometry(context, node, cut ? 14 : 8, 2))
        return 0;
    V3 *g = attr->geometry;
    if (circular) {
        g[0] = a;
        g[1] = c1;
        g[2] = Plus(c1, w1);
        g[3] = n1;
        g[4] = c2;
        g[5] = Plus(c2, w2);
        g[6] = n2;
        // The circular form stores the squared radius and the cap distance; the elliptic one
        // stores its two plain semi-axis lengths.
        attr->values[0] = VecLengthSq(&M);
        attr->values[1] = capDistance;
    } else {
        V3 major1, minor1, major2, minor2;
        // Half-axes slid onto a slanted cap need not stay perpendicular, so the cap ellipse's own
        // axes are found again.
        PrincipalAxes(&major1, &minor1, &w1, &q1);
        PrincipalAxes(&major2, &minor2, &w2, &q2);
        g[0] = Unit(M);
        g[1] = Unit(m);
        g[2] = c1;
        g[3] = Plus(c1, major1);
        g[4] = Plus(c1, minor1);
        g[5] = c2;
        g[6] = Plus(c2, major2);
        g[7] = Plus(c2, minor2);
        attr->values[0] = VecLength(&M);
        attr->values[1] = VecLength(&m);
    }
    if (cut) {
        // The chord flag wins if both are set. Slots 8 and 9 then hold a normal and a point, while
        // a sector puts two normals there, so readers need cutMode to tell them apart.
        if (object->flag & OF_CHORD)
            attr->cutMode = static_cast<uint8_t>(
                ChordPlane(&d->origin, &d->axis, &d->axis1, &d->axis2, d->angle0, d->angle1, &g[8], &g[9]));
        else
            attr->cutMode =
                static_cast<uint8_t>(SlicePlanes(&d->axis, &d->axis1, &d->axis2, d->angle0, d->angle1, &g[8], &g[9]));
        // The rim points at the two cut angles, slid along the axis onto both caps, give the ends
        // of the cut's edges: slots 10 and 11 for the start angle, 12 and 13 for the end angle.
        const V3 r0 = Plus(d->origin, Rim(d->axis1, d->axis2, d->angle0));
        const V3 r1 = Plus(d->origin, Rim(d->axis1, d->axis2, d->angle1));
        g[10] = Meet(r0, a, d->end0, n1);
        g[11] = Meet(r0, a, d->end1, n2);
        g[12] = Meet(r1, a, d->end0, n1);
        g[13] = Meet(r1, a, d->end1, n2);
    }
    return result;
}

// Takes the true axes from ConeAxes, turns the base normal toward the apex, bounds apex and base,
// then stores the opening, the base plane and any sector data. The slots after the opening are
// counted from next, because the elliptic form needs two more.
int PrepareCone(RenderContext *context, ObjectNode *object, RenderNode *node)
{
    const auto *d = static_cast<const ConeDsc *>(object->prim->dsc);
    NodeAttributes *attr = node->attr;
    V3 M, m, W;
    ConeAxes(d, &M, &m, &W);
    V3 n;
    VecCross(&n, &d->baseU, &d->baseV);
    n = Unit(n);
    // W runs from apex to base, so facing against it points the normal into the solid.
    VecFaceAgainst(&n, &W);
    int result = 1;
    if (object->flag & OF_UNBOUNDED) {
        // No bound points or radius are set on this path.
        node->screenClass = SCREEN_ANYWHERE;
    } else {
        ConeBaseCorners(attr->points, d, &M, &m, &W, &n);
        result = Project(context, node, attr->points, 5);
        if (result == SCREEN_NO_MEMORY)
            return 0;
        // Needs the bound points written just above, as it measures from the first of them.
        SetNodeRadius(node, 5);
    }
    const double lM = VecLength(&M), lm = VecLength(&m);
    const bool circular = RelativelyEqual(lM, lm);
    node->kind = KindByte(circular ? NodeKind::Cone : NodeKind::EllipticCone);
    if (!AllocNodeGeometry(context, node, circular ? 10 : 12, circular ? 2 : 3))
        return 0;
    V3 *g = attr->geometry;
    double *v = attr->values;
    const int next = ConeOpening(g, v, d->apex, W, M, m, circular);
    // The base centre lies on the described axis, which in an oblique cone can differ from the
    // direction W.
    g[next] = Meet(d->apex, d->axis, d->base, n);
    g[next + 1] = n;
    const V3 apexToBase = Minus(d->apex, d->base);
    // The height of the apex above the base plane follows the opening terms: one of them when
    // circular, two when elliptic. The absolute value makes the direction of the difference
    // irrelevant.
    v[circular ? 1 : 2] = std::fabs(VecDot(&n, &apexToBase));
    if (object->flag & OF_SECTOR) {
        attr->cutMode = static_cast<uint8_t>(
            SlicePlanes(&d->axis, &d->axis1, &d->axis2, d->angle0, d->angle1, &g[next + 2], &g[next + 3]));
        // Axis plus rim offset is the direction of the cone's edge line at that angle; followed
        // from the apex, it reaches the base where the cut meets the rim.
        g[next + 4] = Meet(d->apex, Plus(d->axis, Rim(d->axis1, d->axis2, d->angle0)), d->base, n);
        g[next + 5] = Meet(d->apex, Plus(d->axis, Rim(d->axis1, d->axis2, d->angle1)), d->base, n);
    }
    return result;
}

// The description's origin is the cone's apex, and the caps may lie on one side of it or on both.
// The work follows PrepareCone, with two cap planes in place of one base.
int PrepareCutCone(RenderContext *context, ObjectNode *object, RenderNode *node)
{
    const auto *d = static_cast<const CylinderDsc *>(object->prim->dsc);
    NodeAttributes *attr = node->attr;
    V3 M, m, W;
    ConeAxes(d, &M, &m, &W);
    V3 farPoint, nearPoint, farSpan[2], nearSpan[2], farNormal, nearNormal;
    // May reverse W so that it runs from the near cap toward the far one; the directions below use
    // the turned axis.
    OrderCapPlanes(d, &farPoint, &nearPoint, farSpan, nearSpan, &farNormal, &nearNormal, &W);
    // The signs go around the rectangle in a loop, so each cap's four corners come out in
    // perimeter order.
    static const double kSigns[4][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}};
    V3 *p = attr->points;
    for (int k = 0; k < 4; ++k) {
        // Each direction is an edge of the pyramid that encloses the cone; cutting it with both
        // planes puts the far corners in 0 to 3 and the near ones in 4 to 7.
        const V3 dir = Plus(W, Plus(Times(kSigns[k][0], M), Times(kSigns[k][1], m)));
        p[k] = Meet(d->origin, dir, farPoint, farNormal);
        p[k + 4] = Meet(d->origin, dir, nearPoint, nearNormal);
    }
    int result = 1;
    if (object->flag & OF_UNBOUNDED) {
        node->screenClass = SCREEN_ANYWHERE;
    } else {
        result = Project(context, node, p, 8);
        if (result == SCREEN_NO_MEMORY)
            return 0;
        attr->radius = PointMaxDistance(&d->origin, p, 8);
    }
    const double lM = VecLength(&M), lm = VecLength(&m);
    const bool circular = std::fabs(lM - lm) < 0.0001;
    const V3 toFar = Minus(farPoint, d->origin), toNear = Minus(nearPoint, d->origin);
    // Both points lie on one line through the apex, so a negative product means opposite sides:
    // far at 5 and near at -2 give -10. A cap exactly at the apex gives 0 and counts as one-sided.
    const bool throughApex = VecDot(&toFar, &toNear) < 0.0;
    NodeKind kind = circular ? NodeKind::CutCone : NodeKind::EllipticCutCone;
    if (throughApex)
        kind = circular ? NodeKind::CutConeThroughApex : NodeKind::EllipticCutConeThroughApex;
    node->kind = KindByte(kind);
    // The opening takes 2 or 4 slots, the caps 4 and the sector 6, so next + 9 is the last slot in
    // either form.
    if (!AllocNodeGeometry(context, node, circular ? 12 : 14, circular ? 2 : 3))
        return 0;
    V3 *g = attr->geometry;
    double *v = attr->values;
    const int next = ConeOpening(g, v, d->origin, W, M, m, circular);
    // Taken along the described axis, because farPoint and nearPoint lie on the line along W
    // instead.
    const V3 farCentre = Meet(d->origin, d->axis, farPoint, farNormal);
    const V3 nearCentre = Meet(d->origin, d->axis, nearPoint, nearNormal);
    g[next] = farCentre;
    g[next + 1] = farNormal;
    g[next + 2] = nearCentre;
    g[next + 3] = nearNormal;
    const V3 between = Minus(farCentre, nearCentre);
    v[circular ? 1 : 2] = std::fabs(VecDot(&between, &farNormal));
    if (object->flag & OF_SECTOR) {
        attr->cutMode = static_cast<uint8_t>(
            SlicePlanes(&d->axis, &d->axis1, &d->axis2, d->angle0, d->angle1, &g[next + 4], &g[next + 5]));
        // The two edge lines at the cut angles meet each cap once, giving four corners, the far
        // pair first.
        const V3 dir0 = Plus(d->axis, Rim(d->axis1, d->axis2, d->angle0));
        const V3 dir1 = Plus(d->axis, Rim(d->axis1, d->axis2, d->angle1));
        g[next + 6] = Meet(d->origin, dir0, farPoint, farNormal);
        g[next + 7] = Meet(d->origin, dir1, farPoint, farNormal);
        g[next + 8] = Meet(d->origin, dir0, nearPoint, nearNormal);
        g[next + 9] = Meet(d->origin, dir1, nearPoint, nearNormal);
    }
    return result;
}

namespace {

// The four bound corners of one hyperboloid cap; 0 when the cap's rim has
// no real extent to bound (the object is then tested everywhere).
int HyperboloidCap(V3 *out, const V3 &centre, const V3 &capCentre, const V3 &normal, const V3 &W, double c,
                   double q, double r, const V3 &waistMajor, const V3 &waistMinor)
{
    const V3 offset = Minus(capCentre, centre);
    // Signed height of the cap along W from the waist, and next the cosine of the cap's tilt.
    const double z = VecDot(&offset, &W);
    const double k = std::fabs(VecDot(&normal, &W));
    // A cap nearly square to the axis is handled apart, which also keeps 1 - k * k below from
    // reaching zero. The rim is the waist scaled by t: at z equal to c, t is about 1.414.
    if (k + 0.0001 >= 1.0) {
        const double t = std::sqrt((z / c) * (z / c) + 1.0);
        const V3 u = Times(t * q, waistMajor), v = Times(t * r, waistMinor);
        ParallelogramCorners(out, &capCentre, &u, &v);
        return 1;
    }
    if (k == 0.0)
        return 0;  // a cap along the axis never closes the rim
    const double s2 = k * k / (1.0 - k * k);
    // The larger semi-axis stands in for both, so the steepest line of the cap is solved against a
    // round profile.
    const double R = std::max(q, r);
    const double T = R * R / s2;
    // The heights where that line meets the profile solve u y y - 2 z y + z z - T = 0. For R = 1,
    // c = 2, z = 0 and a 45 degree cap, s2 and T are 1, u is 0.75, D is 3 and the heights are
    // about 1.155 either way.
    const double u = 1.0 - T / (c * c);
    if (u == 0.0)
        return 0;  // the cap runs parallel to an asymptote: unbounded
    const double B = -2.0 * z;
    const double D = B * B - 4.0 * u * (z * z - T);
    // No real root means the line misses the profile, so there are no corners to give.
    if (D < 0.0)
        return 0;
    // The scale turns a height difference into a distance along the sloping cap: 1.155 becomes
    // about 1.633 at 45 degrees.
    const double root = std::sqrt(D), scale = std::sqrt(s2 + 1.0);
    const double y1 = ((root - B) / (2.0 * u) - z) * scale;
    const double y2 = (-(B + root) / (2.0 * u) - z) * scale;
    const double w = std::max(std::fabs(y1), std::fabs(y2));
    V3 l;
    // The axis with its part along the normal removed is the uphill direction within the cap; the
    // roots are laid off along it and w to each side.
    VecReject(&l, &W, &normal);
    l = Unit(l);
    V3 side;
    VecCross(&side, &l, &normal);
    const V3 ws = Times(w, side);
    out[0] = Plus(Plus(capCentre, ws), Times(y1, l));
    out[1] = Plus(Minus(capCentre, ws), Times(y1, l));
    out[2] = Plus(Minus(capCentre, ws), Times(y2, l));
    out[3] = Plus(Plus(capCentre, ws), Times(y2, l));
    return 1;
}

}  // namespace

// Derives the waist and its asymptotic cone, sorts the caps, and bounds them through
// HyperboloidCap, falling back to visible everywhere when a cap cannot be bounded. W must be of
// unit length before the projections and cap heights that use it.
int PrepareHyperboloid(RenderContext *context, ObjectNode *object, RenderNode *node)
{
    const auto *d = static_cast<const CylinderDsc *>(object->prim->dsc);
    NodeAttributes *attr = node->attr;
    V3 M, m, W;
    ConeAxes(d, &M, &m, &W);
    const double h = VecNormalizeKeepZero(&W);
    V3 h1, h2, major, minor;
    // The waist's semi-axes come from the described axes with their part along W removed,
    // separately from the cone axes M and m.
    VecReject(&h1, &d->axis1, &W);
    VecReject(&h2, &d->axis2, &W);
    PrincipalAxes(&major, &minor, &h1, &h2);
    const double q = VecLength(&major), r = VecLength(&minor);
    const V3 unitMajor = Unit(major), unitMinor = Unit(minor);
    const double lM = VecLength(&M);
    // This is the height at which the asymptotic cone is as wide as the waist: h = 4, M of length
    // 2 and q = 3 give 6. A cone of zero width falls back to the height itself.
    const double c = lM != 0.0 ? h / lM * q : h;
    // Leaving here also protects the later divisions by c and by r.
    if (c == 0.0 || q == 0.0 || r == 0.0) {
        // Nothing to draw: off the screen, so that the CSG resolution does
        // not take the unset class for a failed outline.
        node->kind = KindByte(NodeKind::Degenerate);
        node->screenClass = SCREEN_OFF;
        return 1;
    }
    V3 farPoint, nearPoint, farSpan[2], nearSpan[2], farNormal, nearNormal;
    OrderCapPlanes(d, &farPoint, &nearPoint, farSpan, nearSpan, &farNormal, &nearNormal, &W);
    int result = 1;
    if (object->flag & OF_UNBOUNDED) {
        node->screenClass = SCREEN_ANYWHERE;
    } else {
        V3 *p = attr->points;
        // Both caps must yield corners, since the projection reads all eight; if the second fails,
        // the first four are filled but not used.
        if (HyperboloidCap(&p[0], d->origin, farPoint, farNormal, W, c, q, r, unitMajor, unitMinor) &&
            HyperboloidCap(&p[4], d->origin, nearPoint, nearNormal, W, c, q, r, unitMajor, unitMinor)) {
            result = Project(context, node, p, 8);
            if (result == SCREEN_NO_MEMORY)
                return 0;
            attr->radius = PointMaxDistance(&d->origin, p, 8);
        } else {
            node->screenClass = SCREEN_ANYWHERE;
        }
    }
    const V3 farCentre = Meet(d->origin, d->axis, farPoint, farNormal);
    const V3 nearCentre = Meet(d->origin, d->axis, nearPoint, nearNormal);
    // The difference is taken relative to r, which the early exit has shown to be non-zero.
    const bool elliptic = std::fabs(r - q) / r >= 0.0001;
    node->kind = KindByte(elliptic ? NodeKind::EllipticHyperboloid : NodeKind::Hyperboloid);
    const bool sector = object->flag & OF_SECTOR;
    if (!AllocNodeGeometry(context, node, (elliptic ? 8 : 6) + (sector ? 2 : 0), elliptic ? 3 : 2))
        return 0;
    V3 *g = attr->geometry;
    g[0] = d->origin;
    g[1] = W;
    int next = 2;
    if (elliptic) {
        g[2] = unitMajor;
        g[3] = unitMinor;
        next = 4;
    }
    // The caps start after the optional waist directions, at slot 2 or 4, so readers need the
    // node's kind to find them.
    g[next] = farCentre;
    g[next + 1] = farNormal;
    g[next + 2] = nearCentre;
    g[next + 3] = nearNormal;
    attr->values[0] = c;
    attr->values[1] = q;
    if (elliptic)
        attr->values[2] = r;
    // Only the two half-planes are stored; unlike the cones and cylinders, no edge corners follow,
    // because the sides are curved.
    if (sector)
        attr->cutMode = static_cast<uint8_t>(
            SlicePlanes(&d->axis, &d->axis1, &d->axis2, d->angle0, d->angle1, &g[next + 4], &g[next + 5]));
    return result;
}
