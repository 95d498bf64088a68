// The positions and directions of every description, by object type, for
// the modification families: ForEachPart calls `position` on each vector a
// translation moves and `direction` on each one only turned. A point group
// stands for the points of its bound target (mesh, triset or line) at its
// indices; indices outside the target's points are passed over.
#ifndef VORN_MODEL_MOD_PARTS_H
#define VORN_MODEL_MOD_PARTS_H

#include "core/vector.h"
#include "model/description.h"
#include "model/object_node.h"
#include "model/object_tree.h"

#include <cstddef>

enum class PartsResult {
    Done,    // the type has a rule (nothing to do is a rule too)
    NoRule,  // the family sends its class message instead
};

namespace mod_parts {

inline void *Dsc(const ObjectNode *node) { return node->prim ? node->prim->dsc : nullptr; }

// The points of a mesh, triset or line with their count; null otherwise.
inline V3 *PointArray(const ObjectNode *node, size_t *count)
{
    void *dsc = Dsc(node);
    *count = 0;
    if (!dsc)
        return nullptr;
    switch (TypeOf(node)) {
    case ObjectType::Mesh: {
        auto *m = static_cast<MeshDsc *>(dsc);
        *count = static_cast<size_t>(m->nu) * m->nv;
        return m->points;
    }
    case ObjectType::Triset: {
        auto *t = static_cast<TrisetDsc *>(dsc);
        *count = t->npoints;
        return t->points;
    }
    case ObjectType::Line: {
        auto *l = static_cast<LineDsc *>(dsc);
        *count = l->count;
        return l->points;
    }
    default:
        return nullptr;
    }
}

template <class F>
void ForEachPoint(V3 *points, size_t count, F &&f)
{
    for (size_t i = 0; points && i < count; ++i)
        f(points[i]);
}

// The selected points of a point group's target, each index checked
// against the target's point count; nothing when the target cannot be bound.
template <class F>
void ForEachGroupPoint(ObjectNode *group, F &&f)
{
    if (!GroupBindTarget(group))
        return;
    auto *g = static_cast<GroupDsc *>(group->prim->dsc);
    size_t count = 0;
    V3 *points = PointArray(g->target, &count);
    if (!points || !g->index)
        return;
    for (int i = 0; i < g->count; ++i) {
        const int32_t k = g->index[i];
        if (k >= 0 && static_cast<size_t>(k) < count)
            f(points[k]);
    }
}

}  // namespace mod_parts

template <class P, class D>
PartsResult ForEachPart(ObjectNode *o, P &&position, D &&direction)
{
    using T = ObjectType;
    const T type = TypeOf(o);
    switch (type) {
    case T::Rectangle: case T::Cube: case T::Pyramid: case T::CutPyramid:
    case T::Polygon: case T::Polyhedron: case T::Polymid: case T::CutPolymid:
    case T::Ellipse: case T::Cylinder: case T::Cone: case T::CutCone:
    case T::Ellipsoid: case T::Hyperboloid: case T::EllipsoidSegment: case T::Toroid:
    case T::Mesh: case T::Group: case T::Triset:
    case T::Offset: case T::Line: case T::Coordsys: case T::Viewpoint: case T::Aimpoint:
        break;
    default:
        return PartsResult::NoRule;
    }
    void *dsc = mod_parts::Dsc(o);
    if (!dsc)
        return PartsResult::Done;
    switch (type) {
    case T::Rectangle:
    case T::Cube: {
        auto *d = static_cast<RectangleDsc *>(dsc);
        position(d->pt[0]), position(d->pt[1]), position(d->pt[2]);
        direction(d->pt[3]);
        break;
    }
    case T::Pyramid: {
        auto *d = static_cast<RectangleDsc *>(dsc);
        for (V3 &v : d->pt)
            position(v);
        break;
    }
    case T::CutPyramid: {
        auto *d = static_cast<CutPyramidDsc *>(dsc);
        for (V3 &v : d->pt)
            position(v);
        break;
    }
    case T::Polygon:
    case T::Polyhedron: {
        auto *d = static_cast<PolygonDsc *>(dsc);
        mod_parts::ForEachPoint(d->points, d->count, position);
        direction(d->vec);
        break;
    }
    case T::Polymid: {
        auto *d = static_cast<PolygonDsc *>(dsc);
        mod_parts::ForEachPoint(d->points, d->count, position);
        position(d->vec);
        break;
    }
    case T::CutPolymid: {
        auto *d = static_cast<CutPolymidDsc *>(dsc);
        mod_parts::ForEachPoint(d->points, 2u * d->count, position);
        break;
    }
    case T::Ellipse: {
        auto *d = static_cast<EllipseDsc *>(dsc);
        position(d->centre);
        direction(d->axis1), direction(d->axis2), direction(d->axis3);
        break;
    }
    case T::Cylinder:
    case T::CutCone:
    case T::Hyperboloid:
    case T::EllipsoidSegment: {
        auto *d = static_cast<CylinderDsc *>(dsc);
        position(d->origin), position(d->end0), position(d->end1);
        direction(d->axis1), direction(d->axis2), direction(d->axis);
        direction(d->end0U), direction(d->end0V), direction(d->end1U), direction(d->end1V);
        break;
    }
    case T::Cone: {
        auto *d = static_cast<ConeDsc *>(dsc);
        position(d->apex), position(d->base);
        direction(d->axis1), direction(d->axis2), direction(d->axis);
        direction(d->baseU), direction(d->baseV);
        break;
    }
    case T::Ellipsoid: {
        auto *d = static_cast<EllipsoidDsc *>(dsc);
        position(d->centre);
        direction(d->axis1), direction(d->axis2), direction(d->axis3);
        break;
    }
    case T::Toroid: {
        auto *d = static_cast<ToroidDsc *>(dsc);
        position(d->centre);
        direction(d->axis1), direction(d->axis2);
        direction(d->aux1), direction(d->aux2), direction(d->aux3), direction(d->aux4);
        break;
    }
    case T::Mesh:
    case T::Triset:
    case T::Line: {
        size_t count = 0;
        V3 *points = mod_parts::PointArray(o, &count);
        mod_parts::ForEachPoint(points, count, position);
        break;
    }
    case T::Group:
        mod_parts::ForEachGroupPoint(o, position);
        break;
    case T::Offset:
    case T::Aimpoint:
        position(static_cast<PointDsc *>(dsc)->pos);
        break;
    case T::Coordsys: {
        auto *d = static_cast<CoordsysDsc *>(dsc);
        position(d->origin);
        for (V3 &v : d->axis)
            direction(v);
        break;
    }
    case T::Viewpoint: {
        auto *d = static_cast<ViewpointDsc *>(dsc);
        position(d->eye), position(d->target);
        direction(d->up);
        break;
    }
    default:
        break;
    }
    return PartsResult::Done;
}

#endif
