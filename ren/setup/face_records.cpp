// Records of planar faces: parallelograms, triangles (flat and with corner
// normals), polygons and the side strips of unbounded cut pyramids. Each is
// a plane record bounded by its inside test, with a bounding sphere and an
// outline of its own corners when it is registered. Degenerate faces
// (a zero edge, coinciding or collinear points) make no record.
#include "ren/render_record.h"

#include "core/vector_ops.h"
#include "model/object_node.h"
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/setup/inside_test.h"

#include <cmath>

namespace {

V3 Unit(const V3 &v)
{
    V3 u = v;
    VecNormalize(&u);
    return u;
}

// The result has to run from the first point to the second: BuildParallelogramRecord adds Diff(P,
// B) to A to reach the fourth corner.
V3 Diff(const V3 *from, const V3 *to)
{
    V3 d;
    return *VecSub(&d, from, to);
}

// a less its component along unit b.
V3 Reject(const V3 &a, const V3 &b)
{
    // Normalising b first means that callers may pass an edge of any non-zero length: a = (1,1,0)
    // with b = (2,0,0) leaves (0,1,0).
    V3 out;
    const V3 ub = Unit(b);
    return *VecReject(&out, &a, &ub);
}

uint32_t NodeFlags(const RenderNode *node) { return node->attr ? node->attr->flags : 0; }

}  // namespace

// A return of 1 does not promise a record: a degenerate face also returns 1, with *out left null.
// A return of 0 means that a record, test or registration step failed; *out is null then too,
// because it is set only at the very end.
int BuildParallelogramRecord(RenderContext *context, RenderRecord **out, RenderNode *node, uint32_t flags,
                             const V3 *P, const V3 *A, const V3 *B, bool unbounded, bool registered,
                             const V3 *reference)
{
    *out = nullptr;
    const V3 e1 = Diff(P, A), e2 = Diff(P, B);
    const double l1 = VecLength(&e1), l2 = VecLength(&e2);
    if (l1 == 0.0 || l2 == 0.0 || VecEqual(A, B))
        return 1;
    // With unit edges the length of the cross product depends on the angle between them alone, not
    // on the size of the face.
    const V3 u1 = Unit(e1), u2 = Unit(e2);
    V3 normal;
    VecCross(&normal, &u1, &u2);
    if (VecLengthSq(&normal) == 0.0)  // collinear corners
        return 1;
    // The diagonals of a parallelogram halve each other, so the midpoint of A and B is the centre.
    // P = (0,0), A = (4,0), B = (2,2) gives (3,1).
    V3 mid;
    VecMidpoint(&mid, A, B);
    auto *record = NewRecord<PlaneRecord>(context, node, flags);
    if (!record)
        return 0;
    SetPlaneGeometry(record, &mid, &normal);
    if (reference)
        SetFaceSide(record, reference, flags);
    // An unbounded face gets neither a bounding radius nor a corner outline here, so it goes
    // through RegisterRecord instead of RegisterRecordOutline.
    if (unbounded) {
        if (!RecordAddTest(record, InsideTestStrip(context, P, &e1, &e2, &normal)))
            return 0;
        if (registered && !RegisterRecord(context, node, record))
            return 0;
    } else {
        if (!RecordAddTest(record, InsideTestQuad2D(context, P, &u1, &u2, &normal, l1, l2)))
            return 0;
        record->boundKind = BOUND_FACE;
        // Opposite corners are equally far from the centre, so P and A stand for all four. In the
        // example above the distances are 3.16 and 1.41, and the larger one is kept. This reads
        // record->centre, so the plane geometry must be set before it.
        record->boundRadius = std::fmax(PointDistance(P, &record->centre), PointDistance(A, &record->centre));
        if (registered) {
            // The corners go round the perimeter, P, A, A + e2, B; exchanging the last two would
            // make the outline cross itself.
            V3 corners[4] = {*P, *A, {}, *B};
            VecAdd(&corners[2], A, &e2);
            if (!RegisterRecordOutline(context, node, record, corners, 4))
                return 0;
        }
    }
    *out = record;
    return 1;
}

