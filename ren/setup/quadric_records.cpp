// Records of the quadric shapes. Each chain is the main surface (clipped by
// the cap test and the cut test), then the end caps as plane records with a
// disc or the quadric itself as their boundary, then the faces of a sector
// or chord cut. Caps that cannot cross inside the solid are one-sided.
#include "ren/setup/quadric_records.h"

#include "core/vector_ops.h"
#include "model/geom/geometry.h"
#include "model/object_node.h"
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/render_record.h"
#include "ren/setup/inside_test.h"
#include "ren/setup/prepare_objects.h"
#include "ren/setup/record_geometry.h"

#include <cmath>
#include <utility>

namespace {

// Turns the geometry and values already prepared for a quadric node into a linked chain of render
// records, with one entry function per shape. Each sets up a Builder, fills the main record with
// precomputed terms and inside tests, then appends the caps and slice faces that the shape, its
// flags and its cut mode call for. The array g is read by fixed index: centre or axes first, then
// cap data, then two cut entries, then rim or corner points where the shape has them, so the index
// passed as cut differs by shape. A failure is remembered in the Builder and returned at the end,
// and records chained before it stay reachable through first and last.
constexpr int kCut3 = 3, kChord = 4;

// Where the preparation of a whole cone keeps its cut data (the rim points
// follow): right after the base centre and normal.
constexpr int kConeCut = 4, kEllipticConeCut = 6;

// The chain being built and what its builders share.
struct Builder {
    RenderContext *context;
    RenderNode *node;
    // The caller's head and tail slots. The constructor clears both, so a return before the first
    // Add leaves an empty chain rather than stale pointers.
    RenderRecord **first, **last;
    uint32_t flags;
    NodeAttributes *a;
    const V3 *g;
    const double *v;
    // A copy of the node flag, not a live view of it. The sphere, spheroid and ellipsoid builders
    // switch it off for their own run without changing the node.
    bool unbounded;
    bool failed = false;

