// The record builders of the path-like methods, the turn builder they share,
// the coordinates of curve points along a reference line or coordinate
// system, and the application of records to the objects of a level.
#include "anim/gp_builders.h"

#include "anim/gp_eval.h"
#include "core/vector_ops.h"
#include "model/description.h"
#include "model/geom/geometry.h"
#include "model/mod_parts.h"
#include "model/mod_record.h"
#include "model/mod_vec.h"
#include "model/obj_props.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns the change of reference objects between two local times into move, turn, size and stretch
// records, then runs those records over a level's objects. The builders evaluate points or
// tangents at a and b, and most leave the matrix work to GpBuildTurn. A builder that returns 0 may
// have filled part of its records, so they must not be applied. Turns built with a move are
// centred on the point reached after it, so the move has to be applied first. This vector is the
// usual hint for the turn axis.
constexpr V3 kUp{0.0, 0.0, 1.0};

void SetIdentity(ModRecord *turn)
{
    turn->geo.vec1 = IdentityAxes.x;
    turn->geo.vec2 = IdentityAxes.y;
    turn->geo.vec3 = IdentityAxes.z;
}

void StartMove(ModRecord *move, const V3 *p0, const V3 *p1)
{
    move->method = MOD_MOVE;
    move->flags = MODF_PROTECTED_TOO;
    VecSub(&move->geo.vec1, p0, p1);
}

// The first vector of the tangent frame at the time.
int Tangent(V3 *out, ObjectNode *object, const V3 *time)
{
    EvalRequest request{};
    request.parameter = *time;
    Axes frame;
    if (!GpDerivFrame(&frame, object, &request))
        return 0;
    *out = frame.x;
    return 1;
}

// A move by c0's displacement from a to b and a turn about its new point
// from the tangent of `turner` at a to the one at b.
int MoveWithTangent(ModRecord *move, ModRecord *turn, ObjectNode *c0, ObjectNode *turner, const V3 *a, const V3 *b)
{
    V3 p0, p1, t0, t1;
    if (!GpEvalPathPoint(&p0, c0, a) || !GpEvalPathPoint(&p1, c0, b))
        return 0;
    // The move is filled before the tangents are known, so a failure below leaves a finished move
    // beside an unset turn.
    StartMove(move, &p0, &p1);
    if (!Tangent(&t0, turner, a) || !Tangent(&t1, turner, b))
        return 0;
    // Tangents are directions, so they are passed as points seen from a zero centre. The real
    // centre can only be set afterwards, because GpBuildTurn writes that field itself.
    GpBuildTurn(turn, &t0, &t1, &ZeroV3, kGpTurnOnly, &kUp);
    turn->centre = p1;
    return 1;
}

// The coordinate of p along the axis from the origin, in axis lengths, not
// below 0; 0 when the axis has no length.
int AxisCoordinate(double *out, const V3 *p, const V3 *origin, const V3 *axis)
{
    double length = VecLength(axis);
    if (length == 0.0)
        return 0;
    V3 d;
    // The first division by the length gives the projected distance, the second turns it into axis
    // lengths: an axis (4, 0, 0) and a point 6 along it give 24 / 4 / 4 = 1.5. There is no upper
    // limit.
    VecSub(&d, origin, p);
    *out = std::max(0.0, VecDot(&d, axis) / length / length);
    return 1;
}

bool NeedsProps(const ModRecord *record)
{
    return record->method == MOD_MOVE_COG || (record->method >= MOD_FIELD_FIRST && record->method <= 49) ||
           (record->flags & (MODF_PROPS_CENTRE | MODF_RIGID | MODF_FILL_PROPS));
}

template <typename Visit>
int ForEachChild(ObjectNode *level, Visit visit)
{
    // A null level counts as empty. The next pointer is read after the visit, so the visitor must
    // not free or unlink the child.
    for (ObjectNode *child = level ? level->child : nullptr; child; child = child->next)
        if (child->tool == 0)
            visit(child);
    return 1;
}

}  // namespace

