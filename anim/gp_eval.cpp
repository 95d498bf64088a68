// Points of reference objects: the two ways of bringing a time into one
// cycle, the point rules of offsets, coordinate systems, ellipses, lines
// and meshes, links and levels standing for other objects, class message
// 121 for every other type (the question every class message of a path
// asks, gp_frame.cpp and gp_snap.cpp too), and the point at a time that runs over several
// cycles of an object that repeats itself shifted.
#include "anim/gp_eval.h"

#include "anim/gp_bridge.h"
#include "anim/gp_context.h"
#include "anim/gp_error.h"
#include "anim/gp_helpers.h"
#include "core/vector_ops.h"
#include "model/description.h"
#include "model/geom/bspline.h"
#include "model/message_id.h"
#include "model/mod_parts.h"
#include "model/object_tree.h"
#include "model/path_query.h"
#include "platform/vorn/vorn.h"

#include <cmath>
#include <initializer_list>

namespace {

// Declared ahead because it and GpEvalLink call each other. `depth` counts the links followed so
// far and rises only in GpEvalLink; stepping down through levels leaves it alone.
int EvalPoint(V3 *out, ObjectNode *object, EvalRequest *request, int depth);

// The target of a link, evaluated in its place.
int GpEvalLink(V3 *out, ObjectNode *link, EvalRequest *request, int depth)
{
    ObjectNode *target = ObjFindRef(link);
    // A link met at depth 32 fails here, which ends a ring of links. The target's own formula has
    // already run on the point when this returns, and the link's formula then runs on the result.
    return target && depth < kGpReferenceDepth && EvalPoint(out, target, request, depth + 1);
}

// The rule of the object's type; 0 when it has none that succeeds.
int PointByType(V3 *out, ObjectNode *object, EvalRequest *request, int depth)
{
    void *dsc = mod_parts::Dsc(object);
    switch (TypeOf(object)) {
    case ObjectType::Offset:  // GpEvalOffset
        // The comma expression stores the point and then yields 1, so a missing description is the
        // only way this case fails.
        return dsc ? (*out = static_cast<PointDsc *>(dsc)->pos, 1) : 0;
    case ObjectType::Coordsys:  // GpEvalCoordsys
        return dsc ? (*out = static_cast<CoordsysDsc *>(dsc)->origin, 1) : 0;
    case ObjectType::Ellipse:
        return dsc ? (GpEvalEllipse(out, static_cast<EllipseDsc *>(dsc), &request->parameter), 1) : 0;
    case ObjectType::Line:
        return GpLineUsable(static_cast<LineDsc *>(dsc)) &&
               (GpEvalLine(out, static_cast<LineDsc *>(dsc), &request->parameter), 1);
    case ObjectType::Mesh:
        return dsc && GpEvalMesh(out, static_cast<MeshDsc *>(dsc), &request->parameter);
    case ObjectType::Link:
        return GpEvalLink(out, object, request, depth);
    default:
        // The class may rewrite request->parameter as well as the results, and the formula run in
        // EvalPoint then sees the rewritten value.
        if (!GpAskClass(object, MSG_POINT_AT, request))
            return 0;
        *out = request->result[0];
        return 1;
    }
}

int EvalPoint(V3 *out, ObjectNode *object, EvalRequest *request, int depth)
{
    if (!object)
        return 0;
    // A level stands for its first child; one without children fails
    // without a report.
    while (object->type == TypeId(ObjectType::IntersectionLevel) || object->type == TypeId(ObjectType::UnionLevel)) {
        // From here on the child replaces the level, so reports and the formula concern the child.
        object = object->child;
        if (!object)
            return 0;
    }
    // When the target of a link fails, each link on the way back reports again, so the path left
    // in the report is that of the outermost link.
    if (!PointByType(out, object, request, depth))
        return GpError(2156, nullptr, object, __FILE__, __LINE__);
    return GpPointFormula(out, object, &request->parameter);
}

}  // namespace

int GpAskClass(ObjectNode *object, uint32_t message, EvalRequest *request)
{
    PathQuery query{};
    query.t = request->parameter.x;
    query.aux1 = request->parameter.y;
    query.aux2 = request->parameter.z;
    query.query = request->query;
    query.extra = request->frameFlag;
    query.tension = request->frameValue;
    if (VnSendMsg(object, message, reinterpret_cast<intptr_t>(&query)) == 0)
        return 0;
    // Copied back only after an answer; a class that declines leaves the request as it was.
    request->parameter = {query.t, query.aux1, query.aux2};
    for (int i = 0; i < 3; ++i)
        request->result[i] = query.result[i];
    return 1;
}

double GpClampUnit(double t)
{
    if (!(t > 0.0))  // NaN too
        return 0.0;
    return t < 1.0 ? t : 1.0;
}

void GpSplitCycles(V3 *time, V3 *cycles)
{
    // The scaling keeps a whole time at the end of its cycle instead of the start of the next: 2.0
    // becomes 1.99999998, so 1 cycle and the fraction 0.99999998.
    VecScaleBy(time, 0.99999999);
    cycles->x = std::trunc(time->x);
    cycles->y = std::trunc(time->y);
    cycles->z = std::trunc(time->z);
    time->x -= cycles->x;
    time->y -= cycles->y;
    time->z -= cycles->z;
}

void GpWrapTime(V3 *time)
{
    for (double *x : {&time->x, &time->y, &time->z}) {
        // So 2.0 and -3.0 both give 1.0, while 0.0 stays 0.0 and -0.25 stays negative.
        double r = std::fmod(*x, 1.0);
        *x = r == 0.0 && *x != 0.0 ? 1.0 : r;
    }
}