    Builder(RenderContext *c, RenderNode *n, RenderRecord **f, RenderRecord **l, uint32_t fl)
        : context(c), node(n), first(f), last(l), flags(fl), a(n->attr), g(n->attr->geometry), v(n->attr->values),
          unbounded(n->attr->flags & OF_UNBOUNDED)
    {
        *first = *last = nullptr;
    }
    // 0 means no cut. Modes 3 and 4 use one plane whose normal is g[cut]; for mode 4 the next
    // entry is a point on that plane, not a second normal. The remaining modes use two planes,
    // with normals g[cut] and g[cut + 1].
    int Mode() const { return a->cutMode; }
    void Add(RenderRecord *r)
    {
        // Null is ignored. The record's own next pointer is not written here, so it must already
        // be null when the record arrives, or the chain would not end at it.
        if (!r)
            return;
        (*last ? (*last)->next : *first) = r;
        *last = r;
    }
    // Records a failed allocation; answers whether the step went well.
    bool Ok(bool ok)
    {
        // Once set, the flag stays set: a later success cannot clear it. Steps can therefore run
        // on after a failure and Result still reports it.
        failed = failed || !ok;
        return ok;
    }
    bool Test(RenderRecord *r, InsideTest *t) { return Ok(RecordAddTest(r, t) == 1); }
    int Result() const { return failed ? BUILD_NO_MEMORY : BUILD_DONE; }
};

V3 Unit(V3 v)
{
    VecNormalize(&v);
    return v;
}

V3 Diff(const V3 &from, const V3 &to)
{
    V3 d;
    return *VecSub(&d, &from, &to);
}

// (to - from) . d
double AlongFrom(const V3 &from, const V3 &to, const V3 &d)
{
    const V3 v = Diff(from, to);
    return VecDot(&v, &d);
}

// The axis stored in a record: its axis class picks the kind's last digit,
// and an axis along x, y or z points the positive way.
int AxisKind(int base, V3 *axis)
{
    // Callers pass the record's copy of the axis, so g keeps the node's direction. Turning the
    // axis round is harmless to the surface, which is the same for both directions. For example
    // (0, -1, 0) of class 2 becomes (0, 1, 0) and the kind becomes base + 2.
    const int cls = NormalClass(axis);
    if (cls >= 1 && cls <= 3) {
        double &c = cls == 1 ? axis->x : cls == 2 ? axis->y : axis->z;
        if (c < 0.0)
            VecNegate(axis);
    }
    return base + cls;
}

// 1 added to the axis's own component for the axis classes 1 to 3.
void AddAxisOne(V3 *term, int kind)
{
    // Recovers the axis class from the kind, which works because AxisKind added it to a base
    // ending in 0. Other classes leave the term as it is.
    const int cls = kind % 10;
    if (cls == 1)
        term->x += 1.0;
    else if (cls == 2)
        term->y += 1.0;
    else if (cls == 3)
        term->z += 1.0;
}

// The cut test of the main surface at its reference point.
void MainCut(Builder &b, RenderRecord *r, const V3 &reference, int cut)
{
    if (b.Mode() != 0)
        b.Test(r, InsideTestPlanes(b.context, &reference, &b.g[cut], &b.g[cut + 1], b.Mode()));
}

// The face cut test of a cap or slice plane: the cap centre, or for a chord
// the chord point carried along the axis onto the plane.
void FaceCut(Builder &b, RenderRecord *r, const V3 &centre, const V3 &normal, const V3 &axis, int cut)
{
    if (b.Mode() == 0)
        return;
    // The 2D test needs a point lying in the plane of the cap. A chord's own point usually lies
    // elsewhere, so it is slid along the axis until it meets that plane. If the line and the plane
    // do not meet, the cap centre stands in.
    V3 q = centre;
    if (b.Mode() == kChord && !LinePlaneIntersect(&q, &b.g[cut + 1], &axis, &centre, &normal))
        q = centre;
    b.Test(r, InsideTestCut2D(b.context, &q, &normal, &b.g[cut], &b.g[cut + 1], b.Mode()));
}

// A cap plane record with boundKind 3, one-sided when the caps cannot cross.
PlaneRecord *NewCap(Builder &b, const V3 &centre, const V3 &normal, bool oneSided)
{
    PlaneRecord *cap = BuildPlaneRecord(b.context, b.node, b.flags, &centre, &normal);
    // A null result has already set the failure flag, so callers only need to stop; they have no
    // error of their own to report.
    if (!b.Ok(cap != nullptr))
        return nullptr;
    cap->boundKind = BOUND_FACE;
    if (oneSided)
        MarkOneSided(cap, b.flags);
    return cap;
}

// A square cap: a disc of the radius with an octagon outline.
void SquareCap(Builder &b, PlaneRecord *cap, double radius, const V3 *in1 = nullptr)
{
    V3 e1, e2;
    // A given direction fixes where the octagon starts, which lets the cylinder line it up with
    // its stored rim point. Without one, any perpendicular pair in the plane will do, since a disc
    // looks the same from every direction.
    if (in1) {
        e1 = Unit(*in1);
        VecCross(&e2, &e1, &cap->normal);
        VecNormalize(&e2);
    } else {
        PerpendicularPair(&cap->normal, &e1, &e2);
    }
    VecScaleBy(&e1, radius);
    VecScaleBy(&e2, radius);
    V3 rim;
    VecAdd(&rim, &cap->centre, &e1);
    cap->boundRadius = radius;
    // Without its disc test the cap would be an unlimited plane, so it is not registered. The
    // failure is already noted.
    if (!b.Test(cap, InsideTestDisc(b.context, &cap->centre, &rim, &cap->normal)))
        return;
    V3 octagon[8];
    EllipseOctagon(octagon, &cap->centre, &e1, &e2);
    b.Ok(RegisterRecordOutline(b.context, b.node, cap, octagon, 8) == 1);
}

// A cap bounded by the four bound points of its plane.
void PointsCap(Builder &b, PlaneRecord *cap, const V3 *corners)
{
    // The farthest of the four corners from the centre gives a radius that encloses the whole
    // outline, even when the corners are not symmetric about the centre.
    cap->boundRadius = PointMaxDistance(&cap->centre, corners, 4);
    b.Ok(RegisterRecordOutline(b.context, b.node, cap, corners, 4) == 1);
}

// Registers a main surface with its bound.
void FinishMain(Builder &b, RenderRecord *r, double radius)
{
    // An unbounded surface has no enclosing radius, so its bound fields are left as the record was
    // created. The record joins the chain even if registering it fails; the failure shows in the
    // result.
    if (!b.unbounded) {
        r->boundKind = BOUND_SOLID;
        r->boundRadius = radius;
    }
    b.Ok(RegisterRecord(b.context, b.node, r) == 1);
    b.Add(r);
}

// ---- slice faces ------------------------------------------------------

const V3 *Reference(const Builder &b, int cut, int which)
{
    // Gives the cut entry that a slice face takes its side from. Mode 1 gives none, matching
    // SliceFacesEllipsoid, where it is also the two-plane mode whose faces are not one-sided.
    // Single-plane modes have a reference for face 0 alone, because their second entry is not the
    // normal of another face.
    const int mode = b.Mode();
    if (mode == 1)
        return nullptr;
    if (mode == kCut3 || mode == kChord)
        return which == 0 ? &b.g[cut] : nullptr;
    return &b.g[cut + which];
}

// The record is taken by reference on purpose. Callers write AddFace(b, Build(&r, ...), r), and
// C++ does not fix the order in which arguments are evaluated, so a copy of r could be read before
// the build call has set it. The reference is read only in the body, after the call.
void AddFace(Builder &b, int made, RenderRecord *const &r)
{
    if (b.Ok(made == 1))
        b.Add(r);
}

void SliceFacesCylinder(Builder &b, const V3 &P, const V3 &Q, int corners, int cut)
{
    if (b.Mode() == 0)
        return;
    // Corners come in pairs along the axis: c[0] and c[1] are the P and Q ends of the first edge,
    // c[2] and c[3] those of the second.
    const V3 *c = &b.g[corners];
    RenderRecord *r = nullptr;
    const bool single = b.Mode() == kCut3 || b.Mode() == kChord;
    if (!b.unbounded && single) {
        // The last two corners are swapped so that the outline runs round the face. In stored
        // order 0, 1, 2, 3 it would cross itself.
        const V3 face[4] = {c[0], c[1], c[3], c[2]};
        AddFace(b, BuildPolygonRecord(b.context, &r, b.node, b.flags, face, 4, true, Reference(b, cut, 0)), r);
    } else if (!b.unbounded) {
        // With two planes each face is a rectangle-like strip from the centre line PQ out to one
        // edge of the surface.
        const V3 f1[4] = {P, Q, c[1], c[0]}, f2[4] = {P, Q, c[3], c[2]};
        AddFace(b, BuildPolygonRecord(b.context, &r, b.node, b.flags, f1, 4, true, Reference(b, cut, 0)), r);
        AddFace(b, BuildPolygonRecord(b.context, &r, b.node, b.flags, f2, 4, true, Reference(b, cut, 1)), r);
    } else if (single) {
        AddFace(b,
                BuildParallelogramRecord(b.context, &r, b.node, b.flags, &c[0], &c[2], &c[1], true, true,
                                         Reference(b, cut, 0)),
                r);
    } else {
        AddFace(b,
                BuildParallelogramRecord(b.context, &r, b.node, b.flags, &P, &c[0], &Q, true, true,
                                         Reference(b, cut, 0)),
                r);
        AddFace(b,
                BuildParallelogramRecord(b.context, &r, b.node, b.flags, &P, &c[2], &Q, true, true,
                                         Reference(b, cut, 1)),
                r);
    }
}

void SliceFacesCone(Builder &b, const V3 &A, const V3 &B, int rims, int cut)
{
    if (b.Mode() == 0)
        return;
    const V3 *c = &b.g[rims];
    RenderRecord *r = nullptr;
    if (b.Mode() == kCut3 || b.Mode() == kChord) {
        // A single plane gives one triangle from the apex A to both rim points. The two rim points
        // are handed over in the opposite order when the face is unbounded.
        const V3 &p1 = b.unbounded ? c[0] : c[1], &p2 = b.unbounded ? c[1] : c[0];
        AddFace(b,
                BuildTriangleRecord(b.context, &r, b.node, b.flags, &A, &p1, &p2, b.unbounded, true,
                                    Reference(b, cut, 0), nullptr),
                r);
        return;
    }
    // With two planes each face has the apex, the base centre and one rim point as its corners, so
    // the faces share the edge AB.
    for (int i = 0; i < 2; ++i)
        AddFace(b,
                BuildTriangleRecord(b.context, &r, b.node, b.flags, &A, &B, &c[i], b.unbounded, true,
                                    Reference(b, cut, i), nullptr),
                r);
}

void SliceFacesCutCone(Builder &b, const V3 &F, const V3 &N, int rims, int cut, const V3 *nearNormal)
{
    if (b.Mode() == 0)
        return;
    // The pairing differs from the cylinder's: c[0] and c[1] both lie on the rim at F, c[2] and
    // c[3] on the rim at N. The face outlines below depend on this, for example F, N, c[2], c[0]
    // for the first plane.
    const V3 *c = &b.g[rims];
    const bool single = b.Mode() == kCut3 || b.Mode() == kChord;
    // Both slots start as null, because a single-plane cut fills only the first and the loop below
    // skips the other.
    RenderRecord *made[2] = {nullptr, nullptr};
    if (!b.unbounded && single) {
        const V3 face[4] = {c[0], c[1], c[3], c[2]};
        b.Ok(BuildPolygonRecord(b.context, &made[0], b.node, b.flags, face, 4, true, Reference(b, cut, 0)) == 1);
    } else if (!b.unbounded) {
        const V3 f1[4] = {F, N, c[2], c[0]}, f2[4] = {F, N, c[3], c[1]};
        b.Ok(BuildPolygonRecord(b.context, &made[0], b.node, b.flags, f1, 4, true, Reference(b, cut, 0)) == 1);
        b.Ok(BuildPolygonRecord(b.context, &made[1], b.node, b.flags, f2, 4, true, Reference(b, cut, 1)) == 1);
    } else if (single) {
        b.Ok(BuildQuadRecord(b.context, &made[0], b.node, b.flags, &c[0], &c[1], &c[2], &c[3],
                             Reference(b, cut, 0)) == 1);
    } else {
        b.Ok(BuildQuadRecord(b.context, &made[0], b.node, b.flags, &c[0], &F, &c[2], &N, Reference(b, cut, 0)) ==
             1);
        b.Ok(BuildQuadRecord(b.context, &made[1], b.node, b.flags, &F, &c[1], &N, &c[3], Reference(b, cut, 1)) ==
             1);
    }
    for (RenderRecord *r : made) {
        if (!r)
            continue;
        // The quads reach past the end at N, so a near plane is needed to stop them there. The
        // test is added before the record is registered. Shapes without such an end pass a null
        // normal and get no test.
        if (b.unbounded && nearNormal)
            b.Test(r, InsideTestHalfSpace(b.context, &N, nearNormal));
        if (b.unbounded)
            b.Ok(RegisterRecord(b.context, b.node, r) == 1);
        b.Add(r);
    }
}

// The cut planes through the centre of an ellipsoid-family solid; `bound`
// makes the solid's own test for each face.
template <class MakeTest>
void SliceFacesEllipsoid(Builder &b, int cut, const V3 *capData, MakeTest bound)
{
    if (b.Mode() == 0)
        return;
    const V3 &centre = b.g[0];
    const V3 &n1 = b.g[cut], &n2 = b.g[cut + 1];
    // Builds one face as a full plane and then narrows it: by the edge test where two planes meet,
    // by the solid's own test, and by the two cap planes of a segment. The edge is null for
    // single-plane cuts, which have no meeting line.
    auto face = [&](const V3 &point, const V3 &normal, bool oneSided, InsideTest *edge) {
        PlaneRecord *r = BuildPlaneRecord(b.context, b.node, b.flags, &point, &normal);
        if (!b.Ok(r != nullptr))
            return;
        r->boundKind = BOUND_FACE;
        r->boundRadius = b.a->radius;
        if (oneSided)
            SetFaceSide(r, &normal, b.flags);
        if (edge)
            b.Test(r, edge);
        b.Test(r, bound(normal));
        if (capData)
            b.Ok(RecordAddCapTest(b.context, r, capData) == 1);
        b.Ok(RegisterRecord(b.context, b.node, r) == 1);
        b.Add(r);
    };
    if (b.Mode() == kCut3) {
        face(centre, n1, true, nullptr);
    } else if (b.Mode() == kChord) {
        // For a chord the second entry is the point the plane goes through, so the face need not
        // contain the centre.
        face(n2, n1, true, nullptr);
    } else {
        V3 line, g1, g2;
        // The two planes meet in a line through the centre, and each face must end there. g1 is
        // the part of n2 that lies in the first plane, so it points across that line towards the
        // side n2 faces. With n1 = (1, 0, 0) and n2 = (0.6, 0.8, 0), the line runs along z and g1
        // is (0, 0.8, 0).
        VecCross(&line, &n1, &n2);
        VecReject(&g1, &n2, &n1);
        VecReject(&g2, &n1, &n2);
        const bool oneSided = b.Mode() == 2;
        // Checked before the face is built, because the face lambda takes a null edge to mean that
        // no edge is wanted and would go on without it.
        InsideTest *e1 = InsideTestHalfPlane(b.context, &centre, &g1, &line, &n1);
        if (!b.Ok(e1 != nullptr))
            return;
        face(centre, n1, oneSided, e1);
        InsideTest *e2 = InsideTestHalfPlane(b.context, &centre, &g2, &line, &n2);
        if (!b.Ok(e2 != nullptr))
            return;
        face(centre, n2, oneSided, e2);
    }
}

// Caps of the ellipsoid family and hyperboloids: square ones get a disc of
// the radius the callback gives for the cap's offset along the axis, tilted
// ones the solid's own test and the node's outline.
template <class SquareRadius, class MakeTest>
void AxialCaps(Builder &b, int capIndex, const V3 &axis, bool oneSided, SquareRadius squareRadius, MakeTest solid,
               int cut)
{
    for (int i = 0; i < 2; ++i) {
        if (b.a->flags & (i == 0 ? OF_NO_CAP1 : OF_NO_CAP2))
            continue;
        // Each cap takes two entries of g, its centre and its normal, starting at capIndex.
        const V3 &centre = b.g[capIndex + 2 * i], &normal = b.g[capIndex + 2 * i + 1];
        PlaneRecord *cap = NewCap(b, centre, normal, oneSided);
        if (!cap)
            return;
        // A plane square to the axis cuts these solids in a circle, so a disc is enough. A tilted
        // one cuts an ellipse, and the solid's own test is used to find its edge. Either way the
        // cap is registered before the cut test is added.
        if (VecParallel(&normal, &axis)) {
            const double z = AlongFrom(b.g[0], centre, axis);
            SquareCap(b, cap, squareRadius(z));
        } else {
            cap->boundRadius = b.a->radius;
            b.Test(cap, solid(normal));
            b.Ok(RegisterRecord(b.context, b.node, cap) == 1);
        }
        FaceCut(b, cap, centre, normal, axis, cut);
        b.Add(cap);
    }
}

}  // namespace

