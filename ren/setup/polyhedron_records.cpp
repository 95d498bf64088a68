// BuildRenderRecords and the builders of planar shapes (rectangle, polygon,
// circle, ellipse) and polyhedra (cube, polyhedron, pyramid, polymid, cut
// pyramid, cut polymid): a chain of face records, each side told which way
// the solid lies so that closed solids can be traced one-sided.
#include "ren/render_record.h"

#include "core/vector_ops.h"
#include "model/object_node.h"
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/setup/inside_test.h"
#include "ren/setup/mesh_records.h"
#include "ren/setup/quadric_records.h"
#include "ren/setup/record_geometry.h"

#include <cmath>
#include <utility>

namespace {

// Appends records to a chain kept as first and last.
struct Chain {
    // These point at the caller's variables, so a Chain can be passed by value and records added
    // through any copy reach the same list.
    RenderRecord **first, **last;
    void Add(RenderRecord *r)
    {
        // Face builders can succeed and leave the record null; that face is simply missing from
        // the chain.
        if (!r)
            return;
        if (*last)
            (*last)->next = r;
        else
            *first = r;
        *last = r;
    }
};

V3 Diff(const V3 *from, const V3 *to)
{
    V3 d;
    return *VecSub(&d, from, to);
}

// The order of a and b decides the direction, which is arbitrary for the solids here; InwardNormal
// settles the side afterwards.
V3 FaceNormal(const V3 &a, const V3 &b)
{
    V3 n;
    VecCross(&n, &a, &b);
    VecNormalize(&n);
    return n;
}

// Makes one record for the node. Rectangles and polygons have builders of their own, while circles
// and ellipses are an infinite plane cut down by inside tests.
int BuildPlanarRecords(RenderContext *context, RenderNode *node, Chain chain, uint32_t flags)
{
    NodeAttributes *a = node->attr;
    const V3 *g = a->geometry;
    RenderRecord *record = nullptr;
    // An unbounded shape of whatever kind is just its plane, with no tests to limit it.
    if (a->flags & OF_UNBOUNDED) {
        if (!(record = BuildPlaneRecord(context, node, flags, &g[0], &g[1])))
            return BUILD_NO_MEMORY;
    } else if (KindOf(node) == NodeKind::Rectangle) {
        // Corner 0 and its two neighbours span the face; the opposite corner, points[2], follows
        // from them.
        if (!BuildParallelogramRecord(context, &record, node, flags, &a->points[0], &a->points[1], &a->points[3],
                                      false, false, nullptr))
            return BUILD_NO_MEMORY;
    } else if (KindOf(node) == NodeKind::Polygon) {
        if (!BuildPolygonRecord(context, &record, node, flags, a->points, a->pointCount, false, nullptr))
            return BUILD_NO_MEMORY;
    } else {
        const V3 &centre = g[0], &normal = g[1];
        PlaneRecord *plane = BuildPlaneRecord(context, node, flags, &centre, &normal);
        if (!plane)
            return BUILD_NO_MEMORY;
        plane->boundKind = BOUND_FACE;
        InsideTest *test;
        if (KindOf(node) == NodeKind::Circle) {
            // g[2] is a point on the rim, so its distance from the centre is the radius.
            test = InsideTestDisc(context, &centre, &g[2], &normal);
            plane->boundRadius = PointDistance(&g[2], &centre);
        } else {
            // An ellipse is the slanted section of a round cylinder. The cylinder takes the
            // shorter half axis as its radius and leans towards the longer one until its section
            // fits.
            V3 u1 = Diff(&centre, &g[2]), u2 = Diff(&centre, &g[3]);
            double la = VecNormalize(&u1), lb = VecNormalize(&u2);
            // The longer half axis must come first, otherwise t would exceed 1 and no tilt could
            // match it.
            if (lb > la) {
                std::swap(u1, u2);
                std::swap(la, lb);
            }
            // Half axes 5 and 3 give t = 0.6 and a cylinder axis of 0.6 normal + 0.8 u1. The far
            // end 5 u1 then lies 5 * 0.6 = 3 from that axis, exactly the radius.
            const double t = lb / la;
            V3 axis, side;
            VecScale(&axis, t, &normal);
            // The fmax keeps rounding from putting a negative number under the root.
            VecScale(&side, std::sqrt(std::fmax(0.0, 1.0 - t * t)), &u1);
            VecAddTo(&axis, &side);
            test = InsideTestCylinder(context, &centre, &axis, lb);
            plane->boundRadius = la;
        }
        if (!RecordAddTest(plane, test))
            return BUILD_NO_MEMORY;
        if (a->cutMode != 0) {
            // A chord cut passes through the end point g[5], other cuts through the centre.
            const V3 *q = a->cutMode == static_cast<uint8_t>(CutMode::Chord) ? &g[5] : &centre;
            if (!RecordAddTest(plane, InsideTestCut2D(context, q, &normal, &g[4], &g[5], a->cutMode)))
                return BUILD_NO_MEMORY;
        }
        record = plane;
    }
    // Registration is done once here for all branches, after the tests and the bounding radius are
    // in place. The rectangle and polygon builders are called above with a false flag, while the
    // solids below pass true and do not register those faces themselves.
    if (record && !RegisterRecord(context, node, record))
        return BUILD_NO_MEMORY;
    chain.Add(record);
    return BUILD_DONE;
}

// The top and bottom faces of prisms and cut pyramids.
int AddEnds(RenderContext *context, RenderNode *node, Chain chain, uint32_t flags, const V3 *base, const V3 *top,
            int n, const V3 &up, bool unbounded)
{
    const NodeAttributes *a = node->attr;
    RenderRecord *record;
    // The reference direction points into the solid, which for the top face is the reverse of up.
    if (!(a->flags & OF_NO_CAP2)) {
        V3 down;
        VecNegateTo(&down, &up);
        if (!BuildPolygonRecord(context, &record, node, flags, top, n, true, &down))
            return BUILD_NO_MEMORY;
        chain.Add(record);
    }
    // An unbounded solid goes on past its base, so it has no face there, whereas its top is still
    // built.
    if (!unbounded && !(a->flags & OF_NO_CAP1)) {
        if (!BuildPolygonRecord(context, &record, node, flags, base, n, true, &up))
            return BUILD_NO_MEMORY;
        chain.Add(record);
    }
    return BUILD_DONE;
}

// Builds one parallelogram per base edge and then the two ends. The first half of the points is
// the base, the second half the top in the same order, so base[i] and top[i] share an edge.
int BuildPrismRecords(RenderContext *context, RenderNode *node, Chain chain, uint32_t flags)
{
    const NodeAttributes *a = node->attr;
    const int n = a->pointCount / 2;
    const V3 *base = a->points, *top = a->points + n;
    const bool unbounded = a->flags & OF_UNBOUNDED;
    bool anySide = false;
    for (int i = 0; i < n; ++i) {
        // The last corner joins up with the first: with n = 4, side 3 runs from corner 3 to corner
        // 0.
        const int j = i + 1 < n ? i + 1 : 0;
        V3 normal = FaceNormal(Diff(&base[i], &base[j]), Diff(&base[i], &top[i]));
        // The base points tell which side of the face the solid lies on. Without this reference
        // the face could not be told front from back.
        const V3 *reference = InwardNormal(&base[i], &normal, base, n);
        RenderRecord *record;
        if (!BuildParallelogramRecord(context, &record, node, flags, &base[i], &base[j], &top[i], unbounded, true,
                                      reference))
            return BUILD_NO_MEMORY;
        anySide = anySide || record;
        chain.Add(record);
    }
    // Ends are added just when at least one side was made, and an unbounded prism has none.
    if (!anySide || unbounded)
        return BUILD_DONE;
    // One edge from base to top is enough as the inward direction at the base, even if the prism
    // leans.
    const V3 up = Diff(&base[0], &top[0]);
    return AddEnds(context, node, chain, flags, base, top, n, up, false);
}

// points[0] is the apex and the rest is the base ring. Sides are triangles from the apex, and the
// base polygon closes the solid unless it is unbounded or its cap is switched off.
int BuildPyramidRecords(RenderContext *context, RenderNode *node, Chain chain, uint32_t flags)
{
    const NodeAttributes *a = node->attr;
    const V3 *apex = &a->points[0], *base = a->points + 1;
    const int n = a->pointCount - 1;
    const bool unbounded = a->flags & OF_UNBOUNDED;
    bool anySide = false;
    for (int i = 0; i < n; ++i) {
        const int j = i + 1 < n ? i + 1 : 0;
        V3 normal = FaceNormal(Diff(apex, &base[i]), Diff(apex, &base[j]));
        const V3 *reference = InwardNormal(&base[i], &normal, base, n);
        RenderRecord *record;
        if (!BuildTriangleRecord(context, &record, node, flags, apex, &base[i], &base[j], unbounded, true, reference,
                                 nullptr))
            return BUILD_NO_MEMORY;
        anySide = anySide || record;
        chain.Add(record);
    }
    if (!anySide || unbounded || (a->flags & OF_NO_CAP1))
        return BUILD_DONE;
    // From a base corner towards the apex, hence into the solid as seen from the base.
    const V3 up = Diff(&base[0], apex);
    RenderRecord *record;
    if (!BuildPolygonRecord(context, &record, node, flags, base, n, true, &up))
        return BUILD_NO_MEMORY;
    chain.Add(record);
    return BUILD_DONE;
}

// Cut pyramids (13) and cut polymids (17).
int BuildCutRecords(RenderContext *context, RenderNode *node, Chain chain, uint32_t flags, bool polymid)
{
    const NodeAttributes *a = node->attr;
    const int n = a->pointCount / 2;
    const V3 *base = a->points, *top = a->points + n;
    const bool unbounded = a->flags & OF_UNBOUNDED;
    V3 apex{};
    // The side triangles of an unbounded cut polymid start at the missing apex, found where the
    // lines through the first two side edges meet. It depends on base and top corners being paired
    // by index.
    if (polymid && unbounded) {
        const V3 d1 = Diff(&base[0], &top[0]), d2 = Diff(&base[1], &top[1]);
        LineIntersection(&base[0], &base[1], &d1, &d2, &apex);
    }
    for (int i = 0; i < n; ++i) {
        const int j = i + 1 < n ? i + 1 : 0;
        V3 normal = FaceNormal(Diff(&base[i], &top[i]), Diff(&base[i], &base[j]));
        // A polymid is judged by its base ring, a cut pyramid by the points of both ends.
        const V3 *reference = InwardNormal(&base[i], &normal, a->points, polymid ? n : 2 * n);
        RenderRecord *record = nullptr;
        int made;
        if (!unbounded) {
            // The corners go round the face; with top[i] and top[j] exchanged the outline would
            // cross itself.
            const V3 face[4] = {base[i], base[j], top[j], top[i]};
            made = BuildPolygonRecord(context, &record, node, flags, face, 4, true, reference);
        } else if (polymid) {
            made = BuildTriangleRecord(context, &record, node, flags, &apex, &base[i], &base[j], true, true, reference,
                                       nullptr);
        } else {
            // This builder takes the top corners in the order i, j, unlike the polygon above, and
            // its record still has to be registered by the line below.
            made = BuildQuadRecord(context, &record, node, flags, &base[i], &base[j], &top[i], &top[j], reference);
            made = made && RegisterRecord(context, node, record);
        }
        if (!made)
            return BUILD_NO_MEMORY;
        chain.Add(record);
    }
    V3 up = Diff(&base[0], &top[0]);
    if (polymid)
        VecNormalize(&up);
    // Unlike the prism, this adds the ends whether or not any side produced a record.
    return AddEnds(context, node, chain, flags, base, top, n, up, unbounded);
}

}  // namespace