// Builds an orthonormal frame on the old direction and another on the new one, both sharing the
// turn axis n, and multiplies the second by the inverse of the first. The result maps one frame
// onto the other.
int GpBuildTurn(ModRecord *turn, const V3 *p, const V3 *q, const V3 *centre, int kind, const V3 *hint)
{
    turn->method = MOD_ROTATE;
    turn->flags = 0;
    turn->centre = *centre;
    V3 d1, d2;
    VecSub(&d1, centre, p);
    VecSub(&d2, centre, q);
    const double l1 = VecNormalizeKeepZero(&d1), l2 = VecNormalizeKeepZero(&d2);
    // A point lying on the centre has no direction, so the record becomes an identity turn and
    // still counts as success.
    if (l1 == 0.0 || l2 == 0.0) {
        SetIdentity(turn);
        return 1;
    }
    V3 n;
    // The cross product gives a usable axis only when the directions are neither equal nor
    // opposite, hence the absolute value.
    if (1.0 - std::fabs(VecDot(&d2, &d1)) >= 1e-7) {
        VecCrossUnit(&n, &d1, &d2);
    } else if (1.0 - std::fabs(VecDot(hint, &d1)) >= 1e-7) {
        // The part of the hint across d1 becomes the axis. With d1 = (1, 0, 0), d2 = (-1, 0, 0)
        // and the hint (0, 0, 1), this is a half turn about z.
        V3 along;
        VecScale(&along, VecDot(hint, &d1), &d1);
        VecSub(&n, &along, hint);
        VecNormalize(&n);
    } else {
        // The hint is parallel to d1 as well, so any perpendicular has to serve as the axis.
        V3 first;
        PerpendicularPair(&d1, &first, &n);
    }
    V3 m1;
    VecCrossUnit(&m1, &n, &d1);
    // The target frame (d2, n x d2, n), scaled by kind.
    ModRecord target{};
    target.geo.vec1 = d2;
    VecCross(&target.geo.vec2, &n, &d2);
    target.geo.vec3 = n;
    // Scaling the target vectors and not the source makes the scale act along the new directions.
    // Distances of 2 before and 3 after give r = 1.5.
    const double r = l2 / l1;
    if (kind == kGpTurnStretch || kind == kGpTurnStretchTwo || kind == kGpTurnUniform)
        VecScaleBy(&target.geo.vec1, r);
    if (kind == kGpTurnStretchTwo || kind == kGpTurnUniform)
        VecScaleBy(&target.geo.vec3, r);
    if (kind == kGpTurnUniform)
        VecScaleBy(&target.geo.vec2, r);
    // Target times the inverse of the orthonormal source (d1, m1, n).
    V3 *columns[3] = {&turn->geo.vec1, &turn->geo.vec2, &turn->geo.vec3};
    const double V3::*component[3] = {&V3::x, &V3::y, &V3::z};
    // Component i of d1, m1 and n are the coordinates of world axis i in the source frame, so each
    // column becomes the image of that axis. For d1 = (1, 0, 0) and d2 = (0, 1, 0) the first
    // column is (0, 1, 0) and the second (-1, 0, 0).
    for (int i = 0; i < 3; ++i) {
        *columns[i] = {d1.*component[i], m1.*component[i], n.*component[i]};
        ModVecMatrix(columns[i], &target);
    }
    return 1;
}

// Fills only the centre and the matrix; the record's method and flags are left to the caller.
int GpBuildAngleTurn(ModRecord *turn, Axes *frame, const V3 *centre, const V3 *from, const V3 *to)
{
    turn->centre = *centre;
    VecNormalize(&frame->z);
    VecNormalize(&frame->y);
    VecNormalize(&frame->x);
    V3 angles;
    VecSub(&angles, from, to);
    // The parameters count full turns, so a change from 0.5 to 0.75 is a quarter turn.
    VecScaleBy(&angles, kFullTurn);
    const V3 units[3] = {IdentityAxes.x, IdentityAxes.y, IdentityAxes.z};
    V3 local[3];
    // The world axes must be expressed in the frame before it turns. Reading the same coordinates
    // back from the turned frame then gives their images, the matrix columns.
    for (int i = 0; i < 3; ++i)
        VecToLocal(&local[i], &units[i], frame);
    AxesRotate(frame, &angles);
    VecFromLocal(&turn->geo.vec1, &local[0], frame);
    VecFromLocal(&turn->geo.vec2, &local[1], frame);
    VecFromLocal(&turn->geo.vec3, &local[2], frame);
    return 1;
}