int BuildCylinderRecords(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                         uint32_t flags)
{
    Builder b(context, node, first, last, flags);
    const V3 *g = b.g;
    auto *r = NewRecord<CylinderRecord>(context, node, flags);
    if (!r)
        return BUILD_NO_MEMORY;
    // The node stores the squared radius for a cylinder, while the elliptic cylinder below stores
    // its two half-axes unsquared.
    const double radius = std::sqrt(b.v[0]);
    r->axis = g[0];
    r->kind = static_cast<uint8_t>(AxisKind(RK_CYLINDER, &r->axis));
    r->inverseRadius = 1.0 / radius;
    r->radiusSq = b.v[0];
    VecMidpoint(&r->centre, &g[1], &g[4]);
    MainCut(b, r, g[1], 8);
    FinishMain(b, r, b.a->radius);
    // Set after FinishMain, which would otherwise overwrite it with the general solid bound.
    r->boundKind = BOUND_CYLINDER;
    if (b.unbounded)
        return b.Result();
    const V3 capData[4] = {g[1], g[3], g[4], g[6]};
    b.Ok(RecordAddCapTest(context, r, capData) == 1);
    // When the two cap planes do not cross inside the solid, each cap can be seen from one side
    // only, and NewCap marks it so.
    const bool f = CapsDisjoint(&g[1], &g[3], &g[4], &g[6], radius);
    // Outside grey mode and with no build flags, both caps are built even if the node asks for
    // none. In the other cases the no-cap flags decide.
    const bool always = context->settings.renderMode != RENDER_GREY && flags == 0;
    for (int i = 0; i < 2; ++i) {
        if (!always && (b.a->flags & (i == 0 ? OF_NO_CAP1 : OF_NO_CAP2)))
            continue;
        const V3 &centre = g[1 + 3 * i], &rim = g[2 + 3 * i], &normal = g[3 + 3 * i];
        PlaneRecord *cap = NewCap(b, centre, normal, f);
        if (!cap)
            return b.Result();
        const double cosine = VecDot(&normal, &r->axis);
        // Within about 0.8 degrees of square (cosine 0.9999) the cap is treated as a circle.
        // Beyond that it is an ellipse.
        if (std::fabs(cosine) + 0.0001 >= 1.0) {
            const V3 out = Diff(centre, rim);
            SquareCap(b, cap, radius, &out);
        } else {
            b.Test(cap, InsideTestCylinder(context, &r->centre, &r->axis, radius));
            // A tilted plane stretches the circle along the slope: with radius 1 and cosine 0.5
            // the long half-axis is 2, while the short one stays 1. e1 follows the slope and e2
            // runs across it, so the four corners enclose the ellipse. A negative cosine only
            // turns e1 round, which gives the same corners.
            cap->boundRadius = radius / std::fabs(cosine);
            V3 e1, e2;
            VecReject(&e1, &r->axis, &cap->normal);
            VecNormalize(&e1);
            VecScaleBy(&e1, radius / cosine);
            VecCross(&e2, &e1, &cap->normal);
            VecNormalize(&e2);
            VecScaleBy(&e2, radius);
            V3 corners[4];
            ParallelogramCorners(corners, &centre, &e1, &e2);
            b.Ok(RegisterRecordOutline(context, node, cap, corners, 4) == 1);
        }
        FaceCut(b, cap, centre, normal, r->axis, 8);
        b.Add(cap);
    }
    SliceFacesCylinder(b, g[1], g[4], 10, 8);
    return b.Result();
}