int BuildTriangleRecord(RenderContext *context, RenderRecord **out, RenderNode *node, uint32_t flags, const V3 *P0,
                        const V3 *P1, const V3 *P2, bool unbounded, bool registered, const V3 *reference,
                        const uint8_t *colour)
{
    *out = nullptr;
    const V3 e1 = Diff(P0, P1), e2 = Diff(P0, P2), e3 = Diff(P1, P2);
    // All three edges are tested, since P1 and P2 may coincide while both differ from P0.
    if (VecLengthSq(&e1) == 0.0 || VecLengthSq(&e2) == 0.0 || VecLengthSq(&e3) == 0.0)
        return 1;
    const V3 u1 = Unit(e1), u2 = Unit(e2);
    V3 normal;
    VecCross(&normal, &u1, &u2);
    if (VecLengthSq(&normal) == 0.0)  // collinear corners
        return 1;
    const V3 points[3] = {*P0, *P1, *P2};
    V3 centre;
    const double radius = BoundOfPoints(&centre, points, 3);
    auto *record = NewRecord<PlaneRecord>(context, node, flags);
    if (!record)
        return 0;
    SetPlaneGeometry(record, &centre, &normal);
    if (reference)
        SetFaceSide(record, reference, flags);
    // Without a colour the record keeps what it has and the flag stays unset; the four bytes and
    // REC_OWN_COLOUR go together.
    if (colour) {
        for (int i = 0; i < 4; ++i)
            record->colour[i] = colour[i];
        record->recFlags |= REC_OWN_COLOUR;
    }
    if (unbounded) {
        // g1 is u1 without its part along u2, so it stands at right angles to the side P0-P2 and
        // points towards P1; g2 does the same for the other side. With u1 = (1,0,0) and u2 =
        // (0.6,0.8,0), g1 is (0.64,-0.48,0). Both half planes start at P0, and the side P1-P2 sets
        // no limit.
        const V3 g1 = Reject(u1, u2), g2 = Reject(u2, u1);
        if (!RecordAddTest(record, InsideTestHalfPlane(context, P0, &g1, &u2, &normal)) ||
            !RecordAddTest(record, InsideTestHalfPlane(context, P0, &g2, &u1, &normal)))
            return 0;
        if (registered && !RegisterRecord(context, node, record))
            return 0;
    } else {
        if (!RecordAddTest(record, InsideTestTriangle(context, P0, P1, P2, &normal)))
            return 0;
        record->boundKind = BOUND_FACE;
        record->boundRadius = radius;
        if (registered && !RegisterRecordOutline(context, node, record, points, 3))
            return 0;
    }
    *out = record;
    return 1;
}

int BuildSmoothTriangleRecord(RenderContext *context, RenderRecord **out, RenderNode *node, uint32_t flags,
                              const V3 *P0, const V3 *P1, const V3 *P2, const V3 *N0, const V3 *N1, const V3 *N2,
                              bool registered, const uint8_t *colour)
{
    *out = nullptr;
    if (VecEqual(P0, P1) || VecEqual(P0, P2) || VecEqual(P1, P2))
        return 1;
    const V3 e1 = Diff(P0, P1), e2 = Diff(P0, P2);
    V3 normal;
    VecCross(&normal, &e1, &e2);
    if (VecLengthSq(&normal) == 0.0)  // collinear corners
        return 1;
    const V3 points[3] = {*P0, *P1, *P2};
    V3 centre;
    const double radius = BoundOfPoints(&centre, points, 3);
    auto *record = NewRecord<SmoothTriangleRecord>(context, node, flags);
    if (!record)
        return 0;
    record->boundRadius = radius;
    record->boundKind = BOUND_FACE;
    SetPlaneGeometry(record, &centre, &normal);
    // This adds to the kind already in the record, so it must run once only, after that kind has
    // been set.
    record->kind = static_cast<uint8_t>(record->kind + 100);
    if (colour) {
        for (int i = 0; i < 4; ++i)
            record->colour[i] = colour[i];
        record->recFlags |= REC_OWN_COLOUR;
    }
    // The test takes the normal stored in the record rather than the local one, so it has to be
    // built after SetPlaneGeometry.
    InsideTest *test = InsideTestTriangle(context, P0, P1, P2, &record->normal);
    if (!RecordAddTest(record, test))
        return 0;
    record->testData = Payload(test);
    // Only the pointers are stored, so the three corner normals must outlive the record.
    record->normals[0] = N0, record->normals[1] = N1, record->normals[2] = N2;
    if (registered && !RegisterRecordOutline(context, node, record, points, 3))
        return 0;
    *out = record;
    return 1;
}

