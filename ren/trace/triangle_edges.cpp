// RayMissesTriangle and the exact signs it is decided with (see
// triangle_edges.h). The ray is inside when the three edges, seen along it,
// pass it on one side: the sign of ((P - O) x (Q - O)) . D for each edge
// P Q. A ray exactly on an edge's plane (the sign 0) counts as moved by an
// infinitely small step along x, then a far smaller one along y, then z,
// so that the sign comes from the components of the edge's cross product
// in turn. The signs are exact for the numbers given, computed in double
// arithmetic when the rounding cannot reach the sign and otherwise with
// error-free products and sums. Two triangles see a shared edge with its
// corners swapped, which negates the exact value; and because every sign
// is the true sign for one ray (the one moved by the small steps), the
// triangles about a shared corner answer as one, too. Hits clearly inside
// or clearly outside the triangle (most of them) are told by the face's own
// edge functions at the hit point, as the exact rule would tell them.
#include "ren/trace/triangle_edges.h"

#include "ren/render_record.h"
#include "ren/setup/inside_test.h"

#include <cmath>

namespace {

constexpr double kEpsilon = 1.1102230246251565e-16;  // 2^-53

int SignOf(double x) { return x > 0.0 ? 1 : x < 0.0 ? -1 : 0; }

// The sign of the exact sum of n doubles: an expansion grown one term at a
// time with error-free sums, smallest components first, so that the last
// component carries the sign.
int ExactSumSign(const double *x, int n)
{
    double e[32];
    int m = 0;
    for (int i = 0; i < n; ++i) {
        double q = x[i];
        int k = 0;
        for (int j = 0; j < m; ++j) {
            const double s = q + e[j];
            const double bv = s - q, av = s - bv;
            const double err = (q - av) + (e[j] - bv);
            if (err != 0.0)
                e[k++] = err;
            q = s;
        }
        if (q != 0.0)
            e[k++] = q;
        m = k;
    }
    return m ? SignOf(e[m - 1]) : 0;
}

// a b as a high and a low part that add up to it exactly.
void ExactProduct(double a, double b, double *high, double *low)
{
    *high = a * b;
    *low = std::fma(a, b, -*high);
}

}  // namespace

int ExactCrossSign(double a, double b, double c, double d)
{
    const double ab = a * b, cd = c * d, v = ab - cd;
    if (std::fabs(v) > 4.0 * kEpsilon * (std::fabs(ab) + std::fabs(cd)))
        return SignOf(v);
    double t[4];
    ExactProduct(a, b, &t[0], &t[1]);
    ExactProduct(-c, d, &t[2], &t[3]);
    return ExactSumSign(t, 4);
}

int ExactOrientSign(const V3 &p, const V3 &q, const V3 &D)
{
    const double mx = q.y * D.z - q.z * D.y, my = q.z * D.x - q.x * D.z, mz = q.x * D.y - q.y * D.x;
    const double det = p.x * mx + p.y * my + p.z * mz;
    const double perm = std::fabs(p.x) * (std::fabs(q.y * D.z) + std::fabs(q.z * D.y)) +
                        std::fabs(p.y) * (std::fabs(q.z * D.x) + std::fabs(q.x * D.z)) +
                        std::fabs(p.z) * (std::fabs(q.x * D.y) + std::fabs(q.y * D.x));
    if (std::fabs(det) > 16.0 * kEpsilon * perm)
        return SignOf(det);
    // The six products of three, each exactly as four doubles.
    const double terms[6][3] = {{p.x, q.y, D.z},  {-p.x, q.z, D.y}, {p.y, q.z, D.x},
                                {-p.y, q.x, D.z}, {p.z, q.x, D.y},  {-p.z, q.y, D.x}};
    double t[24];
    for (int i = 0; i < 6; ++i) {
        double h, l;
        ExactProduct(terms[i][0], terms[i][1], &h, &l);
        ExactProduct(h, terms[i][2], &t[4 * i], &t[4 * i + 1]);
        ExactProduct(l, terms[i][2], &t[4 * i + 2], &t[4 * i + 3]);
    }
    return ExactSumSign(t, 24);
}

namespace {

int EdgeSide(const V3 &p, const V3 &q, const V3 &D)
{
    if (int s = ExactOrientSign(p, q, D))
        return s;
    if (int s = ExactCrossSign(p.y, q.z, p.z, q.y))
        return s;
    if (int s = ExactCrossSign(p.z, q.x, p.x, q.z))
        return s;
    return ExactCrossSign(p.x, q.y, p.y, q.x);
}

const InsideTest *TriangleTest(const RenderRecord *record)
{
    for (const InsideTest *t = record->tests; t; t = t->next)
        if (t->kind >= static_cast<uint8_t>(InsideTestKind::TriangleYZ) &&
            t->kind <= static_cast<uint8_t>(InsideTestKind::TriangleXY))
            return t;
    return nullptr;
}

// The least of the triangle's three edge functions (0 on an edge, 1 at
// the opposite corner) at the point, in the test's own plane.
double LeastEdgeValue(const InsideTest *test, const V3 &p)
{
    const double *q = static_cast<const double *>(test->payload);
    const int kind = test->kind;
    const double u = kind == static_cast<uint8_t>(InsideTestKind::TriangleYZ) ? p.y : p.x;
    const double v = kind == static_cast<uint8_t>(InsideTestKind::TriangleXY) ? p.y : p.z;
    const double w0 = q[0] * u + q[1] * v - q[2], w1 = q[3] * u + q[4] * v - q[5], w2 = q[6] * u + q[7] * v - q[8];
    return std::fmin(w0, std::fmin(w1, w2));
}

// Far enough from every edge (in the edge functions' units) that no
// rounding of the hit point can put it on the other side: the exact rule
// would say the same.
constexpr double kClearOfEdges = 1e-7;

}  // namespace

int RayMissesTriangle(const RenderRecord *record, const V3 &O, const V3 &D, double t)
{
    const InsideTest *test = TriangleTest(record);
    if (!test)
        return 0;
    const double least = LeastEdgeValue(test, V3{O.x + t * D.x, O.y + t * D.y, O.z + t * D.z});
    if (least > kClearOfEdges)
        return 0;
    if (least < -kClearOfEdges)
        return 1;
    const double *c = static_cast<const double *>(test->payload) + kTriangleCornerSlot;
    return RayMissesCorners(O, D, V3{c[0], c[1], c[2]}, V3{c[3], c[4], c[5]}, V3{c[6], c[7], c[8]});
}

int RayMissesCorners(const V3 &O, const V3 &D, const V3 &p, const V3 &q, const V3 &r)
{
    const V3 a{p.x - O.x, p.y - O.y, p.z - O.z};
    const V3 b{q.x - O.x, q.y - O.y, q.z - O.z};
    const V3 d{r.x - O.x, r.y - O.y, r.z - O.z};
    const int s0 = EdgeSide(a, b, D), s1 = EdgeSide(b, d, D), s2 = EdgeSide(d, a, D);
    return s0 == 0 || s0 != s1 || s1 != s2 ? 1 : 0;
}