int BuildEllipticCylinderRecords(RenderContext *context, RenderNode *node, RenderRecord **first,
                                 RenderRecord **last, uint32_t flags)
{
    Builder b(context, node, first, last, flags);
    const V3 *g = b.g;
    auto *r = NewRecord<EllipticCylinderRecord>(context, node, flags);
    if (!r)
        return BUILD_NO_MEMORY;
    const double a = b.v[0], bb = b.v[1];
    r->kind = RK_ELLIPTIC_CYLINDER;
    r->major = g[0];
    r->minor = g[1];
    r->majorSq = a * a;
    r->minorSq = bb * bb;
    // The surface equation multiplied by the major half-axis squared has factor 1 on the major
    // term, so only the minor axis needs a scaled copy. With half-axes 4 and 2 the factor is 16 /
    // 4 = 4 and productSq is 64.
    VecScale(&r->scaledMinor, r->majorSq / r->minorSq, &r->minor);
    r->productSq = r->majorSq * r->minorSq;
    VecMidpoint(&r->centre, &g[2], &g[5]);
    MainCut(b, r, g[2], 8);
    FinishMain(b, r, b.a->radius);
    if (b.unbounded)
        return b.Result();
    const V3 along = Diff(g[2], g[5]);
    V3 n1 = Unit(*TriangleNormal(&n1, &g[2], &g[3], &g[4]));
    V3 n2 = Unit(*TriangleNormal(&n2, &g[5], &g[6], &g[7]));
    // The order of the rim points decides which way a triangle normal points, so both are turned
    // to face into the solid: the first towards the second cap, the second back towards the first.
    if (VecDot(&n1, &along) < 0.0)
        VecNegate(&n1);
    if (VecDot(&n2, &along) > 0.0)
        VecNegate(&n2);
    const V3 capData[4] = {g[2], n1, g[5], n2};
    b.Ok(RecordAddCapTest(context, r, capData) == 1);
    const bool f = CapsDisjoint(&g[2], &n1, &g[5], &n2, std::fmax(a, bb));
    V3 axis;
    VecCross(&axis, &r->major, &r->minor);
    for (int i = 0; i < 2; ++i) {
        if (b.a->flags & (i == 0 ? OF_NO_CAP1 : OF_NO_CAP2))
            continue;
        const V3 &centre = g[2 + 3 * i];
        const V3 &normal = i == 0 ? n1 : n2;
        PlaneRecord *cap = NewCap(b, centre, normal, f);
        if (!cap)
            return b.Result();
        // The two rim points give the half-axes of the cap's outline as vectors from its centre.
        // Their lengths decide whether it is an ellipse or, when they agree within 0.0001, a disc.
        V3 h1 = Diff(centre, g[3 + 3 * i]), h2 = Diff(centre, g[4 + 3 * i]);
        double l1 = VecLength(&h1), l2 = VecLength(&h2);
        if (std::fabs(l1 - l2) >= 0.0001) {
            V3 corners[4];
            ParallelogramCorners(corners, &centre, &h1, &h2);
            if (l2 > l1) {
                std::swap(h1, h2);
                std::swap(l1, l2);
            }
            // The ellipse is tested as the slice of a round cylinder, which needs no separate
            // ellipse test. The cylinder has the short half-axis as its radius and leans towards
            // the long one until the plane cuts it at the right length. With 5 and 3, t is 0.6,
            // the axis is 0.6 of the normal plus 0.8 along the long axis, and the slice is 3 / 0.6
            // = 5 long.
            const double t = l2 / l1;
            V3 tilt, side;
            VecScale(&tilt, t, &cap->normal);
            const V3 u = Unit(h1);
            VecScale(&side, std::sqrt(std::fmax(0.0, 1.0 - t * t)), &u);
            VecAddTo(&tilt, &side);
            cap->boundRadius = l1;
            b.Test(cap, InsideTestCylinder(context, &centre, &tilt, l2));
            b.Ok(RegisterRecordOutline(context, node, cap, corners, 4) == 1);
        } else {
            cap->boundRadius = l1;
            b.Test(cap, InsideTestDisc(context, &centre, &g[3 + 3 * i], &cap->normal));
            V3 octagon[8];
            EllipseOctagon(octagon, &centre, &h1, &h2);
            b.Ok(RegisterRecordOutline(context, node, cap, octagon, 8) == 1);
        }
        FaceCut(b, cap, centre, normal, axis, 8);
        b.Add(cap);
    }
    SliceFacesCylinder(b, g[2], g[5], 10, 8);
    return b.Result();
}