int BuildPolygonRecord(RenderContext *context, RenderRecord **out, RenderNode *node, uint32_t flags,
                       const V3 *points, int n, bool registered, const V3 *reference)
{
    *out = nullptr;
    if (n < 3)
        return 1;
    // Three points leave before the node's flags are read, so OF_SMOOTH_OUTLINE has no effect on
    // them.
    if (n == 3)
        return BuildTriangleRecord(context, out, node, flags, &points[0], &points[1], &points[2], false, registered,
                                   reference, nullptr);
    const bool smooth = NodeFlags(node) & OF_SMOOTH_OUTLINE;
    if (n == 4 && !smooth) {
        // Opposite edges are taken in the same sense, 0 to 1 against 3 to 2 and 1 to 2 against 0
        // to 3, so that parallel ones have a dot product near 1 and not -1. The margin of 0.0001
        // admits about 0.8 degrees between them. The parallelogram is then built from points 0, 1
        // and 3, and its fourth corner is computed again instead of being read from points[2].
        const V3 a = Unit(Diff(&points[0], &points[1])), b = Unit(Diff(&points[3], &points[2]));
        const V3 c = Unit(Diff(&points[1], &points[2])), d = Unit(Diff(&points[0], &points[3]));
        if (VecDot(&a, &b) + 0.0001 > 1.0 && VecDot(&c, &d) + 0.0001 > 1.0)
            return BuildParallelogramRecord(context, out, node, flags, &points[0], &points[1], &points[3], false,
                                            registered, reference);
    }
    V3 normal;
    PolygonNormal(&normal, points, n);
    if (VecLengthSq(&normal) == 0.0)  // every point on one line
        return 1;
    V3 centre;
    const double radius = BoundOfPoints(&centre, points, n);
    auto *record = NewRecord<PlaneRecord>(context, node, flags);
    if (!record)
        return 0;
    record->boundRadius = radius;
    record->boundKind = BOUND_FACE;
    SetPlaneGeometry(record, &centre, &normal);
    if (reference)
        SetFaceSide(record, reference, flags);
    // The flag picks the inside test alone; plane, bounding sphere and registered outline come
    // from the given points in both cases.
    InsideTest *test = smooth ? InsideTestCurvePrism(context, points, n, &record->normal)
                              : InsideTestPolygon(context, points, n, &record->normal);
    if (!RecordAddTest(record, test))
        return 0;
    if (registered && !RegisterRecordOutline(context, node, record, points, n))
        return 0;
    *out = record;
    return 1;
}

int BuildQuadRecord(RenderContext *context, RenderRecord **out, RenderNode *node, uint32_t flags, const V3 *Q0,
                    const V3 *Q1, const V3 *Q2, const V3 *Q3, const V3 *reference)
{
    *out = nullptr;
    // Q0, Q1 and Q2 fix the plane; Q3 serves only for the direction of the second side. Unlike the
    // other builders, this one returns 0 whenever no plane record comes back.
    PlaneRecord *record = BuildTrianglePlaneRecord(context, node, flags, Q0, Q1, Q2);
    if (!record)
        return 0;
    const V3 base = Diff(Q0, Q1);
    // Each vector is the base edge without its part along one side, so it is perpendicular to that
    // side and points from the Q0 side towards the Q1 side. For Q0 = (0,0), Q1 = (4,0), Q2 =
    // (0,3), Q3 = (5,3), n1 is (4,0) and n2 is (3.6,-1.2).
    const V3 n1 = Reject(base, Diff(Q0, Q2));
    const V3 n2 = Reject(base, Diff(Q1, Q3));
    if (!RecordAddTest(record, InsideTestWedge(context, Q0, &n1, Q1, &n2)))
        return 0;
    if (reference)
        SetFaceSide(record, reference, flags);
    *out = record;
    return 1;
}
