// Polygon inclusion by edge crossings. A point is inside when the ray from
// it toward increasing u crosses the outline an odd number of times. Every
// edge is judged on its own by the half-open rule: it spans the point's
// line when exactly one of its ends lies strictly above the line (v greater
// than the point's v), and then it counts when the point lies strictly
// before the crossing in u. An edge lying on the line has both ends on the
// same side and never counts, and a vertex on the line belongs to exactly
// one of its two edges, so the parity is right for any outline without
// looking at neighbouring vertices. Vertex tables carry du/dv of each edge
// (set-up) so that the straight tests multiply instead of dividing.
#include "ren/trace/polygon_inside.h"

#include "ren/setup/inside_test.h"

namespace {

// 1 when the edge from a to b crosses the ray from (pu, pv) toward +u.
// slope is du/dv of the edge, read only when the edge spans the line.
inline int EdgeCrossing(double au, double av, double bu, double bv, double slope, double pu, double pv)
{
    if ((av > pv) == (bv > pv))
        return 0;
    if (pu < au && pu < bu)
        return 1;
    if (pu >= au && pu >= bu)
        return 0;
    return pu < au + (pv - av) * slope ? 1 : 0;
}

// The crossing parity over a vertex table of count + 1 entries of three
// doubles; U, V and S are the slots of u, v and the slope in an entry.
template <int U, int V, int S>
int CrossingParity(const double *vertices, int count, double pu, double pv)
{
    if (!vertices || count < 0)
        return 0;
    const int n = count + 1;
    const double *prev = vertices + 3 * (n - 1);
    int crossings = 0;
    for (int i = 0; i < n; ++i) {
        const double *cur = vertices + 3 * i;
        crossings += EdgeCrossing(prev[U], prev[V], cur[U], cur[V], prev[S], pu, pv);
        prev = cur;
    }
    return crossings & 1;
}

// The crossings of the control polygon C0 -> C1 -> C2 -> C3.
int ControlPolygonCrossings(const V3 c[4], double u, double v)
{
    int crossings = 0;
    for (int i = 0; i < 3; ++i) {
        const V3 &a = c[i], &b = c[i + 1];
        if ((a.y > v) == (b.y > v))
            continue;  // also keeps the division below away from dv = 0
        crossings += EdgeCrossing(a.x, a.y, b.x, b.y, (b.x - a.x) / (b.y - a.y), u, v);
    }
    return crossings;
}

}  // namespace

int PointInPolygonYZ(const double *vertices, int count, const V3 &point)
{
    return CrossingParity<1, 2, 0>(vertices, count, point.y, point.z);
}

int PointInPolygonXZ(const double *vertices, int count, const V3 &point)
{
    return CrossingParity<0, 2, 1>(vertices, count, point.x, point.z);
}

int PointInPolygon2D(const double *vertices, int count, double u, double v)
{
    return CrossingParity<0, 1, 2>(vertices, count, u, v);
}

int InsideFlatPolygon(InsideTest *test, const V3 &point)
{
    const auto *p = static_cast<const InsidePolygonPrism *>(test->payload);
    if (!p)
        return 0;
    const V3 d{point.x - p->origin.x, point.y - p->origin.y, point.z - p->origin.z};
    const double u = p->u.x * d.x + p->u.y * d.y + p->u.z * d.z;
    const double v = p->v.x * d.x + p->v.y * d.y + p->v.z * d.z;
    return PointInPolygon2D(p->vertices, test->count, u, v);
}

int InsidePlanarOutline(InsideTest *test, const V3 &point)
{
    const auto *p = static_cast<const InsideCentralPolygon *>(test->payload);
    if (!p || !p->polygon)
        return 0;
    const V3 d{point.x - p->apex.x, point.y - p->apex.y, point.z - p->apex.z};
    const double s = p->normal.x * d.x + p->normal.y * d.y + p->normal.z * d.z;
    if (s == 0.0)
        return 0;  // on the plane through the apex parallel to the base
    // Where the line through the apex and the point meets the base plane,
    // for points behind the apex too (the region has two nappes).
    const double f = p->w / s;
    const V3 x{p->apex.x + f * d.x, p->apex.y + f * d.y, p->apex.z + f * d.z};
    const InsideTest *base = p->polygon;
    const auto *table = static_cast<const double *>(base->payload);
    switch (static_cast<InsideTestKind>(base->kind)) {
    case InsideTestKind::PolygonYZ:
        return PointInPolygonYZ(table, base->count, x);
    case InsideTestKind::PolygonXZ:
        return PointInPolygonXZ(table, base->count, x);
    case InsideTestKind::PolygonXY:
        return PointInPolygon2D(table, base->count, x.x, x.y);
    default:
        return 0;
    }
}

int InsideCurvedOutline(InsideTest *test, const V3 &point)
{
    const auto *c = static_cast<const InsideCurvePrism *>(test->payload);
    if (!c || !c->points || c->count < 3)
        return 0;
    const V3 d{point.x - c->origin.x, point.y - c->origin.y, point.z - c->origin.z};
    const double u = c->u.x * d.x + c->u.y * d.y + c->u.z * d.z;
    const double v = c->v.x * d.x + c->v.y * d.y + c->v.z * d.z;
    // The table holds count + 1 points; segment k reads points 3k to 3k + 3.
    const int segments = c->count / 3;
    int crossings = 0;
    for (int k = 0; k < segments; ++k) {
        const double *q = c->points + 9 * k;
        const V3 control[4] = {{q[0], q[1], 0.0}, {q[3], q[4], 0.0}, {q[6], q[7], 0.0}, {q[9], q[10], 0.0}};
        crossings += CountCubicCrossings(control, u, v, test->count);
    }
    return crossings & 1;
}

int CountCubicCrossings(const V3 control[4], double u, double v, int depth)
{
    if (depth <= 0)
        return ControlPolygonCrossings(control, u, v);
    // The curve lies in the hull of its control points: a piece wholly on
    // one side of the line, or wholly at or before the point in u, crosses
    // nothing that its control polygons at any depth would count.
    int above = 0, before = 0;
    for (int i = 0; i < 4; ++i) {
        above += control[i].y > v;
        before += control[i].x <= u;
    }
    if (above == 0 || above == 4 || before == 4)
        return 0;
    V3 first[4]{}, second[4]{};
    SplitBezierHalves(first, second, control);
    return CountCubicCrossings(first, u, v, depth - 1) + CountCubicCrossings(second, u, v, depth - 1);
}

void SplitBezierHalves(V3 first[4], V3 second[4], const V3 control[4])
{
    auto mid = [](const V3 &a, const V3 &b) { return V3{(a.x + b.x) * 0.5, (a.y + b.y) * 0.5, 0.0}; };
    const V3 a = mid(control[0], control[1]), m = mid(control[1], control[2]), b = mid(control[2], control[3]);
    const V3 l2 = mid(a, m), r1 = mid(m, b), e = mid(l2, r1);
    first[0].x = control[0].x, first[0].y = control[0].y;
    first[1].x = a.x, first[1].y = a.y;
    first[2].x = l2.x, first[2].y = l2.y;
    first[3].x = e.x, first[3].y = e.y;
    second[0].x = e.x, second[0].y = e.y;
    second[1].x = r1.x, second[1].y = r1.y;
    second[2].x = b.x, second[2].y = b.y;
    second[3].x = control[3].x, second[3].y = control[3].y;
}