int BuildConeRecords(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                     uint32_t flags)
{
    Builder b(context, node, first, last, flags);
    const V3 *g = b.g;
    const NodeKind kind = KindOf(node);
    auto *r = NewRecord<ConeRecord>(context, node, flags);
    if (!r)
        return BUILD_NO_MEMORY;
    const double k = b.v[0];
    r->k = k;
    // k is one plus the squared tangent of the half-angle, so 45 degrees gives k = 2 and tangent
    // 1. The clamp keeps a k that rounding has put just below 1 from producing a NaN.
    r->tangent = std::sqrt(std::fmax(0.0, k - 1.0));
    // Scaled from g[1], so it keeps the node's direction even where AxisKind turns the record's
    // own axis round.
    VecScale(&r->scaledAxis, std::sqrt(k), &g[1]);
    r->axis = g[1];
    r->kind = static_cast<uint8_t>(AxisKind(RK_CONE, &r->axis));
    r->centre = g[0];
    if (b.unbounded) {
        if (kind == NodeKind::Cone)
            b.Test(r, InsideTestHalfSpace(context, &g[0], &g[1]));
        else if (kind == NodeKind::CutCone)
            b.Test(r, InsideTestHalfSpace(context, &g[4], &g[5]));
    }
    const int cut = kind == NodeKind::Cone ? kConeCut : 6;
    MainCut(b, r, g[0], cut);
    // The radius of a cone at a plane is its distance from the apex along the axis times the
    // tangent. The absolute value lets a cap lie on either side of the apex. For NodeKind::Cone
    // g[4] belongs to the cut data, and s2 is used only by the second cap, which that kind does
    // not have.
    const double s1 = std::fabs(AlongFrom(g[0], g[2], g[1]) * r->tangent);
    const double s2 = std::fabs(AlongFrom(g[0], g[4], g[1]) * r->tangent);
    bool f = true;
    if (!b.unbounded) {
        if (kind == NodeKind::Cone) {
            // This kind has a single base, so a slab measured from the base plane replaces the
            // test between two cap planes, and f stays true because no second cap can cross the
            // first.
            b.Test(r, InsideTestSlab(context, &g[2], &g[3], b.v[1]));
        } else {
            const V3 capData[4] = {g[2], g[3], g[4], g[5]};
            b.Ok(RecordAddCapTest(context, r, capData) == 1);
            f = CapsDisjoint(&g[2], &g[3], &g[4], &g[5], s1);
        }
    }
    FinishMain(b, r, b.a->radius);
    if (b.failed)
        return b.Result();
    const bool twoCaps = kind != NodeKind::Cone;
    for (int i = 0; i < (twoCaps ? 2 : 1); ++i) {
        // Without bounds only a CutCone keeps a cap, the second one, whose plane also limits the
        // main surface above. The no-cap flags are looked at only for bounded solids.
        if (b.unbounded && (kind != NodeKind::CutCone || i == 0))
            continue;
        if (!b.unbounded && (b.a->flags & (i == 0 ? OF_NO_CAP1 : OF_NO_CAP2)))
            continue;
        const V3 &centre = g[2 + 2 * i], &normal = g[3 + 2 * i];
        PlaneRecord *cap = NewCap(b, centre, normal, b.unbounded || f);
        if (!cap)
            return b.Result();
        if (VecParallel(&normal, &g[1])) {
            SquareCap(b, cap, i == 0 ? s1 : s2);
        } else {
            b.Test(cap, InsideTestCone(context, &g[0], &g[1], k));
            // The base corners of a Cone start at point 1. The kinds with two caps store four
            // corners for the first cap and then four for the second.
            const V3 *corners = kind == NodeKind::Cone ? &b.a->points[1] : &b.a->points[4 * i];
            PointsCap(b, cap, corners);
        }
        FaceCut(b, cap, centre, normal, g[1], cut);
        b.Add(cap);
    }
    if (kind == NodeKind::Cone)
        SliceFacesCone(b, g[0], g[2], kConeCut + 2, kConeCut);
    else
        SliceFacesCutCone(b, g[2], g[4], 8, 6, kind == NodeKind::CutCone ? &g[5] : nullptr);
    return b.Result();
}

