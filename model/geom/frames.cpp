// Frames built from directions and points: the perpendicular pair that
// completes a frame around one direction (used wherever two axes are needed
// around an axis), the view frame turned toward an aim point for the camera
// set-up, the frame at a polygon corner and the circle through three points.
#include "model/geom/geometry.h"

#include "core/vector_ops.h"

#include <cmath>

void PerpendicularPair(const V3 *d, V3 *a, V3 *b)
{
    const V3 dir = *d;
    if (dir.x != 0.0 || dir.z != 0.0) {
        VecSet(a, dir.z, 0.0, -dir.x);
        VecNormalize(a);
    } else {
        VecSet(a, 1.0, 0.0, 0.0);
    }
    VecCross(b, &dir, a);
}

namespace {

inline bool Horizontal(const V3 &v)
{
    return v.x != 0.0 || v.z != 0.0;
}

}  // namespace

double AimViewFrame(V3 *a, V3 *b, V3 *c, const V3 *p, const V3 *q, const V3 *up)
{
    // Reference frame whose y axis is the vertical.
    Axes frame;
    if (up) {
        V3 w, unused;
        PerpendicularPair(up, &w, &unused);
        VecCross(&frame.x, up, &w);
        frame.y = *up;
        frame.z = w;
    } else {
        frame.x = *a;
        frame.y = *b;
        frame.z = *c;
    }
    V3 v;
    VecSub(&v, p, q);
    const double distance = VecNormalize(&v);

    V3 al, cl, vl;
    VecToLocal(&al, a, &frame);
    VecToLocal(&cl, c, &frame);
    VecToLocal(&vl, &v, &frame);

    // Heading: turn a about the vertical by the change from c's heading to
    // the aim direction's.
    if (Horizontal(cl) && Horizontal(vl)) {
        const V3 vertical{0.0, 1.0, 0.0};
        V3 h{cl.x, 0.0, cl.z}, g{vl.x, 0.0, vl.z}, s1, s2;
        VecNormalize(&h);
        VecNormalize(&g);
        VecCrossUnit(&s1, &vertical, &h);
        VecCrossUnit(&s2, &vertical, &g);
        const double e = VecDot(&al, &h), f = VecDot(&al, &s1);
        al.x = f * s2.x + e * g.x;
        al.z = f * s2.z + e * g.z;
        VecSet(&cl, vl.x, cl.y, vl.z);
        VecNormalize(&cl);
    }
    // Tilt: turn a about a level axis k as c is turned into the aim.
    if (cl.y != vl.y) {
        V3 k;
        V3 sum;
        VecAdd(&sum, &cl, &vl);
        if (Horizontal(al))
            k = al;
        else if (Horizontal(sum))
            k = sum;
        else
            VecSet(&k, 1.0, 0.0, 0.0);
        k.y = 0.0;
        VecNormalize(&k);
        V3 kc, kv, t1, t2, t3;
        VecCross(&kc, &k, &cl);
        VecCross(&kv, &k, &vl);
        VecScale(&t1, VecDot(&al, &k), &k);
        VecScale(&t2, VecDot(&al, &kc), &kv);
        VecScale(&t3, VecDot(&al, &cl), &vl);
        VecAdd(&al, &t1, &t2);
        VecAddTo(&al, &t3);
    }
    *c = v;
    V3 aw;
    VecFromLocal(&aw, &al, &frame);
    VecRejectDir(a, &aw, c);
    VecNormalize(a);
    VecCrossUnit(b, c, a);
    return distance;
}

void CornerFrame(Axes *out, const V3 *p0, const V3 *p1, const V3 *p2, double t)
{
    V3 e0, e1, a, b;
    VecSub(&e0, p0, p1);
    VecSub(&e1, p1, p2);
    VecCross(&out->z, &e0, &e1);
    VecScale(&a, 1.0 - t, &e0);
    VecScale(&b, t, &e1);
    VecAdd(&out->x, &a, &b);
    VecNormalize(&out->z);
    VecNormalize(&out->x);
    VecCross(&out->y, &out->z, &out->x);
}

int CircleThrough3(V3 *centre, double *radius, V3 *normal, const V3 *p0, const V3 *p1, const V3 *p2)
{
    V3 a, b, e1, e2;
    VecSub(&a, p1, p0);
    VecSub(&b, p1, p2);
    VecCross(normal, &a, &b);
    const double area = VecNormalize(normal);
    VecSub(&e1, p0, p1);
    VecCross(&e2, &e1, normal);
    VecNormalize(&e1);
    VecNormalize(&e2);
    const double x0 = VecDot(p0, &e1), y0 = VecDot(p0, &e2);
    const double x1 = VecDot(p1, &e1), y1 = VecDot(p1, &e2);
    const double x2 = VecDot(p2, &e1), y2 = VecDot(p2, &e2);
    // Equal distance to p0 and p1, and to p0 and p2:
    // 2 (P1 - P0) . C = |P1|^2 - |P0|^2, 2 (P2 - P0) . C = |P2|^2 - |P0|^2.
    const double a11 = 2.0 * (x1 - x0), a12 = 2.0 * (y1 - y0);
    const double a21 = 2.0 * (x2 - x0), a22 = 2.0 * (y2 - y0);
    const double r1 = x1 * x1 + y1 * y1 - x0 * x0 - y0 * y0;
    const double r2 = x2 * x2 + y2 * y2 - x0 * x0 - y0 * y0;
    const double det = a11 * a22 - a12 * a21;
    if (det == 0.0 || area == 0.0)
        return 0;
    const double cx = (r1 * a22 - a12 * r2) / det;
    const double cy = (a11 * r2 - r1 * a21) / det;
    V3 t1, t2, t3;
    VecScale(&t1, cx, &e1);
    VecScale(&t2, cy, &e2);
    VecScale(&t3, VecDot(p0, normal), normal);
    VecAdd(centre, &t1, &t2);
    VecAddTo(centre, &t3);
    *radius = PointDistance(centre, p0);
    return 1;
}
