// Projection of points onto a target object by casting rays (methods 50,
// 54, 55 and 56) and snapping to the target's nearest vertices (53). The
// first object a request visits becomes its target and is left as it is.
// A mesh may cast several rays a point and keep a little distance behind
// the surface it meets; other point sets land on it.
#include "model/mod_record.h"

#include "core/error.h"
#include "core/vector_ops.h"
#include "model/description.h"
#include "model/geom/bspline.h"
#include "model/geom/geometry.h"
#include "model/mod_parts.h"
#include "model/mod_point_sets.h"
#include "model/obj_props.h"
#include "model/object_node.h"
#include "model/object_tree.h"
#include "ren/query_context.h"

#include <cstring>

namespace {

constexpr const char *kModule = "res\\modify";

bool HasPoints(const ObjectNode *o)
{
    const ObjectType t = TypeOf(o);
    return t == ObjectType::Mesh || t == ObjectType::Triset || t == ObjectType::Line;
}

// The ray of one point: the hit within `reach`, else the full travel.
V3 Cast(RenderContext *ctx, const V3 &from, const V3 &u, double reach, double *distance)
{
    V3 hit, normal;
    if (IntersectRayContext(ctx, &from, &u, &hit, &normal)) {
        const double e = PointDistance(&from, &hit);
        if (e <= reach) {
            *distance = e;
            return hit;
        }
    }
    *distance = -1.0;
    return from;
}

struct Projection {
    RenderContext *ctx;
    const ModRecord *r;
    int mode;
    int samples;
    double travel;  // D
    double extra;   // k
};

V3 LandPoint(const Projection &pr, ObjectNode *o, const V3 &p, int index)
{
    V3 u;
    ProjectDirection(&u, &p, pr.r, pr.mode, o, index);
    double e;
    const V3 hit = Cast(pr.ctx, p, u, pr.travel, &e);
    if (e >= 0.0)
        return hit;
    V3 out;
    VecScale(&out, pr.travel, &u);
    return *VecAddTo(&out, &p);
}

// Grid neighbour (u, v) of a mesh point: the point itself at a border, or
// across the seam of a closed direction.
const V3 &Neighbour(const MeshDsc *m, int u, int v, int du, int dv, const V3 *points)
{
    int nu = u + du, nv = v + dv;
    if (nu < 0 || nu >= m->nu) {
        if (!(m->flags & MESH_CLOSED_U))
            return points[static_cast<size_t>(v) * m->nu + u];
        nu = (nu + m->nu) % m->nu;
    }
    if (nv < 0 || nv >= m->nv) {
        if (!(m->flags & MESH_CLOSED_V))
            return points[static_cast<size_t>(v) * m->nu + u];
        nv = (nv + m->nv) % m->nv;
    }
    return points[static_cast<size_t>(nv) * m->nu + nu];
}

// Every grid point becomes the mean of its samples' landings, each kept
// `extra` behind the surface.
void ProjectMesh(const Projection &pr, ObjectNode *o, MeshDsc *m, const V3 *from, V3 *to)
{
    V3 samples[kProjectMaxSamples];
    for (int v = 0; v < m->nv; ++v)
        for (int u = 0; u < m->nu; ++u) {
            const size_t i = static_cast<size_t>(v) * m->nu + u;
            const V3 &p = from[i];
            V3 dir;
            ProjectDirection(&dir, &p, pr.r, pr.mode, o, static_cast<int>(i));
            const int n = ProjectSamples(samples, pr.samples, &p, &Neighbour(m, u, v, -1, 0, from),
                                         &Neighbour(m, u, v, 0, -1, from), &Neighbour(m, u, v, 1, 0, from),
                                         &Neighbour(m, u, v, 0, 1, from));
            V3 sum = ZeroV3;
            for (int s = 0; s < n; ++s) {
                double e;
                Cast(pr.ctx, samples[s], dir, pr.travel - pr.extra, &e);
                V3 c;
                VecScale(&c, e >= 0.0 ? e + pr.extra : pr.travel, &dir);
                VecAddTo(&c, &p);
                VecAddTo(&sum, &c);
            }
            VecScale(&to[i], 1.0 / n, &sum);
        }
}

// The points of a mesh, triset or line (the selected ones for a group),
// read from the unchanged points and written to a copy when the rays of
// one point depend on others.
int ProjectPoints(const Projection &pr, ObjectNode *o, ObjectNode *group)
{
    size_t count = 0;
    V3 *points = mod_parts::PointArray(o, &count);
    if (!points || count == 0)
        return 1;
    const bool copy = pr.mode == MOD_PROJECT_NORMAL || pr.samples != 0;
    PointBlock work(copy ? count : 0);
    if (copy && !work.p) {
        SetErrorPos(kModule, __LINE__);
        ShowError(2174);
        return 1;
    }
    V3 *to = copy ? work.p : points;
    if (copy)
        std::memcpy(to, points, count * sizeof(V3));
    if (group) {
        const auto *g = static_cast<const GroupDsc *>(group->prim->dsc);
        for (int k = 0; g->index && k < g->count; ++k) {
            const int32_t i = g->index[k];
            if (i >= 0 && static_cast<size_t>(i) < count)
                to[i] = LandPoint(pr, o, points[i], i);
        }
    } else if (TypeOf(o) == ObjectType::Mesh) {
        ProjectMesh(pr, o, static_cast<MeshDsc *>(o->prim->dsc), points, to);
    } else {
        for (size_t i = 0; i < count; ++i)
            to[i] = LandPoint(pr, o, points[i], static_cast<int>(i));
    }
    if (copy)
        std::memcpy(points, to, count * sizeof(V3));
    return 1;
}

// An object without a point set moves as a whole by its centre's landing.
int ProjectWhole(const Projection &pr, ObjectNode *o)
{
    V3 c;
    ObjGetCentre(&c, o);
    V3 u;
    ProjectDirection(&u, &c, pr.r, pr.mode, o, 0);
    double e;
    const V3 hit = Cast(pr.ctx, c, u, pr.travel, &e);
    ModRecord move{};
    move.method = MOD_MOVE;
    if (e >= 0.0)
        VecSub(&move.geo.vec1, &c, &hit);
    else
        VecScale(&move.geo.vec1, pr.travel, &u);
    return VisitObject(&ModMove, o, &move);
}

// The selected points of a group in its object, or the group's object
// found for it; null (result 0) when it has none.
ObjectNode *SnapSource(ObjectNode *group, int *result)
{
    ObjectNode *object = ObjFindRef(group);
    if (!object) {
        *result = 0;
        return nullptr;
    }
    if (!HasPoints(object)) {
        SetErrorPos(kModule, __LINE__);
        ShowError(2080);
        *result = 0;
        return nullptr;
    }
    return object;
}

// Calls f (points, index) for every point of a mesh, triset or line and
// for every selected point of a point group in its object (indices outside
// the points passed over); 1, or 0 when f refuses a point or the group's
// object is missing or has no points (message 2080). Other objects: 1.
template <class F>
int ForEachSelected(ObjectNode *o, F &&f)
{
    ObjectNode *object = o;
    const GroupDsc *g = nullptr;
    if (TypeOf(o) == ObjectType::Group) {
        int result = 1;
        object = SnapSource(o, &result);
        if (!object)
            return result;
        g = o->prim ? static_cast<const GroupDsc *>(o->prim->dsc) : nullptr;
        if (!g)
            return 1;
    } else if (!HasPoints(o)) {
        return 1;
    }
    size_t count = 0;
    V3 *points = mod_parts::PointArray(object, &count);
    if (!points)
        return 1;
    auto visit = [&](int64_t i) { return i < 0 || static_cast<size_t>(i) >= count || f(points, i); };
    if (g) {
        for (int k = 0; g->index && k < g->count; ++k)
            if (!visit(g->index[k]))
                return 0;
    } else {
        for (size_t i = 0; i < count; ++i)
            if (!visit(static_cast<int64_t>(i)))
                return 0;
    }
    return 1;
}

}  // namespace

