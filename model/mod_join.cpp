// Joining objects into one (method 67) and splitting a mesh into lines
// (68). The first object a join visits is copied; the meshes or lines
// visited after it add their rows or points to the copy. New objects go
// below the object the request names, or below the current object when it
// names none.
#include "model/mod_record.h"

#include "core/checked_alloc.h"
#include "core/engine_globals.h"
#include "model/description.h"
#include "model/geom/bspline.h"
#include "model/mod_point_sets.h"
#include "model/obj_template.h"
#include "model/object_node.h"
#include "model/object_tree.h"
#include "model/prim_nodes.h"
#include "model/scene_insert.h"

#include <cstring>

namespace {

constexpr const char *kModule = "res\\modify";

ObjectNode *ParentOr(ObjectNode *parent) { return parent ? parent : (g_vorn ? g_vorn->currentObject : nullptr); }

int JoinMeshes(MeshDsc *into, const MeshDsc *m)
{
    if (!into->points || !m->points)
        return 1;
    const int rows = into->nv + m->nv;
    if (rows > 65535)
        return 0;
    const size_t width = into->nu, added = width * m->nv;
    PointBlock refit(m->nu != into->nu ? added : 0);
    const V3 *rowsOf = m->points;
    if (m->nu != into->nu) {
        if (!refit.p || !BSplineRefitGrid(refit.p, m->points, into->nu, m->nv, m->nu, m->nv, into->flags & 3))
            return 0;
        rowsOf = refit.p;
    }
    PointBlock joined(MeshPointCount(into) + added);
    if (!joined.p)
        return 0;
    std::memcpy(joined.p, into->points, MeshPointCount(into) * sizeof(V3));
    std::memcpy(joined.p + MeshPointCount(into), rowsOf, added * sizeof(V3));
    FreeExtras(into->extra, into->flags, MeshPointCount(into));
    ReplacePoints(&into->points, MeshPointCount(into), joined);
    into->nv = static_cast<uint16_t>(rows);
    return 1;
}

// The parameter of point i of a line; evenly spaced when it has none.
double ParamOf(const LineDsc *l, int i)
{
    if (l->flags & LINE_PARAMS)
        return l->params[i];
    return l->count > 1 ? static_cast<double>(i) / (l->count - 1) : 0.0;
}

int JoinLines(LineDsc *into, const LineDsc *l)
{
    if (!into->points || !l->points)
        return 1;
    const int count = into->count + l->count;
    if (count > 65535)
        return 0;
    PointBlock joined(count);
    if (!joined.p)
        return 0;
    const bool params = (into->flags & LINE_PARAMS) || (l->flags & LINE_PARAMS);
    double *p = nullptr;
    if (params) {
        p = static_cast<double *>(CheckedAlloc(kModule, __LINE__, count * sizeof(double), 0));
        if (!p)
            return 0;
        const double head = 0.5 - 1.0 / l->count;
        for (int i = 0; i < into->count; ++i)
            p[i] = ParamOf(into, i) * head;
        for (int i = 0; i < l->count; ++i)
            p[into->count + i] = ParamOf(l, i) * 0.5 + 0.5;
        if (into->params)
            VnFree(kModule, __LINE__, into->params, into->count * sizeof(double));
        into->params = p;
        into->flags |= LINE_PARAMS;
    }
    std::memcpy(joined.p, into->points, into->count * sizeof(V3));
    std::memcpy(joined.p + into->count, l->points, l->count * sizeof(V3));
    FreeExtras(into->extra, into->flags, into->count);
    ReplacePoints(&into->points, into->count, joined);
    into->count = static_cast<uint16_t>(count);
    return 1;
}

}  // namespace

int ModJoin(ObjectNode *o, ModRecord *r)
{
    if (!r->ref) {
        ObjectNode *copy = ObjCopy(o);
        if (!copy)
            return 0;
        SceneInsertNode(ParentOr(r->target), nullptr, copy);
        r->ref = copy;
        return 1;
    }
    if (TypeOf(o) != TypeOf(r->ref))
        return 1;
    if (TypeOf(o) == ObjectType::Mesh) {
        auto *into = DscAs<MeshDsc>(r->ref);
        auto *m = DscAs<MeshDsc>(o);
        return into && m ? JoinMeshes(into, m) : 1;
    }
    if (TypeOf(o) == ObjectType::Line) {
        auto *into = DscAs<LineDsc>(r->ref);
        auto *l = DscAs<LineDsc>(o);
        return into && l ? JoinLines(into, l) : 1;
    }
    return 1;
}

int ModSplitRows(ObjectNode *o, ModRecord *r)
{
    auto *m = TypeOf(o) == ObjectType::Mesh ? DscAs<MeshDsc>(o) : nullptr;
    if (!m || !m->points)
        return 1;
    ObjectNode *parent = ParentOr(r->ref);
    for (int v = 0; v < m->nv; ++v) {
        LineDsc line{};
        line.count = m->nu;
        line.points = m->points + static_cast<size_t>(v) * m->nu;
        line.degree = m->degree;
        line.flags = static_cast<uint16_t>(m->flags & ~(MESH_CLOSED_V | LINE_PARAMS | DSC_EXTRA));
        // Creating the node copies the row and takes the template's tags
        // over: only the first line gets them.
        ObjectNode *node = CreatePrimitiveNode(TypeId(ObjectType::Line), &r->templ, &line);
        if (!node)
            return 0;
        SceneInsertNode(parent, nullptr, node);
    }
    return 1;
}