int BuildEllipticConeRecords(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                             uint32_t flags)
{
    Builder b(context, node, first, last, flags);
    const V3 *g = b.g;
    const NodeKind kind = KindOf(node);
    auto *r = NewRecord<EllipticConeRecord>(context, node, flags);
    if (!r)
        return BUILD_NO_MEMORY;
    const double b2 = b.v[0] * b.v[0], d2 = b.v[1] * b.v[1];
    r->kind = RK_ELLIPTIC_CONE;
    r->axis = g[1], r->major = g[2], r->minor = g[3];
    // With b2 and d2 as the squared slopes, the surface times b2 * d2 is d2 x² + b2 y² - b2 d2 z²
    // = 0, for x and y along major and minor and z along the axis. Rewriting y² through the
    // squared length of the point gives the factors in s[1] and s[2]. Slopes 2 and 1 give s = 4,
    // 8, 3, 4, 1.
    r->s[0] = b2 * d2, r->s[1] = b2 + b2 * d2, r->s[2] = b2 - d2, r->s[3] = b2, r->s[4] = d2;
    // The same equation times d2 leaves factor 1 on the minor axis, so only the other two need
    // scaled vectors. Slopes 2 and 1 give -1 for the axis and 0.25 for major.
    VecScale(&r->g1, -d2, &r->axis);
    VecScale(&r->g2, d2 / b2, &r->major);
    r->centre = g[0];
    if (b.unbounded) {
        if (kind == NodeKind::EllipticCone)
            b.Test(r, InsideTestHalfSpace(context, &g[0], &g[1]));
        else if (kind == NodeKind::EllipticCutCone)
            b.Test(r, InsideTestHalfSpace(context, &g[6], &g[7]));
    }
    const int cut = kind == NodeKind::EllipticCone ? kEllipticConeCut : 8;
    MainCut(b, r, g[0], cut);
    bool f = true;
    if (!b.unbounded) {
        if (kind == NodeKind::EllipticCone) {
            b.Test(r, InsideTestSlab(context, &g[4], &g[5], b.v[2]));
        } else {
            const V3 capData[4] = {g[4], g[5], g[6], g[7]};
            b.Ok(RecordAddCapTest(context, r, capData) == 1);
            f = CapsDisjoint(&g[4], &g[5], &g[6], &g[7], b.a->radius);
        }
    }
    FinishMain(b, r, b.a->radius);
    if (b.failed)
        return b.Result();
    const bool twoCaps = kind != NodeKind::EllipticCone;
    for (int i = 0; i < (twoCaps ? 2 : 1); ++i) {
        if (b.unbounded && (kind != NodeKind::EllipticCutCone || i == 0))
            continue;
        if (!b.unbounded && (b.a->flags & (i == 0 ? OF_NO_CAP1 : OF_NO_CAP2)))
            continue;
        const V3 &centre = g[4 + 2 * i], &normal = g[5 + 2 * i];
        PlaneRecord *cap = NewCap(b, centre, normal, b.unbounded || f);
        if (!cap)
            return b.Result();
        // The elliptic cone's own test serves square caps as well, because even a square cut is an
        // ellipse here, not a circle.
        b.Test(cap, InsideTestEllipticCone(context, &g[0], &g[1], &g[2], &g[3], b.v[0], b.v[1]));
        const V3 *corners = kind == NodeKind::EllipticCone ? &b.a->points[1] : &b.a->points[4 * i];
        PointsCap(b, cap, corners);
        FaceCut(b, cap, centre, normal, g[1], cut);
        b.Add(cap);
    }
    if (kind == NodeKind::EllipticCone)
        SliceFacesCone(b, g[0], g[4], kEllipticConeCut + 2, kEllipticConeCut);
    else
        SliceFacesCutCone(b, g[4], g[6], 10, 8, kind == NodeKind::EllipticCutCone ? &g[7] : nullptr);
    return b.Result();
}

int BuildSphereRecords(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                       uint32_t flags)
{
    Builder b(context, node, first, last, flags);
    // A sphere is finite whatever the node's flags say, so FinishMain must give it a bound.
    b.unbounded = false;
    const V3 *g = b.g;
    auto *r = NewRecord<SphereRecord>(context, node, flags);
    if (!r)
        return BUILD_NO_MEMORY;
    const double radius = std::sqrt(b.v[0]);
    r->kind = RK_SPHERE;
    r->centre = g[0];
    r->inverseRadius = 1.0 / radius;
    MainCut(b, r, g[0], 5);
    const bool segment = KindOf(node) == NodeKind::SphereSegment;
    const V3 capData[4] = {g[1], g[2], g[3], g[4]};
    bool f = true;
    if (segment) {
        b.Ok(RecordAddCapTest(context, r, capData) == 1);
        f = CapsDisjoint(&g[1], &g[2], &g[3], &g[4], radius);
    }
    FinishMain(b, r, radius);
    r->boundKind = BOUND_SPHERE;
    if (b.failed)
        return b.Result();
    if (segment) {
        for (int i = 0; i < 2; ++i) {
            if (b.a->flags & (i == 0 ? OF_NO_CAP1 : OF_NO_CAP2))
                continue;
            const V3 &centre = g[1 + 2 * i], &normal = g[2 + 2 * i];
            PlaneRecord *cap = NewCap(b, centre, normal, f);
            if (!cap)
                return b.Result();
            const double h = AlongFrom(g[0], centre, normal);
            // By Pythagoras, radius 5 and a plane 3 from the centre give a cap radius of 4. If the
            // plane only touches or misses the sphere, a tiny positive radius avoids a root of a
            // negative number and a disc of zero size.
            const double sq = b.v[0] - h * h;
            SquareCap(b, cap, sq > 0.0 ? std::sqrt(sq) : 0.00000001);
            // Each cap's normal doubles as the axis, since a sphere has no axis of its own to
            // carry a chord point along.
            FaceCut(b, cap, centre, normal, normal, 5);
            b.Add(cap);
        }
    }
    // Lies one radius from the centre along x, whichever way the slice plane faces. A plane
    // through the centre cuts the sphere in a circle of this full radius; for a chord, which lies
    // off the centre, the disc test is still built from the sphere's centre.
    const V3 rim{g[0].x + radius, g[0].y, g[0].z};
    SliceFacesEllipsoid(b, 5, segment ? capData : nullptr,
                        [&](const V3 &n) { return InsideTestDisc(context, &g[0], &rim, &n); });
    return b.Result();
}