int GpBuildMoveTurn(ModRecord *move, ModRecord *turnA, ModRecord *turnB, ObjectNode *c0, ObjectNode *c1,
                    const V3 *a, const V3 *b)
{
    ObjProps props = ObjPropsOf(c0, kPropAxes);
    V3 p0, p1, q0, q1;
    if (!GpEvalPathPoint(&p0, c0, a) || !GpEvalPathPoint(&p1, c0, b))
        return 0;
    StartMove(move, &p0, &p1);
    if (!GpEvalPathPoint(&q0, c1, a) || !GpEvalPathPoint(&q1, c1, b))
        return 0;
    // Carries c1's old point along with the move, so that only the change relative to c0 is left
    // for the turns about p1.
    VecAddTo(&q0, &move->geo.vec1);
    if (c0->type == TypeId(ObjectType::Coordsys)) {
        // Split into a turn within the plane across c0's x axis and one toward it.
        V3 x = props.axes.x;
        VecNormalize(&x);
        // With x = (1, 0, 0), p1 at zero, q0 = (1, 2, 0) and q1 = (3, 0, 2), the projections (0,
        // 2, 0) and (0, 0, 2) give turn A a quarter turn about x. Turn B takes q0 toward q1x = (3,
        // 2, 0), which is q0 shifted along x as far as q1.
        V3 q0p, q1p, q1x, d;
        PointToPlane(&q0p, &q0, &p1, &x);
        PointToPlane(&q1p, &q1, &p1, &x);
        VecSub(&d, &q0, &q1);
        VecScale(&q1x, VecDot(&d, &x), &x);
        VecAddTo(&q1x, &q0);
        GpBuildTurn(turnB, &q0, &q1x, &p1, kGpTurnOnly, &x);
        GpBuildTurn(turnA, &q0p, &q1p, &p1, kGpTurnOnly, &x);
        return 1;
    }
    turnB->method = MOD_ROTATE;
    turnB->flags = MODF_PROTECTED_TOO;
    turnB->centre = ZeroV3;
    // Without a coordinate system there is a single turn; the identity lets the caller apply both
    // records regardless.
    SetIdentity(turnB);
    GpBuildTurn(turnA, &q0, &q1, &p1, kGpTurnOnly, &kUp);
    return 1;
}

int GpBuildSize(ModRecord *size, ObjectNode *c0, ObjectNode *c1, const V3 *a, const V3 *b)
{
    size->method = MOD_SIZE3D;
    size->flags = MODF_PROTECTED_TOO;
    V3 q0, q1;
    if (!GpEvalPathPoint(&size->centre, c0, a) || !GpEvalPathPoint(&q0, c1, a) || !GpEvalPathPoint(&q1, c1, b))
        return 0;
    // When c1 meets the centre at a the factor is undefined: no change.
    const double before = PointDistance(&q0, &size->centre);
    // Both distances are measured from c0's point at a, so c0's own motion up to b does not count.
    // A distance going from 2 to 3 gives the factor 1.5.
    size->geo.vec1 = {before != 0.0 ? PointDistance(&q1, &size->centre) / before : 1.0, 0.0, 0.0};
    return 1;
}

int GpBuildStretch(ModRecord *stretch, ObjectNode *c0, ObjectNode *c1, const V3 *a, const V3 *b)
{
    ObjProps props = ObjPropsOf(c0, kPropCentre | kPropAxes);
    stretch->method = MOD_STRETCH;
    stretch->flags = MODF_PROTECTED_TOO;
    stretch->centre = props.centre;
    V3 q0, q1;
    if (!GpEvalPathPoint(&q0, c1, a) || !GpEvalPathPoint(&q1, c1, b))
        return 0;
    VecSubFrom(&q0, &props.centre);
    VecSubFrom(&q1, &props.centre);
    const V3 *axes[3] = {&props.axes.x, &props.axes.y, &props.axes.z};
    V3 *along[3] = {&stretch->geo.vec1, &stretch->geo.vec2, &stretch->geo.vec3};
    V3 *by[3] = {&stretch->geo.vec4, &stretch->geo.vec5, &stretch->geo.vec6};
    for (int i = 0; i < 3; ++i) {
        double l0 = VecDot(&q0, axes[i]), l1 = VecDot(&q1, axes[i]);
        // Tiny coordinates are taken as zero, which keeps the division below from producing huge
        // factors.
        if (std::fabs(l0) < 0.0001)
            l0 = 0.0;
        if (std::fabs(l1) < 0.0001)
            l1 = 0.0;
        *along[i] = *axes[i];
        // On a unit axis, l0 = 2 and l1 = 3 give 0.5, so a point at 4 moves by 2 to 6. When l0 is
        // zero there is no ratio, and that axis stays unstretched.
        VecScale(by[i], l0 != 0.0 ? (l1 - l0) / l0 : 0.0, axes[i]);
    }
    return 1;
}

