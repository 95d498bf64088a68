// RayMissesTriangle (see triangle_edges.h). The ray is inside when the
// three edges, seen along it, pass it on one side: the sign of
// ((P - O) x (Q - O)) . D for each edge P Q. A ray exactly on an edge's
// plane (the sign 0) counts as moved by an infinitely small step along x,
// then a far smaller one along y, then z, so that the sign comes from the
// first non-zero component of the edge's cross product. Two triangles see
// a shared edge with its corners swapped, which negates every product
// exactly, so their answers are exactly opposite.
#include "ren/trace/triangle_edges.h"

#include "ren/render_record.h"
#include "ren/setup/inside_test.h"

namespace {

int EdgeSide(const V3 &p, const V3 &q, const V3 &D)
{
    const V3 n{p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
    const double e = n.x * D.x + n.y * D.y + n.z * D.z;
    const double first = e != 0.0 ? e : n.x != 0.0 ? n.x : n.y != 0.0 ? n.y : n.z;
    return first > 0.0 ? 1 : first < 0.0 ? -1 : 0;
}

const double *TriangleCorners(const RenderRecord *record)
{
    for (const InsideTest *t = record->tests; t; t = t->next)
        if (t->kind >= static_cast<uint8_t>(InsideTestKind::TriangleYZ) &&
            t->kind <= static_cast<uint8_t>(InsideTestKind::TriangleXY))
            return static_cast<const double *>(t->payload) + kTriangleCornerSlot;
    return nullptr;
}

}  // namespace

int RayMissesTriangle(const RenderRecord *record, const V3 &O, const V3 &D)
{
    const double *c = TriangleCorners(record);
    if (!c)
        return 0;
    const V3 a{c[0] - O.x, c[1] - O.y, c[2] - O.z};
    const V3 b{c[3] - O.x, c[4] - O.y, c[5] - O.z};
    const V3 d{c[6] - O.x, c[7] - O.y, c[8] - O.z};
    const int s0 = EdgeSide(a, b, D), s1 = EdgeSide(b, d, D), s2 = EdgeSide(d, a, D);
    return s0 == 0 || s0 != s1 || s1 != s2 ? 1 : 0;
}