V3 *ProjectDirection(V3 *out, const V3 *p, const ModRecord *r, int mode, ObjectNode *o, int index)
{
    switch (mode) {
    case MOD_PROJECT_ALONG: *out = r->geo.vec2; return out;
    case MOD_PROJECT_AXIS: {
        V3 toCentre;
        VecSub(&toCentre, p, &r->centre);
        VecRejectDir(out, &toCentre, &r->geo.vec2);
        break;
    }
    case MOD_PROJECT_POINT: VecSub(out, p, &r->centre); break;
    default: {
        const void *dsc = o && o->prim ? o->prim->dsc : nullptr;
        if (dsc && TypeOf(o) == ObjectType::Mesh) {
            const auto *m = static_cast<const MeshDsc *>(dsc);
            GridNormal(out, m->points, m->nu, m->nv, index % m->nu, index / m->nu, m->flags & 3);
        } else if (dsc && TypeOf(o) == ObjectType::Line) {
            const auto *l = static_cast<const LineDsc *>(dsc);
            const bool closed = l->flags & LINE_CLOSED;
            const double t = closed ? static_cast<double>(index) / l->count
                                    : (l->count > 1 ? static_cast<double>(index) / (l->count - 1) : 0.0);
            V3 tangent = ZeroV3;
            BSplineCurveTangent(&tangent, l->points, l->count, t, closed);
            VecCross(out, &r->geo.vec2, &tangent);
        } else {
            *out = r->geo.vec1;
        }
        break;
    }
    }
    VecNormalize(out);
    return out;
}

