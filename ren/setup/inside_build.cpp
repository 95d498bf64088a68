// BuildInsideTests: the inside-test chain of a prepared node by its
// NodeKind, from the geometry vectors, bound points and values that the
// preparation stored. A chain of more than one test becomes a kind-1 group;
// a node on the screen lets its test look at its outline's coverage first.
#include "ren/setup/inside_test.h"

#include "core/vector_ops.h"
#include "model/object_node.h"
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/setup/prepare_objects.h"
#include "ren/setup/record_geometry.h"
#include "ren/setup/screen_outline.h"

#include <cmath>

namespace {

// Collects the tests of one node through their next pointers. A failed constructor is only
// remembered in failed, so a case can go on adding tests and the builder checks for failure once,
// after the switch.
struct Chain {
    InsideTest *head = nullptr, *tail = nullptr;
    bool failed = false;
    // Appends t together with whatever list already hangs from its next pointer.
    void Add(InsideTest *t)
    {
        if (!t) {
            failed = true;
            return;
        }
        if (!head)
            head = t;
        else
            tail->next = t;
        tail = t;
        // The tail has to end on the last test of the list, because the following Add writes
        // tail->next and would otherwise drop the rest of a linked t.
        while (tail->next)
            tail = tail->next;
    }
};

V3 Neg(const V3 &v) { return V3{-v.x, -v.y, -v.z}; }

V3 Minus(const V3 &a, const V3 &b)  // a - b
{
    return V3{a.x - b.x, a.y - b.y, a.z - b.z};
}

// Returns v times sign * (v . w). The factor takes the sign of the dot product, so with sign 1 the
// result leans to the side of w whichever way v was wound: v = (0, 0, 2) and w = (0, 0, -3) give
// the factor -6 and the result (0, 0, -12). With sign -1 it leans away from w. The result is not
// of unit length.
V3 ScaledByDot(const V3 &v, const V3 &w, double sign = 1.0)
{
    V3 out;
    return *VecScale(&out, sign * VecDot(&v, &w), &v);
}

V3 Cross(const V3 &a, const V3 &b)
{
    V3 out;
    return *VecCross(&out, &a, &b);
}

// Accepts null, so a case may set the kind of a test whose allocation failed; the chain has
// already noted the failure.
void SetKind(InsideTest *t, InsideTestKind kind)
{
    if (t)
        t->kind = static_cast<uint8_t>(kind);
}

// The bounds h1, h2 at doubles `at` and `at + 1` of a test's payload.
void SetBounds(InsideTest *t, int at, double h1, double h2)
{
    if (!t)
        return;
    Payload(t)[at] = h1;
    Payload(t)[at + 1] = h2;
}

// True when h1 and h2 are opposite to within 0.0001 of h1, as for -2 and 2. The comparison with 0
// comes first because it guards the division.
bool Symmetric(double h1, double h2) { return h1 != 0.0 && std::fabs((h1 + h2) / h1) < 0.0001; }

// Turns the normals of two opposite faces to the side of l, which leads from the first face to the
// second, since InsideTestWedge wants both in the same sense. A face collapsed to a line has a
// zero normal and borrows that of its partner. If both are zero there is no direction to use, and
// the result is 0.
int OrientFacePair(V3 *n1, V3 *n2, const V3 &l)
{
    const bool zero1 = VecLengthSq(n1) == 0.0, zero2 = VecLengthSq(n2) == 0.0;
    if (zero1 && zero2)
        return 0;
    if (zero1)
        *n1 = *n2;
    if (zero2)
        *n2 = *n1;
    VecFaceForward(n1, &l);
    VecFaceForward(n2, &l);
    return 1;
}

// The four indices must follow the outline of the face. Their order decides the sign of the
// normal, so the caller orients it afterwards.
V3 QuadNormal(const V3 *P, int a, int b, int c, int d)
{
    const V3 quad[4] = {P[a], P[b], P[c], P[d]};
    V3 n = ZeroV3;
    PolygonNormal(&n, quad, 4);
    return n;
}

V3 RingNormal(const V3 *points, int n)
{
    V3 normal = ZeroV3;
    PolygonNormal(&normal, points, n);
    return normal;
}

}  // namespace