// Picks the builder by node kind and passes its result on unchanged. The planar and polyhedral
// builders get the shared Chain, the others the two raw pointers.
int BuildRenderRecords(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                       uint32_t flags)
{
    *first = *last = nullptr;
    // A node without attributes has no shape, so it yields an empty chain and success.
    if (!node->attr)
        return BUILD_DONE;
    Chain chain{first, last};
    switch (KindOf(node)) {
    case NodeKind::Rectangle:
    case NodeKind::Polygon:
    case NodeKind::Circle:
    case NodeKind::Ellipse:
        return BuildPlanarRecords(context, node, chain, flags);
    case NodeKind::Cube:
    case NodeKind::Polyhedron:
    case NodeKind::TriangularPolyhedron:
        return BuildPrismRecords(context, node, chain, flags);
    case NodeKind::Pyramid:
    case NodeKind::Polymid:
        return BuildPyramidRecords(context, node, chain, flags);
    case NodeKind::CutPyramid:
        return BuildCutRecords(context, node, chain, flags, false);
    case NodeKind::CutPolymid:
        return BuildCutRecords(context, node, chain, flags, true);
    case NodeKind::Cylinder:
        return BuildCylinderRecords(context, node, first, last, flags);
    case NodeKind::EllipticCylinder:
        return BuildEllipticCylinderRecords(context, node, first, last, flags);
    case NodeKind::Cone:
    case NodeKind::CutCone:
    case NodeKind::CutConeThroughApex:
        return BuildConeRecords(context, node, first, last, flags);
    case NodeKind::EllipticCone:
    case NodeKind::EllipticCutCone:
    case NodeKind::EllipticCutConeThroughApex:
        return BuildEllipticConeRecords(context, node, first, last, flags);
    case NodeKind::Sphere:
    case NodeKind::SphereSegment:
        return BuildSphereRecords(context, node, first, last, flags);
    case NodeKind::Spheroid:
    case NodeKind::SpheroidSegment:
        return BuildSpheroidRecords(context, node, first, last, flags);
    case NodeKind::Ellipsoid:
    case NodeKind::EllipsoidSegment:
        return BuildEllipsoidRecords(context, node, first, last, flags);
    case NodeKind::Hyperboloid:
        return BuildHyperboloidRecords(context, node, first, last, flags);
    case NodeKind::EllipticHyperboloid:
        return BuildGeneralHyperboloidRecords(context, node, first, last, flags);
    case NodeKind::Triset:
        return BuildTrisetRecords(context, node, first, last, flags);
    case NodeKind::Mesh:
        return BuildMeshRecords(context, node, first, last, flags);
    // Kinds without a builder are no error either; the caller receives null in first and last.
    default:
        return BUILD_DONE;
    }
}