int ProjectSamples(V3 *out, int n, const V3 *p, const V3 *left, const V3 *up, const V3 *right, const V3 *down)
{
    out[0] = *p;
    if (n <= 0)
        return 1;
    if (n == 1) {
        const V3 *pairs[4][2] = {{left, up}, {up, right}, {right, down}, {down, left}};
        for (int k = 0; k < 4; ++k) {
            V3 mid;
            VecMidpoint(&mid, pairs[k][0], pairs[k][1]);
            VecMidpoint(&out[1 + k], p, &mid);
        }
        return 5;
    }
    if (n > 5)
        n = 5;
    V3 steps[4];
    const V3 *around[4] = {left, up, right, down};
    for (int k = 0; k < 4; ++k) {
        VecSub(&steps[k], p, around[k]);
        VecScaleBy(&steps[k], 1.0 / (n + 1));
    }
    int count = 1;
    for (int k = 0; k < 4; ++k) {
        const V3 &a = steps[k], &b = steps[(k + 1) % 4];
        for (int i = 1; i <= n - 1; ++i)
            for (int j = 0; j <= n - 1; ++j)
                VecSet(&out[count++], p->x + i * a.x + j * b.x, p->y + i * a.y + j * b.y, p->z + i * a.z + j * b.z);
    }
    return count;
}

int NearestVertex(V3 *out, ObjectNode *target, const V3 *p)
{
    *out = *p;
    if (!target)
        return 1;
    double best = 999999.0;
    return ForEachSelected(target, [&](const V3 *points, int64_t i) {
        const double d = PointDistance(&points[i], p);
        if (d < best) {
            best = d;
            *out = points[i];
        }
        return true;
    });
}

int ModProject(ObjectNode *o, ModRecord *r, int mode, int samples)
{
    if (!r->target) {
        r->target = o;
        return 1;
    }
    Projection pr{nullptr, r, mode, samples < 0 ? 0 : samples, VecLength(&r->geo.vec1), r->geo.vec3.x};
    ObjectNode *object = o;
    ObjectNode *group = nullptr;
    if (TypeOf(o) == ObjectType::Group) {
        object = ObjFindRef(o);
        if (!object || !o->prim || !o->prim->dsc)
            return 0;
        group = o;
    }
    pr.ctx = CreateRayContext(nullptr, r->target);
    if (!pr.ctx) {
        SetErrorPos(kModule, __LINE__);
        ShowError(2174);
        return 0;
    }
    const int result = HasPoints(object) ? ProjectPoints(pr, object, group) : ProjectWhole(pr, object);
    FreeRayContext(pr.ctx);
    return result;
}

int ModProjectAlong(ObjectNode *o, ModRecord *r) { return ModProject(o, r, MOD_PROJECT_ALONG, 0); }
int ModProjectToAxis(ObjectNode *o, ModRecord *r) { return ModProject(o, r, MOD_PROJECT_AXIS, 0); }
int ModProjectToPoint(ObjectNode *o, ModRecord *r) { return ModProject(o, r, MOD_PROJECT_POINT, 0); }
int ModProjectNormal(ObjectNode *o, ModRecord *r) { return ModProject(o, r, MOD_PROJECT_NORMAL, 0); }

int ModSnap(ObjectNode *o, ModRecord *r)
{
    if (!r->ref) {
        if (!HasPoints(o) && TypeOf(o) != ObjectType::Group)
            return 0;
        r->ref = o;
        return 1;
    }
    return ForEachSelected(o, [&](V3 *points, int64_t i) {
        V3 nearest;
        if (!NearestVertex(&nearest, r->ref, &points[i]))
            return false;
        points[i] = nearest;
        return true;
    });
}