// Each case reads the entries of V, P and g that belong to its kind and adds first the test of the
// body, then a cut and the end caps where they apply. Where caps stand square to the axis they are
// folded into the body's test as bounds in its spare payload slots; tilted caps become tests of
// their own. Returns 0 when an allocation failed, and 1 otherwise, also for a node that gets no
// test. On 0 and on the early returns node->test is left as it was.
int BuildInsideTests(RenderContext *context, RenderNode *node, uint32_t)
{
    const NodeAttributes *attr = node->attr;
    const int kindByte = node->kind;
    if (kindByte < 10 || kindByte > 40)
        return 1;
    const NodeKind kind = KindOf(node);
    // The three elliptic cone kinds get their tests even when OF_NO_INSIDE is set; the flag is
    // honoured for the other kinds only.
    const bool ellipticCone =
        kind == NodeKind::EllipticCone || kind == NodeKind::EllipticCutCone || kind == NodeKind::EllipticCutConeThroughApex;
    if (!ellipticCone && (attr->flags & OF_NO_INSIDE))
        return 1;
    const V3 *V = attr->geometry;
    const V3 *P = attr->points;
    const double *g = attr->values;
    const bool open = attr->flags & OF_UNBOUNDED;
    const int cut = attr->cutMode;
    Chain chain;
    // The arguments are indices into V. What the third one means depends on the cut mode:
    // InsideTestPlanes reads it as a second normal, ignores it in mode 3 and takes it as the point
    // of the plane in mode 4.
    auto addCut = [&](int point, int n1, int n2) {
        if (cut != 0)
            chain.Add(InsideTestPlanes(context, &V[point], &V[n1], &V[n2], cut));
    };
    // Cleared by the cases whose solid is empty and by the flat kinds and Line, so that their test
    // is not tied to the screen outline.
    bool linkOutline = true;

    switch (kind) {
    case NodeKind::Sphere:
    case NodeKind::SphereSegment: {
        InsideTest *t = InsideTestNew(context, InsideTestKind::Sphere, 4 * sizeof(double));
        if (t) {
            // The fourth value is compared as a squared radius: InsideTestDisc fills the same kind
            // with a squared distance.
            Payload(t)[0] = V[0].x, Payload(t)[1] = V[0].y, Payload(t)[2] = V[0].z, Payload(t)[3] = g[0];
        }
        chain.Add(t);
        addCut(0, 5, 6);
        if (kind == NodeKind::SphereSegment) {
            // The two cap normals are stored facing each other, while the wedge wants them in one
            // sense, so one is negated. Without this, parallel caps would have a dot product of -1
            // and would not be recognised as a slab.
            const V3 n2 = Neg(V[4]);
            chain.Add(InsideTestWedge(context, &V[1], &V[2], &V[3], &n2));
        }
        break;
    }
    case NodeKind::Spheroid:
    case NodeKind::SpheroidSegment:
        chain.Add(InsideTestSpheroid(context, &V[0], &V[1], g[0], g[1]));
        addCut(0, 6, 7);
        if (kind == NodeKind::SpheroidSegment) {
            const V3 n2 = Neg(V[5]);
            chain.Add(InsideTestWedge(context, &V[2], &V[3], &V[4], &n2));
        }
        break;
    case NodeKind::Ellipsoid:
    case NodeKind::EllipsoidSegment:
        chain.Add(InsideTestEllipsoid(context, &V[0], g[0], g[1], g[2]));
        addCut(0, 8, 9);
        if (kind == NodeKind::EllipsoidSegment) {
            const V3 n2 = Neg(V[7]);
            chain.Add(InsideTestWedge(context, &V[4], &V[5], &V[6], &n2));
        }
        break;
    case NodeKind::Cylinder: {
        // Eight doubles although seven are filled here: slot 7 is kept for the length, which is
        // written below if the caps are square to the axis.
        InsideTest *t = InsideTestNew(context, InsideTestKind::Cylinder, 8 * sizeof(double));
        if (t) {
            double *p = Payload(t);
            p[0] = V[1].x, p[1] = V[1].y, p[2] = V[1].z, p[3] = V[0].x, p[4] = V[0].y, p[5] = V[0].z, p[6] = g[0];
        }
        chain.Add(t);
        addCut(1, 8, 9);
        if (!open && t) {
            // For unit vectors a cosine below 0.9999 means a tilt of more than about 0.81 degrees.
            // One tilted cap is enough to need the separate wedge.
            if (std::fabs(VecDot(&V[0], &V[3])) + 0.0001 < 1.0 || std::fabs(VecDot(&V[0], &V[6])) + 0.0001 < 1.0) {
                const V3 n2 = Neg(V[6]);
                chain.Add(InsideTestWedge(context, &V[1], &V[3], &V[4], &n2));
            } else {
                // Square caps need no second test: the kind is switched and the length g[1] goes
                // into the spare slot. The check of t above protects this write.
                SetKind(t, InsideTestKind::CappedCylinder);
                Payload(t)[7] = g[1];
            }
        }
        break;
    }
    case NodeKind::EllipticCylinder: {
        // A zero second half axis leaves no volume and would be divided by below, so the node gets
        // a test that holds no point.
        if (g[1] == 0.0) {
            chain.Add(InsideTestNew(context, InsideTestKind::Never, 0));
            linkOutline = false;
            break;
        }
        InsideTest *t = InsideTestNew(context, InsideTestKind::EllipticCylinder, 10 * sizeof(double));
        if (t) {
            double *p = Payload(t);
            p[0] = V[0].x, p[1] = V[0].y, p[2] = V[0].z, p[3] = V[1].x, p[4] = V[1].y, p[5] = V[1].z;
            p[6] = VecDot(&V[0], &V[2]);
            p[7] = VecDot(&V[1], &V[2]);
            // An ellipse with half axes g[0] and g[1] satisfies x*x + p[8]*y*y = p[9]. For 3 and 2
            // the slots are 2.25 and 9, and y = 2 at x = 0 gives 2.25 * 4 = 9.
            p[8] = (g[0] / g[1]) * (g[0] / g[1]);
            p[9] = g[0] * g[0];
        }
        chain.Add(t);
        addCut(2, 8, 9);
        if (!open) {
            V3 n1, n2;
            TriangleNormal(&n1, &V[2], &V[3], &V[4]);
            TriangleNormal(&n2, &V[5], &V[6], &V[7]);
            // The caps are known here by three points each, whose winding may differ. Turning both
            // normals along the line from the first cap to the second gives the wedge a matching
            // pair.
            const V3 axis = Minus(V[5], V[2]);
            VecFaceForward(&n1, &axis);
            VecFaceForward(&n2, &axis);
            chain.Add(InsideTestWedge(context, &V[2], &n1, &V[5], &n2));
        }
        break;
    }
    case NodeKind::Cone: {
        InsideTest *t = InsideTestCone(context, &V[0], &V[1], g[0]);
        chain.Add(t);
        addCut(0, 6, 7);
        if (open) {
            SetKind(t, InsideTestKind::ConeUpper);
        } else if (VecDot(&V[1], &V[3]) > -0.9999) {
            // The capped kind can only express a cap square to the axis, so a tilted one is left
            // to a half-space while the kind still restricts the cone to one side of its apex.
            SetKind(t, InsideTestKind::ConeUpper);
            chain.Add(InsideTestHalfSpace(context, &V[2], &V[3]));
        } else {
            SetKind(t, InsideTestKind::ConeCapped);
            // InsideTestCone stores the axis scaled by sqrt(g[0]), so the height must be scaled
            // too. With g[0] = 4 and g[1] = 3 the bound is 6, which is what a point at height 3
            // gives against an axis of length 2.
            SetBounds(t, 6, g[1] * std::sqrt(g[0]), 0.0);
        }
        break;
    }
    case NodeKind::CutCone:
    case NodeKind::CutConeThroughApex: {
        InsideTest *t = InsideTestCone(context, &V[0], &V[1], g[0]);
        chain.Add(t);
        addCut(0, 6, 7);
        // The payload is read next, so a failed test has to leave here; the chain already carries
        // the failure.
        if (!t)
            break;
        // This is the scaled axis from the payload, not V[1]. Heights measured with it are in the
        // same scale as the test's own dot products and go into the bounds without a further
        // factor.
        const V3 a{Payload(t)[3], Payload(t)[4], Payload(t)[5]};
        const bool through = kind == NodeKind::CutConeThroughApex;
        if (open) {
            // An open cone through its apex needs no bound and stays a double cone. Otherwise the
            // near cap limits it, as a bound when square to the axis and as a half-space when
            // tilted.
            if (!through) {
                if (VecParallel(&V[1], &V[5])) {
                    SetKind(t, InsideTestKind::ConeCappedCut);
                    const V3 toNear = Minus(V[4], V[0]);
                    SetBounds(t, 6, VecDot(&a, &toNear), 0.0);
                } else {
                    chain.Add(InsideTestHalfSpace(context, &V[4], &V[5]));
                }
            }
        } else if (VecDot(&V[1], &V[3]) > -0.9999 || VecDot(&V[1], &V[5]) + 0.0001 < 1.0) {
            // The tilt of the near cap is measured against the unit axis,
            // as for the elliptic cut cones.
            const V3 n1 = Neg(V[3]);
            chain.Add(InsideTestWedge(context, &V[2], &n1, &V[4], &V[5]));
        } else {
            const V3 toFar = Minus(V[2], V[0]), toNear = Minus(V[4], V[0]);
            const double h1 = VecDot(&a, &toFar), h2 = VecDot(&a, &toNear);
            // Caps at equal distances on both sides of the apex can share one squared bound.
            // Heights 2 and -2 are stored as 2 and 4, so a single comparison with 4 covers both
            // ends.
            if (through && Symmetric(h1, h2)) {
                SetKind(t, InsideTestKind::ConeSquaredBound);
                SetBounds(t, 6, h1, h2 * h2);
            } else {
                SetKind(t, InsideTestKind::ConeBetween);
                SetBounds(t, 6, h1, h2);
            }
        }
        break;
    }
    case NodeKind::EllipticCone:
    case NodeKind::EllipticCutCone:
    case NodeKind::EllipticCutConeThroughApex: {
        InsideTest *t = InsideTestEllipticCone(context, &V[0], &V[1], &V[2], &V[3], g[0], g[1]);
        chain.Add(t);
        addCut(0, 8, 9);
        if (!t)
            break;
        if (open) {
            if (kind == NodeKind::EllipticCone) {
                SetKind(t, InsideTestKind::EllipticConeUpper);
            } else if (kind == NodeKind::EllipticCutCone) {
                if (VecParallel(&V[1], &V[7])) {
                    SetKind(t, InsideTestKind::EllipticConeBeyond);
                    const V3 toNear = Minus(V[6], V[0]);
                    // The elliptic cone keeps its axis unscaled, so heights are taken along V[1]
                    // itself, unlike those of the round cone. Slots 14 and 15 follow the fourteen
                    // values that InsideTestEllipticCone writes.
                    SetBounds(t, 14, VecDot(&V[1], &toNear), 0.0);
                } else {
                    chain.Add(InsideTestHalfSpace(context, &V[6], &V[7]));
                }
            }
        } else {
            const bool tilted = VecDot(&V[1], &V[5]) > -0.9999;
            if (kind == NodeKind::EllipticCone) {
                if (tilted) {
                    SetKind(t, InsideTestKind::EllipticConeUpper);
                    chain.Add(InsideTestHalfSpace(context, &V[4], &V[5]));
                } else {
                    SetKind(t, InsideTestKind::EllipticConeCapped);
                    SetBounds(t, 14, g[2], 0.0);
                }
            } else if (tilted || VecDot(&V[1], &V[7]) + 0.0001 < 1.0) {
                const V3 n1 = Neg(V[5]);
                chain.Add(InsideTestWedge(context, &V[4], &n1, &V[6], &V[7]));
            } else {
                const V3 toFar = Minus(V[4], V[0]), toNear = Minus(V[6], V[0]);
                const double h1 = VecDot(&V[1], &toFar), h2 = VecDot(&V[1], &toNear);
                if (kind == NodeKind::EllipticCutConeThroughApex && Symmetric(h1, h2)) {
                    SetKind(t, InsideTestKind::EllipticConeSquared);
                    SetBounds(t, 14, h1, h2 * h2);
                } else {
                    SetKind(t, InsideTestKind::EllipticConeBetween);
                    SetBounds(t, 14, h1, h2);
                }
            }
        }
        break;
    }
    case NodeKind::Hyperboloid:
    case NodeKind::EllipticHyperboloid: {
        const bool elliptic = kind == NodeKind::EllipticHyperboloid;
        InsideTest *t = elliptic ? InsideTestGeneralQuadric(context, &V[0], g[0], g[1], g[2])
                                 : InsideTestQuadric(context, &V[0], &V[1], g[0], g[1]);
        chain.Add(t);
        // The round kind stores a centre and one axis before its caps, the elliptic kind a centre
        // and three axes. All later indices count from there: two point and normal pairs, then the
        // two cut vectors.
        const int caps = elliptic ? 4 : 2;
        addCut(0, caps + 4, caps + 5);
        if (!open && t) {
            if (VecParallel(&V[1], &V[caps + 1]) && VecParallel(&V[1], &V[caps + 3])) {
                const V3 toFar = Minus(V[caps], V[0]), toNear = Minus(V[caps + 2], V[0]);
                const double h1 = VecDot(&V[1], &toFar), h2 = VecDot(&V[1], &toNear);
                // The first slot after the values filled by the constructor: 8 for the quadric and
                // 15 for the general one. It must follow any change in those layouts.
                const int at = elliptic ? 15 : 8;
                if (Symmetric(h1, h2)) {
                    SetKind(t, elliptic ? InsideTestKind::GeneralQuadricSquared : InsideTestKind::QuadricSquared);
                    SetBounds(t, at, h1, h2 * h2);
                } else {
                    SetKind(t, elliptic ? InsideTestKind::GeneralQuadricBetween : InsideTestKind::QuadricBetween);
                    SetBounds(t, at, h1, h2);
                }
            } else {
                const V3 n1 = Neg(V[caps + 1]);
                chain.Add(InsideTestWedge(context, &V[caps], &n1, &V[caps + 2], &V[caps + 3]));
            }
        }
        break;
    }
    case NodeKind::Cube: {
        V3 e1 = Minus(P[1], P[0]), e2 = Minus(P[3], P[0]), e3 = Minus(P[4], P[0]);
        if (!open) {
            InsideTest *t = InsideTestNew(context, InsideTestKind::Box, 15 * sizeof(double));
            if (t) {
                V3 n[3] = {Cross(e1, e2), Cross(e2, e3), Cross(e3, e1)};
                // For each face normal, the edge that leads to the opposite face: the normal of e1
                // and e2 is paired with e3, and so on round.
                const V3 *far[3] = {&e3, &e1, &e2};
                double h[3];
                for (int i = 0; i < 3; ++i) {
                    VecNormalizeKeepZero(&n[i]);
                    h[i] = VecDot(&n[i], far[i]);
                    // Makes the distance between opposite faces non-negative whatever the
                    // handedness of the corners. With e1 = (1, 0, 0), e2 = (0, 1, 0) and e3 = (0,
                    // 0, -2) the first normal (0, 0, 1) gives -2 and becomes (0, 0, -1) with
                    // distance 2.
                    if (h[i] < 0.0) {
                        VecNegate(&n[i]);
                        h[i] = -h[i];
                    }
                }
                double *p = Payload(t);
                const V3 o = P[0];
                const V3 all[4] = {o, n[0], n[1], n[2]};
                for (int i = 0; i < 4; ++i)
                    p[3 * i] = all[i].x, p[3 * i + 1] = all[i].y, p[3 * i + 2] = all[i].z;
                p[12] = h[0], p[13] = h[1], p[14] = h[2];
            }
            chain.Add(t);
        } else {
            V3 u3 = e3;
            VecNormalizeKeepZero(&u3);
            // The open box runs on along e3, so only its cross-section counts. The parts of e1 and
            // e2 along e3 are removed before their lengths are taken.
            VecReject(&e1, &e1, &u3);
            VecReject(&e2, &e2, &u3);
            const double l1 = VecNormalizeKeepZero(&e1), l2 = VecNormalizeKeepZero(&e2);
            chain.Add(InsideTestParallelogram(context, &P[0], &e1, &e2, l1, l2));
        }
        break;
    }
    case NodeKind::Pyramid: {
        V3 e[4];
        for (int i = 0; i < 4; ++i)
            e[i] = Minus(P[i + 1], P[0]);
        // Each side plane passes through the apex P[0] and two neighbouring base corners. It is
        // turned towards a base corner not on it, so its normal points into the solid.
        const V3 s0 = ScaledByDot(Cross(e[0], e[1]), e[2]);
        const V3 s1 = ScaledByDot(Cross(e[1], e[2]), e[0]);
        const V3 s2 = ScaledByDot(Cross(e[2], e[3]), e[0]);
        const V3 s3 = ScaledByDot(Cross(e[3], e[0]), e[1]);
        chain.Add(InsideTestHalfSpace(context, &P[0], &s0));
        chain.Add(InsideTestHalfSpace(context, &P[0], &s1));
        chain.Add(InsideTestHalfSpace(context, &P[0], &s2));
        chain.Add(InsideTestHalfSpace(context, &P[0], &s3));
        if (!open) {
            // The edge e[0] leads from the apex to the base, so the sign -1 turns this normal back
            // towards the apex, again into the solid.
            const V3 base = ScaledByDot(Cross(Minus(P[2], P[1]), Minus(P[4], P[1])), e[0], -1.0);
            chain.Add(InsideTestHalfSpace(context, &P[1], &base));
        }
        break;
    }
    case NodeKind::CutPyramid: {
        V3 a1 = QuadNormal(P, 0, 1, 5, 4), a2 = QuadNormal(P, 2, 3, 7, 6);
        V3 b1 = QuadNormal(P, 3, 0, 4, 7), b2 = QuadNormal(P, 1, 2, 6, 5);
        V3 c1 = QuadNormal(P, 0, 1, 2, 3), c2 = QuadNormal(P, 4, 5, 6, 7);
        const bool pairs = OrientFacePair(&a1, &a2, Minus(P[3], P[0])) & OrientFacePair(&b1, &b2, Minus(P[1], P[0])) &
                           OrientFacePair(&c1, &c2, Minus(P[4], P[0]));
        // If both faces of a pair have collapsed, no slab can be formed for that direction and the
        // solid counts as empty.
        if (!pairs) {
            chain.Add(InsideTestNew(context, InsideTestKind::Never, 0));
            linkOutline = false;
            break;
        }
        chain.Add(InsideTestWedge(context, &P[0], &a1, &P[3], &a2));
        chain.Add(InsideTestWedge(context, &P[0], &b1, &P[1], &b2));
        if (!open)
            chain.Add(InsideTestWedge(context, &P[0], &c1, &P[4], &c2));
        break;
    }
    case NodeKind::Polyhedron: {
        // The points are two rings of equal size, one after the other: with 12 points the rings
        // start at P[0] and P[6].
        const int a = attr->pointCount / 2;
        V3 axis = Minus(P[a], P[0]);
        VecNormalizeKeepZero(&axis);
        chain.Add(InsideTestPolygonPrism(context, P, a, &axis));
        if (!open) {
            V3 bottom = RingNormal(P, a), top = RingNormal(P + a, a);
            VecFaceForward(&bottom, &axis);
            VecFaceForward(&top, &axis);
            chain.Add(InsideTestWedge(context, &P[0], &bottom, &P[a], &top));
        }
        break;
    }
    case NodeKind::Polymid:
    case NodeKind::CutPolymid: {
        const bool cutPolymid = kind == NodeKind::CutPolymid;
        const int a = cutPolymid ? attr->pointCount / 2 : attr->pointCount - 1;
        const V3 *base = cutPolymid ? P : P + 1;
        V3 apex = P[0];
        if (cutPolymid) {
            // A cut polymid does not store its apex. It is found where two of the side edges,
            // prolonged, meet.
            V3 d1 = Minus(P[a], P[0]), d2 = Minus(P[a + 1], P[1]);
            VecNormalizeKeepZero(&d1);
            VecNormalizeKeepZero(&d2);
            LineIntersection(&P[0], &P[1], &d1, &d2, &apex);
        }
        V3 n = RingNormal(base, a);
        const V3 toBase = Minus(base[0], apex);
        double w = VecDot(&n, &toBase);
        // Points the normal from the apex to the base, so that w is the non-negative distance
        // between the apex and the base plane.
        if (w < 0.0) {
            VecNegate(&n);
            w = -w;
        }
        // The polygon hangs in the payload of the central test and is not added to the chain. In
        // the chain it would be asked about the point itself, not about its image seen from the
        // apex.
        InsideTest *polygon = InsideTestPolygon(context, base, a, &n);
        InsideTest *t = polygon ? InsideTestNew(context, InsideTestKind::CentralPolygon, sizeof(InsideCentralPolygon))
                                : nullptr;
        if (t) {
            auto *c = static_cast<InsideCentralPolygon *>(t->payload);
            c->apex = apex;
            c->polygon = polygon;
            c->normal = n;
            c->w = w;
        }
        chain.Add(t);
        if (!cutPolymid) {
            // The cone of lines through the apex also reaches behind it. The half-space removes
            // that part, and for a closed solid the slab from the apex to distance w removes it
            // together with what lies beyond the base.
            if (open)
                chain.Add(InsideTestHalfSpace(context, &P[0], &n));
            else
                chain.Add(InsideTestSlab(context, &P[0], &n, w));
        } else if (!open) {
            V3 top = RingNormal(P + a, a);
            const V3 up = Minus(P[a], apex);
            VecFaceForward(&top, &up);
            chain.Add(InsideTestWedge(context, &P[0], &n, &P[a], &top));
        }
        break;
    }
    case NodeKind::TriangularPolyhedron: {
        const V3 e1 = Minus(P[1], P[0]), e2 = Minus(P[2], P[0]), e3 = Minus(P[3], P[0]);
        const V3 s1 = ScaledByDot(Cross(e1, e3), e2), s2 = ScaledByDot(Cross(e2, e3), e1);
        chain.Add(InsideTestHalfSpace(context, &P[0], &s1));
        chain.Add(InsideTestHalfSpace(context, &P[0], &s2));
        // This side holds the edge from P[1] to P[2], opposite P[0]. Since e2 leads from P[0]
        // towards it, the sign -1 turns the normal back into the solid.
        const V3 s3 = ScaledByDot(Cross(e3, Minus(P[1], P[2])), e2, -1.0);
        chain.Add(InsideTestHalfSpace(context, &P[1], &s3));
        if (!open) {
            V3 bottom = Cross(e1, e2), top = Cross(Minus(P[4], P[3]), Minus(P[5], P[3]));
            VecFaceForward(&bottom, &e3);
            VecFaceForward(&top, &e3);
            chain.Add(InsideTestWedge(context, &P[0], &bottom, &P[3], &top));
        }
        break;
    }
    case NodeKind::Triset:
    case NodeKind::Mesh:
        chain.Add(InsideTestNew(context, InsideTestKind::Never, 0));
        linkOutline = false;
        break;
    case NodeKind::Line: {
        const V3 normal = RingNormal(P, attr->pointCount);
        // For this kind mode 3 selects the spline outline instead of a cutting plane, so addCut is
        // not used.
        if (cut == 3)
            chain.Add(InsideTestCurvePrism(context, P, attr->pointCount, &normal));
        else
            chain.Add(InsideTestPolygonPrism(context, P, attr->pointCount, &normal));
        linkOutline = false;
        break;
    }
    case NodeKind::Rectangle:
    case NodeKind::Polygon:
    case NodeKind::Circle:
    case NodeKind::Ellipse:
        // A flat object has no volume; its inside is one side of its plane, the side of V[1].
        chain.Add(InsideTestHalfSpace(context, &V[0], &V[1]));
        linkOutline = false;
        break;
    default:
        return 1;
    }
    if (chain.failed)
        return 0;
    if (chain.head && chain.head->next) {
        if (!InsideTestAttach(context, node, chain.head))
            return 0;
    } else {
        node->test = chain.head;
    }
    // The mask goes on the head test, which is the group if there is one. Only its address is
    // kept, so the outline has to live as long as the test.
    if (node->test && linkOutline && node->screenClass == SCREEN_OUTLINED && node->outline)
        node->test->outlineMask = &node->outline->mask;
    return 1;
}