double GpLineParam(const double *p, int n, double t, int degree, int closed)
{
    // Intervals of zero width are passed over: they hold no parameter.
    if (degree == 0 && !closed) {
        // With p = {0, 0.2, 1} and t = 0.6 the second interval matches: (0.4 / 0.8 + 1) / 2 =
        // 0.75.
        for (int i = 0; i + 1 < n; ++i) {
            double width = p[i + 1] - p[i];
            if (t <= p[i + 1] && width != 0.0)
                return ((t - p[i]) / width + i) / (n - 1);
        }
    } else if ((degree == 0 || degree == 3) && closed) {
        // A closed line has n intervals, the last running from p[n - 1] to 1.0 back to the first
        // point.
        for (int i = 0; i < n; ++i) {
            double q = i < n - 1 ? p[i + 1] : 1.0;
            double width = q - p[i];
            if (t <= q && width != 0.0)
                return ((t - p[i]) / width + i) / n;
        }
    } else if (degree == 3 && n > 3) {
        // An open cubic has n - 3 spans, between p[1] and p[n - 2], and t is a fraction of that
        // range. For p = {0, 1, 2, 4, 5} and t = 0.5, the span is 3 and the second interval gives
        // (0.25 + 1) / 2 = 0.625.
        double span = p[n - 2] - p[1];
        if (span == 0.0)
            return t;
        for (int i = 1; i <= n - 3; ++i) {
            double width = (p[i + 1] - p[i]) / span;
            if (t <= (p[i + 1] - p[1]) / span && width != 0.0)
                return ((t - (p[i] - p[1]) / span) / width + i - 1) / (n - 3);
        }
    }
    // Reached when t lies past the last interval or no rule fits; GpEvalLine clamps afterwards.
    return t;
}

double GpPathFactor()
{
    GpContext *gp = GpCurrent();
    if (!gp)
        return 1.0;
    int32_t m = gp->samples >= 2 ? 4 * gp->samples : 1;
    int32_t n = gp->frames * m;
    // Guards the division by 1 - n below. With n = 25 the factor is 1 - 1/24, about 0.958.
    if (n == 1)
        return 1.0;
    return 1.0 + 1.0 / static_cast<double>(1 - n);
}

V3 *GpEvalEllipse(V3 *out, const EllipseDsc *e, const V3 *parameter)
{
    double t = parameter->x;
    // Bit 0x100 selects the arc from angle0 to angle1: angles 1 and 3 with t = 0.5 give 2.
    // Otherwise t = 1 is a full turn.
    double angle = (e->fill & 0x100) ? e->angle0 + t * (e->angle1 - e->angle0) : t * kFullTurn;
    V3 a, b;
    VecScale(&a, std::cos(angle), &e->axis1);
    VecScale(&b, std::sin(angle), &e->axis2);
    VecAdd(out, &e->centre, &a);
    return VecAddTo(out, &b);
}

bool GpLineUsable(const LineDsc *l) { return l && (l->points || l->count == 0); }

V3 *GpEvalLine(V3 *out, const LineDsc *l, const V3 *parameter)
{
    const int n = l->count;
    const int closed = l->flags & LINE_CLOSED;
    double t = parameter->x;
    if ((l->flags & LINE_PARAMS) && l->params)
        t = GpLineParam(l->params, n, t, l->degree, closed);
    // Clamping must follow GpLineParam, whose result can be below 0 or above 1.
    t = GpClampUnit(t);
    // A cubic line with fewer than four points is evaluated as a polyline.
    if (n >= 4 && l->degree == 3)
        return BSplineCurvePoint(out, l->points, n, t, closed);
    return PolylinePoint(out, l->points, t, n, closed);
}

int GpEvalMesh(V3 *out, const MeshDsc *m, const V3 *parameter)
{
    if (m->degree != 3 || !m->points || m->nu == 0 || m->nv == 0)
        return 0;
    BSplinePatchPoint(out, m->points, m->nu, m->nv, GpClampUnit(parameter->x), GpClampUnit(parameter->y),
                      m->flags & (MESH_CLOSED_U | MESH_CLOSED_V));
    return 1;
}

int GpEvalPoint(V3 *out, ObjectNode *object, EvalRequest *request)
{
    return EvalPoint(out, object, request, 0);
}

int GpEvalPathPoint(V3 *out, ObjectNode *object, const V3 *time)
{
    EvalRequest request{};
    request.parameter = *time;
    V3 cycles;
    GpSplitCycles(&request.parameter, &cycles);
    if (!GpEvalPoint(out, object, &request))
        return 0;
    if (!(GpMethodFlags(object) & kGpRepeatShifted))
        return 1;
    // Start, end in u and end in v of one cycle. Each is evaluated with a fresh request, since an
    // evaluation may rewrite its parameter, and includes the object's formula.
    const V3 corners[3] = {{0.0, 0.0, 0.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}};
    V3 p[3];
    for (int i = 0; i < 3; ++i) {
        EvalRequest at{};
        at.parameter = corners[i];
        if (!GpEvalPoint(&p[i], object, &at))
            return 0;
    }
    V3 shift;
    // The offset is applied once per whole cycle: time 2.5 takes the point near 0.5 and adds two
    // offsets. `shift` is both the difference and its scaled result.
    VecScale(&shift, cycles.x, VecSub(&shift, &p[0], &p[1]));
    VecAddTo(out, &shift);
    VecScale(&shift, cycles.y, VecSub(&shift, &p[0], &p[2]));
    VecAddTo(out, &shift);
    return 1;
}