int BuildSpheroidRecords(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                         uint32_t flags)
{
    Builder b(context, node, first, last, flags);
    b.unbounded = false;
    const V3 *g = b.g;
    auto *r = NewRecord<AxialQuadricRecord>(context, node, flags);
    if (!r)
        return BUILD_NO_MEMORY;
    const double a = b.v[0], bb = b.v[1], a2 = a * a, b2 = bb * bb;
    r->axis = g[1];
    r->kind = static_cast<uint8_t>(AxisKind(RK_SPHEROID, &r->axis));
    r->s[0] = b2 - a2, r->s[1] = a2, r->s[2] = b2;
    // The surface times b2 is the squared length of the point plus (b2 / a2 - 1) times its squared
    // part along the axis. For an axis along x, y or z, AddAxisOne folds in the 1: with half-axes
    // 2 and 1 the component is -0.75 + 1 = 0.25. This needs the positive axis from AxisKind, since
    // a negative one would give 1.75.
    VecScale(&r->axisTerm, b2 / a2 - 1.0, &r->axis);
    AddAxisOne(&r->axisTerm, r->kind);
    r->centre = g[0];
    MainCut(b, r, g[0], 6);
    const bool segment = KindOf(node) == NodeKind::SpheroidSegment;
    const V3 capData[4] = {g[2], g[3], g[4], g[5]};
    bool f = true;
    if (segment) {
        b.Ok(RecordAddCapTest(context, r, capData) == 1);
        f = CapsDisjoint(&g[2], &g[3], &g[4], &g[5], bb);
    }
    FinishMain(b, r, std::fmax(a, bb));
    if (b.failed)
        return b.Result();
    // The face normal is accepted and ignored, as the spheroid's test does not depend on the
    // plane. The parameter is there so that the lambda fits the same callbacks as the sphere's.
    auto solid = [&](const V3 & = V3{}) { return InsideTestSpheroid(context, &g[0], &g[1], a, bb); };
    if (segment)
        AxialCaps(
            b, 2, g[1], f,
            [&](double z) {
                // Half-axis 5 along the axis, 2 across it and a cap at offset 3 give 2 * sqrt(1 -
                // 9 / 25) = 1.6. A cap at or beyond the pole gets a tiny radius instead of a NaN.
                const double x = 1.0 - z * z / a2;
                return x > 0.0 ? bb * std::sqrt(x) : 0.0000001;
            },
            solid, 6);
    SliceFacesEllipsoid(b, 6, segment ? capData : nullptr, solid);
    return b.Result();
}

int BuildEllipsoidRecords(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                          uint32_t flags)
{
    Builder b(context, node, first, last, flags);
    b.unbounded = false;
    const V3 *g = b.g;
    auto *r = NewRecord<TriaxialRecord>(context, node, flags);
    if (!r)
        return BUILD_NO_MEMORY;
    const double a2 = b.v[0] * b.v[0], b2 = b.v[1] * b.v[1], c2 = b.v[2] * b.v[2];
    r->kind = RK_ELLIPSOID;
    r->axes[0] = g[1], r->axes[1] = g[2], r->axes[2] = g[3];
    // The surface times a2 b2 c2 is b2 c2 x² + a2 c2 y² + a2 b2 z² = a2 b2 c2. Replacing z²
    // through the squared length of the point gives s[0] and s[1], and s[2] is the factor of that
    // length. Half-axes 1, 2 and 3 give s = 32, 5, 4, 36, 9 and a constant of 36.
    r->s[0] = c2 * b2 - a2 * b2, r->s[1] = a2 * c2 - a2 * b2, r->s[2] = a2 * b2, r->s[3] = c2 * b2,
    r->s[4] = a2 * c2;
    VecScale(&r->g1, c2 / a2, &r->axes[0]);
    VecScale(&r->g2, c2 / b2, &r->axes[1]);
    r->constant = a2 * b2 * c2;
    r->centre = g[0];
    MainCut(b, r, g[0], 8);
    const bool segment = KindOf(node) == NodeKind::EllipsoidSegment;
    const double radius = std::fmax(b.v[0], std::fmax(b.v[1], b.v[2]));
    const V3 capData[4] = {g[4], g[5], g[6], g[7]};
    bool f = true;
    if (segment) {
        b.Ok(RecordAddCapTest(context, r, capData) == 1);
        f = CapsDisjoint(&g[4], &g[5], &g[6], &g[7], radius);
    }
    FinishMain(b, r, radius);
    if (b.failed)
        return b.Result();
    auto solid = [&](const V3 & = V3{}) { return InsideTestEllipsoid(context, &g[0], b.v[0], b.v[1], b.v[2]); };
    if (segment) {
        for (int i = 0; i < 2; ++i) {
            if (b.a->flags & (i == 0 ? OF_NO_CAP1 : OF_NO_CAP2))
                continue;
            const V3 &centre = g[4 + 2 * i], &normal = g[5 + 2 * i];
            PlaneRecord *cap = NewCap(b, centre, normal, f);
            if (!cap)
                return b.Result();
            // A plane cut of a triaxial ellipsoid is in general an ellipse even when square to an
            // axis, so there is no disc case: the solid's test finds the edge and the node's
            // radius serves as the bound.
            cap->boundRadius = b.a->radius;
            b.Test(cap, solid(normal));
            b.Ok(RegisterRecord(context, node, cap) == 1);
            FaceCut(b, cap, centre, normal, normal, 8);
            b.Add(cap);
        }
    }
    SliceFacesEllipsoid(b, 8, segment ? capData : nullptr, solid);
    return b.Result();
}

