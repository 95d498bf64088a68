// Operations on the three axes of a frame: rotation, scaling, shearing, and
// the angles, shear angles and signed lengths the modification code reads
// back from a set of axes.
#include "core/vector_ops.h"

#include <cfloat>
#include <cmath>

namespace {

// x keeps its direction, the x-y plane is kept.
void Orthonormalize(Axes *a)
{
    // The incoming z is discarded, so a left-handed set comes out right-handed. The order counts:
    // y is rebuilt from the new z. With x = (2,0,0) and y = (1,1,0), z becomes (0,0,2) and y
    // (0,4,0) before they are normalised. x and y must not be parallel.
    VecCross(&a->z, &a->x, &a->y);
    VecCross(&a->y, &a->z, &a->x);
    VecNormalize(&a->x);
    VecNormalize(&a->y);
    VecNormalize(&a->z);
}

// asin of a dot product of unit vectors, which rounding can carry just
// past 1.
double SafeAsin(double s)
{
    return std::asin(s > 1.0 ? 1.0 : s < -1.0 ? -1.0 : s);
}

V3 Combine(double ca, const V3 &a, double cb, const V3 &b)
{
    return V3{ca * a.x + cb * b.x, ca * a.y + cb * b.y, ca * a.z + cb * b.z};
}

}  // namespace

// Turns about the frame's own x, then the new y, then the new z, so each step works on the results
// of the one before. On unit axes, a quarter turn about x takes y to the old z and z to minus the
// old y. Axes are mixed together with their lengths: if z were 3 long, y would now be 3 long.
Axes *AxesRotate(Axes *axes, const V3 *angles)
{
    const V3 x = axes->x, y = axes->y, z = axes->z;
    const double cx = std::cos(angles->x), sx = std::sin(angles->x);
    const V3 y1 = Combine(cx, y, sx, z);
    const V3 z1 = Combine(cx, z, -sx, y);
    const double cy = std::cos(angles->y), sy = std::sin(angles->y);
    const V3 x2 = Combine(cy, x, -sy, z1);
    const V3 z2 = Combine(cy, z1, sy, x);
    const double cz = std::cos(angles->z), sz = std::sin(angles->z);
    const V3 y3 = Combine(cz, y1, -sz, x2);
    const V3 x3 = Combine(cz, x2, sz, y1);
    axes->x = x3;
    axes->y = y3;
    axes->z = z2;
    return axes;
}

Axes *AxesScale(Axes *axes, const V3 *factors)
{
    VecScaleBy(&axes->x, factors->x);
    VecScaleBy(&axes->y, factors->y);
    VecScaleBy(&axes->z, factors->z);
    return axes;
}

Axes *AxesShear(Axes *axes, const V3 *angles)
{
    const double lx = VecNormalize(&axes->x);
    const double ly = VecNormalize(&axes->y);
    const double lz = VecNormalize(&axes->z);
    V3 step;
    // Each tangent applies to unit axes, hence the normalising between steps; the old lengths are
    // put back at the end. z leans on the y already sheared here, so the order matters.
    VecAddTo(&axes->y, VecScale(&step, std::tan(angles->x), &axes->x));
    VecNormalize(&axes->y);
    VecAddTo(&axes->z, VecScale(&step, std::tan(angles->y), &axes->y));
    VecNormalize(&axes->z);
    VecAddTo(&axes->z, VecScale(&step, std::tan(angles->z), &axes->x));
    VecNormalize(&axes->z);
    VecScaleBy(&axes->x, lx);
    VecScaleBy(&axes->y, ly);
    VecScaleBy(&axes->z, lz);
    return axes;
}

V3 *AxesAnglesBetween(V3 *out, const Axes *a, const Axes *b)
{
    Axes A = *a, B = *b;
    Orthonormalize(&A);
    Orthonormalize(&B);
    V3 n, m, k;
    // Undoes AxesRotate: for a y angle within a quarter turn, n is the y axis after the first
    // turn, m the x axis after the second and k the z axis after the first. n has a direction only
    // while B.z and A.x are not parallel.
    VecCross(&n, &B.z, &A.x);
    VecNormalize(&n);
    VecCross(&m, &n, &B.z);
    VecNormalize(&m);
    VecCross(&k, &A.x, &n);
    VecNormalize(&k);
    const double ax = VecAngleInPlane(&n, &A.y, &A.z);
    const double ay = -VecAngleInPlane(&k, &B.z, &m);
    const double az = VecAngleInPlane(&B.x, &m, &n);
    return VecSet(out, ax, ay, az);
}

V3 *AxesShearAngles(V3 *out, const Axes *reference, const Axes *axes)
{
    (void)reference;
    V3 x = axes->x, y = axes->y, z = axes->z;
    VecNormalize(&x);
    VecNormalize(&y);
    VecNormalize(&z);
    // Perpendicular axes give 0. A unit y of (0.707, 0.707, 0) against x = (1, 0, 0) gives
    // asin(0.707), about 45 degrees, the x angle that AxesShear would have been given.
    return VecSet(out, SafeAsin(VecDot(&x, &y)), SafeAsin(VecDot(&y, &z)), SafeAsin(VecDot(&x, &z)));
}

V3 *AxesSignedLengths(V3 *out, const Axes *reference, const Axes *axes)
{
    (void)reference;
    V3 ux = axes->x, uy, uz;
    VecCross(&uz, &axes->x, &axes->y);
    VecCross(&uy, &uz, &axes->x);
    VecNormalize(&ux);
    VecNormalize(&uy);
    VecNormalize(&uz);
    double lx = VecLength(&axes->x), ly = VecLength(&axes->y), lz = VecLength(&axes->z);
    if (VecDot(&axes->x, &ux) < -DBL_MIN)
        lx = -lx;
    if (VecDot(&axes->y, &uy) < -DBL_MIN)
        ly = -ly;
    // ux and uy are built from x and y themselves, so a mirrored set shows up here, whichever axis
    // was flipped: x = (1,0,0), y = (0,1,0), z = (0,0,-2) gives (1, 1, -2).
    if (VecDot(&axes->z, &uz) < -DBL_MIN)
        lz = -lz;
    return VecSet(out, lx, ly, lz);
}