int GpBuildPathMove(ModRecord *move, ModRecord *turn, ObjectNode *c0, const V3 *a, const V3 *b)
{
    return MoveWithTangent(move, turn, c0, c0, a, b);
}

int GpBuildMoveDir(ModRecord *move, ModRecord *turn, ObjectNode *c0, ObjectNode *c1, const V3 *a, const V3 *b)
{
    return MoveWithTangent(move, turn, c0, c1, a, b);
}

int GpBuildTwoPathMove(ModRecord *move, ModRecord *turn, ObjectNode *c0, ObjectNode *c1, const V3 *a, const V3 *b,
                       int kind)
{
    V3 p0, p1, q0, q1;
    if (!GpEvalPathPoint(&p0, c0, a) || !GpEvalPathPoint(&p1, c0, b) || !GpEvalPathPoint(&q0, c1, a) ||
        !GpEvalPathPoint(&q1, c1, b))
        return 0;
    StartMove(move, &p0, &p1);
    // After this shift q0 is as far from p1 as it was from p0, so the scaling kinds compare the
    // distance between the two paths at b with the one at a.
    VecAddTo(&q0, &move->geo.vec1);
    GpBuildTurn(turn, &q0, &q1, &p1, kind, &kUp);
    return 1;
}

int GpFrameCoords(ObjectNode *reference, ObjectNode *curve, V3 *a, V3 *b)
{
    V3 p, q;
    // Both points are evaluated before anything is written, as a and b are the curve's parameters
    // first and the results later.
    if (!reference || !GpEvalPathPoint(&p, curve, a) || !GpEvalPathPoint(&q, curve, b))
        return 0;
    void *dsc = mod_parts::Dsc(reference);
    if (!dsc)
        return 0;
    if (reference->type == TypeId(ObjectType::Line)) {
        auto *line = static_cast<const LineDsc *>(dsc);
        if (line->count < 2 || !line->points)
            return 0;
        V3 axis;
        VecSub(&axis, &line->points[0], &line->points[1]);
        // A line has one axis, so only x is replaced; y and z keep their parameter values.
        return AxisCoordinate(&a->x, &p, &line->points[0], &axis) &&
               AxisCoordinate(&b->x, &q, &line->points[0], &axis);
    }
    if (reference->type == TypeId(ObjectType::Coordsys)) {
        auto *frame = static_cast<const CoordsysDsc *>(dsc);
        double *ac[3] = {&a->x, &a->y, &a->z}, *bc[3] = {&b->x, &b->y, &b->z};
        // Components are replaced axis by axis, so a later axis of zero length returns 0 with
        // earlier ones already overwritten.
        for (int i = 0; i < 3; ++i)
            if (!AxisCoordinate(ac[i], &p, &frame->origin, &frame->axis[i]) ||
                !AxisCoordinate(bc[i], &q, &frame->origin, &frame->axis[i]))
                return 0;
        return 1;
    }
    return 0;
}

void GpRecordProps(ModRecord *record, ObjectNode *object)
{
    if (!record->props || !NeedsProps(record))
        return;
    ObjProps *props = record->props;
    // The flags say which properties to fetch, so they are saved across the reset. The reset
    // matters because one record serves every child and would otherwise carry values over from the
    // previous object.
    const int32_t flags = props->flags;
    *props = ObjProps{};
    props->flags = flags;
    ObjGetProps(props, object);
}

int GpSizeObjects(ObjectNode *level, ModRecord *size)
{
    return ForEachChild(level, [size](ObjectNode *child) {
        GpRecordProps(size, child);
        VisitObject(ModSize3D, child, size);
    });
}

int GpStretchObjects(ObjectNode *level, ModRecord *stretch)
{
    return ForEachChild(level, [stretch](ObjectNode *child) {
        GpRecordProps(stretch, child);
        VisitObject(ModStretch, child, stretch);
    });
}

int GpMoveTurnObjects(ObjectNode *level, ModRecord *move, ModRecord *turn)
{
    return ForEachChild(level, [move, turn](ObjectNode *child) {
        GpRecordProps(turn, child);
        // The move comes before the turn because the turn's centre is where the reference point
        // lies after the move.
        VisitObject(ModMove, child, move);
        VisitObject(ModRotate, child, turn);
    });
}