int BuildHyperboloidRecords(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                            uint32_t flags)
{
    Builder b(context, node, first, last, flags);
    const V3 *g = b.g;
    auto *r = NewRecord<AxialQuadricRecord>(context, node, flags);
    if (!r)
        return BUILD_NO_MEMORY;
    const double c = b.v[0], q = b.v[1], c2 = c * c, q2 = q * q;
    r->axis = g[1];
    r->kind = static_cast<uint8_t>(AxisKind(RK_HYPERBOLOID, &r->axis));
    r->s[0] = c2 + q2, r->s[1] = c2, r->s[2] = q2;
    // The axial term has the opposite sign to the spheroid's, which is what opens the surface
    // outwards. With c = 2 and q = 1 the factor is -1.25, and an axis along x, y or z ends up with
    // -0.25 after the added 1.
    VecScale(&r->axisTerm, -(q2 / c2 + 1.0), &r->axis);
    AddAxisOne(&r->axisTerm, r->kind);
    r->centre = g[0];
    MainCut(b, r, g[0], 6);
    const V3 capData[4] = {g[2], g[3], g[4], g[5]};
    bool f = true;
    if (!b.unbounded) {
        b.Ok(RecordAddCapTest(context, r, capData) == 1);
        f = CapsDisjoint(&g[2], &g[3], &g[4], &g[5], b.a->radius);
    }
    FinishMain(b, r, b.a->radius);
    if (b.failed)
        return b.Result();
    auto solid = [&](const V3 & = V3{}) { return InsideTestQuadric(context, &g[0], &g[1], c, q); };
    // The radius is q at the waist and grows with the offset: c = 3, q = 2 and an offset of 4 give
    // 2 * 5 / 3, about 3.33. The value under the root is at least 1, so no floor is needed here.
    if (!b.unbounded)
        AxialCaps(
            b, 2, g[1], f, [&](double z) { return q * std::sqrt(z * z / c2 + 1.0); }, solid, 6);
    // Slice faces are built even for an unbounded surface, but then without the cap test, because
    // there are no cap planes to stop at.
    SliceFacesEllipsoid(b, 6, b.unbounded ? nullptr : capData, solid);
    return b.Result();
}

int BuildGeneralHyperboloidRecords(RenderContext *context, RenderNode *node, RenderRecord **first,
                                   RenderRecord **last, uint32_t flags)
{
    Builder b(context, node, first, last, flags);
    const V3 *g = b.g;
    auto *r = NewRecord<TriaxialRecord>(context, node, flags);
    if (!r)
        return BUILD_NO_MEMORY;
    const double c = b.v[0], q = b.v[1], rr = b.v[2];
    const double c2 = c * c, q2 = q * q, r2 = rr * rr;
    r->kind = RK_GENERAL_HYPERBOLOID;
    r->axes[0] = g[1], r->axes[1] = g[2], r->axes[2] = g[3];
    r->s[0] = r2 * q2 + c2 * q2, r->s[1] = c2 * q2 - c2 * r2, r->s[2] = -c2 * q2, r->s[3] = r2 * q2,
    r->s[4] = c2 * r2;
    // The surface times r2 is -(r2 / c2) x² + (r2 / q2) y² + z² = r2, with x along the first axis.
    // The third axis has factor 1 and needs no scaled copy, and the minus sign marks the axis
    // along which the surface opens.
    VecScale(&r->g1, -(r2 / c2), &r->axes[0]);
    VecScale(&r->g2, r2 / q2, &r->axes[1]);
    r->constant = -c2 * q2 * r2;
    r->centre = g[0];
    MainCut(b, r, g[0], 8);
    const V3 capData[4] = {g[4], g[5], g[6], g[7]};
    bool f = true;
    if (!b.unbounded) {
        b.Ok(RecordAddCapTest(context, r, capData) == 1);
        f = CapsDisjoint(&g[4], &g[5], &g[6], &g[7], b.a->radius);
    }
    FinishMain(b, r, b.a->radius);
    if (b.failed)
        return b.Result();
    auto solid = [&](const V3 & = V3{}) { return InsideTestGeneralQuadric(context, &g[0], c, q, rr); };
    if (!b.unbounded) {
        for (int i = 0; i < 2; ++i) {
            if (b.a->flags & (i == 0 ? OF_NO_CAP1 : OF_NO_CAP2))
                continue;
            const V3 &centre = g[4 + 2 * i], &normal = g[5 + 2 * i];
            PlaneRecord *cap = NewCap(b, centre, normal, f);
            if (!cap)
                return b.Result();
            if (VecParallel(&normal, &g[1])) {
                const double z = AlongFrom(g[0], centre, g[1]);
                // A square cut is an ellipse whose half-axes are q and rr, both grown by w. With c
                // = 3, q = 2, rr = 1 and an offset of 4, w is 5 / 3 and the half-axes are 10 / 3
                // and 5 / 3.
                const double w = std::sqrt(z * z / c2 + 1.0);
                V3 u, s;
                VecScale(&u, w * q, &g[2]);
                VecScale(&s, w * rr, &g[3]);
                double L = VecLength(&u), l = VecLength(&s);
                if (l > L) {
                    std::swap(u, s);
                    std::swap(L, l);
                }
                // The same leaning round cylinder as for the elliptic cylinder's caps. In the
                // example t is 0.5, the radius is 5 / 3, and the slice is (5 / 3) / 0.5 = 10 / 3
                // long. The swap above keeps t at or below 1, so the root stays real.
                const double t = L > 0.0 ? l / L : 1.0;
                V3 tilt, side;
                VecScale(&tilt, t, &cap->normal);
                VecNormalize(&u);
                VecScale(&side, std::sqrt(std::fmax(0.0, 1.0 - t * t)), &u);
                VecAddTo(&tilt, &side);
                b.Test(cap, InsideTestCylinder(context, &centre, &tilt, l));
            } else {
                b.Test(cap, solid(normal));
            }
            PointsCap(b, cap, &b.a->points[4 * i]);
            FaceCut(b, cap, centre, normal, g[1], 8);
            b.Add(cap);
        }
    }
    SliceFacesEllipsoid(b, 8, b.unbounded ? nullptr : capData, solid);
    return b.Result();
}
