// Tangent frames of reference objects: the running direction of an object at
// a parameter with two vectors across it, by the rules of offsets,
// coordinate systems, ellipses, lines and meshes, through links and levels,
// and class message 120 for every other type. Objects with the flag 0x200
// scale their parameter by the motion-blur factor first.
#include "anim/gp_eval.h"

#include "anim/gp_bridge.h"
#include "anim/gp_error.h"
#include "core/vector_ops.h"
#include "model/description.h"
#include "model/geom/bspline.h"
#include "model/geom/geometry.h"
#include "model/message_id.h"
#include "model/mod_parts.h"
#include "model/object_tree.h"

#include <algorithm>
#include <cmath>

namespace {

int DerivFrame(Axes *frame, ObjectNode *object, EvalRequest *request, int depth);

// The running direction goes in x and the two vectors across it in y and z. Here it is the z axis,
// and the order z, x, y keeps the frame right-handed.
void GpFrameOffset(Axes *frame)
{
    *frame = {{0.0, 0.0, 1.0}, {1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}};
}

void GpFrameCoordsys(Axes *frame, const CoordsysDsc *c)
{
    *frame = {c->axis[2], c->axis[0], c->axis[1]};
}

void GpFrameEllipse(Axes *frame, const EllipseDsc *e, const V3 *parameter)
{
    double t = parameter->x;
    double angle = (e->fill & 0x100) ? e->angle0 + t * (e->angle1 - e->angle0) : t * kFullTurn;
    if (e->fill & 0x200)
        angle *= GpPathFactor();
    V3 a, b;
    // This is the derivative of cos(angle) axis1 + sin(angle) axis2 by the angle: a quarter turn
    // gives -axis1. It is not normalised, so its length follows the axes.
    VecScale(&a, -std::sin(angle), &e->axis1);
    VecScale(&b, std::cos(angle), &e->axis2);
    VecAdd(&frame->x, &a, &b);
    frame->y = e->axis3;
    VecCross(&frame->z, &frame->x, &frame->y);
}

int GpFrameLine(Axes *frame, const LineDsc *l, const V3 *parameter)
{
    const int n = l->count;
    const int closed = l->flags & LINE_CLOSED;
    if (n < 1 || !l->points)
        return 0;
    // A line of fewer than four points is treated as straight segments, whatever its degree says.
    const int degree = n >= 4 ? static_cast<int16_t>(l->degree) : 0;
    double t = parameter->x;
    if ((l->flags & LINE_PARAMS) && l->params)
        t = GpLineParam(l->params, n, t, l->degree, closed);
    if (degree < 0 || (degree != 0 && degree != 1 && degree != 3))
        return 0;
    if (l->flags & LINE_PATH_SCALE)
        t *= GpPathFactor();
    // Clamped last, since the path factor can carry t out of the range 0 to 1 that the segment
    // numbers below rely on.
    t = GpClampUnit(t);
    // A line with a single point keeps this zero tangent unless it is cubic, and still succeeds.
    V3 tangent = ZeroV3;
    if (degree == 3) {
        BSplineCurveTangent(&tangent, l->points, n, t, closed);
    } else if (closed) {
        // The factor 0.9999 keeps t = 1 inside the last segment: with 4 points floor(3.9996) gives
        // 3, the closing segment between point 3 and point 0.
        int i = static_cast<int>(std::floor(t * n * 0.9999));
        VecSub(&tangent, &l->points[i % n], &l->points[(i + 1) % n]);
    } else if (n >= 2) {
        // An open line has one segment fewer: with 3 points t = 1 gives floor(1.9998) = 1, the
        // segment between points 1 and 2.
        int i = static_cast<int>(std::floor((n - 1) * t * 0.9999));
        VecSub(&tangent, &l->points[std::min(i, n - 2)], &l->points[std::min(i + 1, n - 1)]);
    }
    frame->x = tangent;
    PerpendicularPair(&frame->x, &frame->y, &frame->z);
    return 1;
}

// Only meshes of degree 3 get a frame, and its x is the surface normal at (u, v), not a direction
// along the surface.
int GpFrameMesh(Axes *frame, const MeshDsc *m, const V3 *parameter)
{
    if (m->degree != 3 || !m->points || m->nu == 0 || m->nv == 0)
        return 0;
    double u = parameter->x, v = parameter->y;
    if (m->flags & LINE_PATH_SCALE) {  // the same bit as on lines
        double f = GpPathFactor();
        u *= f;
        v *= f;
    }
    BSplinePatchNormal(&frame->x, m->points, m->nu, m->nv, GpClampUnit(u), GpClampUnit(v),
                       m->flags & (MESH_CLOSED_U | MESH_CLOSED_V));
    PerpendicularPair(&frame->x, &frame->y, &frame->z);
    return 1;
}

int GpFrameLink(Axes *frame, ObjectNode *link, EvalRequest *request, int depth)
{
    ObjectNode *target = ObjFindRef(link);
    // The depth limit ends chains of links that lead back to themselves; reaching it, or having no
    // target, counts as failure.
    return target && depth < kGpReferenceDepth && DerivFrame(frame, target, request, depth + 1);
}

int FrameByType(Axes *frame, ObjectNode *object, EvalRequest *request, int depth)
{
    void *dsc = mod_parts::Dsc(object);
    switch (TypeOf(object)) {
    case ObjectType::IntersectionLevel:
    case ObjectType::UnionLevel:
        // A level takes the frame of its first child alone, and an empty level fails.
        return object->child && depth < kGpReferenceDepth && DerivFrame(frame, object->child, request, depth + 1);
    case ObjectType::Offset:
        GpFrameOffset(frame);
        return 1;
    case ObjectType::Coordsys:
        return dsc ? (GpFrameCoordsys(frame, static_cast<CoordsysDsc *>(dsc)), 1) : 0;
    case ObjectType::Ellipse:
        return dsc ? (GpFrameEllipse(frame, static_cast<EllipseDsc *>(dsc), &request->parameter), 1) : 0;
    case ObjectType::Line:
        return dsc && GpFrameLine(frame, static_cast<LineDsc *>(dsc), &request->parameter);
    case ObjectType::Mesh:
        return dsc && GpFrameMesh(frame, static_cast<MeshDsc *>(dsc), &request->parameter);
    case ObjectType::Link:
        return GpFrameLink(frame, object, request, depth);
    default:
        if (!GpAskClass(object, MSG_TANGENT, request))
            return 0;
        *frame = {request->result[0], request->result[1], request->result[2]};
        return 1;
    }
}

// The request is changed in place, so the wrapped time and any T the texts leave carry over from a
// link's target to the link. The target's texts run first, and the link's then work on the
// finished frame. A failure is reported again for each object on the way back out.
int DerivFrame(Axes *frame, ObjectNode *object, EvalRequest *request, int depth)
{
    if (!object)
        return 0;
    GpWrapTime(&request->parameter);
    if (!FrameByType(frame, object, request, depth))
        return GpError(2156, nullptr, object, __FILE__, __LINE__);
    if (!GpFrameFormula(frame, object, &request->parameter))
        return GpError(2156, nullptr, object, __FILE__, __LINE__);
    return 1;
}

}  // namespace

int GpDerivFrame(Axes *frame, ObjectNode *object, EvalRequest *request)
{
    return DerivFrame(frame, object, request, 0);
}
