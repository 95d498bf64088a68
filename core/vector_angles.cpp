// Angles of vectors in a plane and the two joint angles of a direction in
// a frame, with the engine's full turn.
#include "core/vector_ops.h"

#include <cmath>

double VecAngleInPlane(const V3 *v, const V3 *u, const V3 *w)
{
    V3 unit = *v;
    VecNormalizeKeepZero(&unit);
    double c = VecDot(&unit, u);
    // Rounding can push the cosine of a unit vector just past 1, where acos would return NaN.
    if (std::fabs(c) >= 1.0)
        c = c > 0.0 ? 1.0 : -1.0;
    const double angle = std::acos(c);
    // acos covers only half a turn; the side towards w picks the other half. For v = -w, with w
    // perpendicular to u, a quarter turn becomes three quarters, about 4.712.
    if (VecDot(&unit, w) < 0.0)
        return kFullTurn - angle;
    return angle;
}

V3 *VecRotateInPlane(V3 *out, const V3 *u, const V3 *v, double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return VecSet(out, c * u->x + s * v->x, c * u->y + s * v->y, c * u->z + s * v->z);
}

void JointAngles(double *a, double *b, const V3 *direction, const V3 *point, const CoordFrame *frame)
{
    const Axes &axes = frame->axes;
    V3 across;
    PointToPlane(&across, direction, point, &axes.z);
    *a = VecAngleInPlane(&across, &axes.x, &axes.y);
    // VecAngleInPlane normalises only its first argument, so across must be unit length before it
    // serves as the reference direction.
    VecNormalizeKeepZero(&across);
    *b = VecAngleInPlane(direction, &across, &axes.z);
}

V3 *JointFromAngles(V3 *out, double a, double b, const V3 *point, const Axes *axes)
{
    V3 around;
    VecRotateInPlane(&around, &axes->x, &axes->y, a);
    VecNormalizeKeepZero(&around);
    VecRotateInPlane(out, &around, &axes->z, b);
    return VecAddTo(out, point);
}
