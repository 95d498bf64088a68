// The families that reshape point-based objects as a whole: smoothing,
// which replaces the points of meshes, lines and point groups by control
// points whose B-spline passes through them, and the flattening of an
// object onto a plane.
#include "model/mod_family.h"

#include "core/vector_ops.h"
#include "model/description.h"
#include "model/geom/bspline.h"
#include "model/geom/refine.h"
#include "model/mod_parts.h"
#include "model/mod_vec.h"
#include "model/object_node.h"
#include "model/object_tree.h"

namespace {

// The end of a solid that lies nearer the plane's centre is flattened.
bool FartherFromCentre(const V3 &a, const V3 &b, const ModRecord *r)
{
    return PointDistance(&a, &r->centre) > PointDistance(&b, &r->centre);
}

}  // namespace

// Meshes and lines hand their own point array to the spline routine, which works on it in place. A
// group's points lie scattered in its target's array, so they go through a gathered copy. Trisets
// and the solids fall to the default and keep their shape.
void SmoothDescription(ObjectNode *object, const ModRecord *request)
{
    (void)request;
    void *dsc = object->prim ? object->prim->dsc : nullptr;
    if (!dsc)
        return;
    switch (TypeOf(object)) {
    case ObjectType::Mesh: {
        auto *m = static_cast<MeshDsc *>(dsc);
        if (m->points)
            BSplineInterpolateGrid(m->points, m->nu, m->nv, m->flags & (MESH_CLOSED_U | MESH_CLOSED_V));
        break;
    }
    case ObjectType::Line: {
        auto *l = static_cast<LineDsc *>(dsc);
        if (l->points)
            BSplineInterpolate(l->points, l->count, l->flags & LINE_CLOSED);
        break;
    }
    case ObjectType::Group: {
        if (!GroupBindTarget(object))
            break;
        auto *g = static_cast<GroupDsc *>(dsc);
        V3 *points = GroupGatherPoints(g);
        if (!points)
            break;
        // The selection is solved as an open curve in index order. The target is written back only
        // when the solve succeeds, while the gathered copy is released either way.
        if (BSplineInterpolate(points, g->count, 0))
            GroupScatterPoints(g, points);
        GroupFreePoints(g, points);
        break;
    }
    default:
        break;
    }
}

// Positions go through the request's point map and spanning vectors through a direction map, so
// that both end up parallel to the plane. Types without a case, such as ellipsoids, toroids and
// coordinate systems, are left unchanged.
void ProjectDescription(ObjectNode *object, const ModRecord *request)
{
    void *dsc = object->prim ? object->prim->dsc : nullptr;
    if (!dsc)
        return;
    V3 normal = request->geo.vec2;
    VecNormalize(&normal);
    const auto position = [&](V3 &p) { ModVecProject(&p, request); };
    // A direction has no place in space, so it is projected onto the parallel plane through the
    // origin. Using the request's own plane would add that plane's offset to the vector.
    const auto direction = [&](V3 &v) { PointToPlane(&v, &v, &ZeroV3, &normal); };
    using T = ObjectType;
    switch (TypeOf(object)) {
    case T::Rectangle:
    case T::Cube:
    case T::Pyramid: {
        auto *d = static_cast<RectangleDsc *>(dsc);
        // The fourth vector is left alone: it is a direction for a rectangle or cube and the apex
        // of a pyramid, not part of the base.
        position(d->pt[0]), position(d->pt[1]), position(d->pt[2]);
        break;
    }
    case T::CutPyramid: {
        auto *d = static_cast<CutPyramidDsc *>(dsc);
        // Points 0 to 2 form one end and 3 to 5 the other, each judged by its first point. With
        // point 3 at distance 5 and point 0 at distance 2, the loop flattens 0 to 2; a tie
        // flattens 3 to 5.
        const int first = FartherFromCentre(d->pt[3], d->pt[0], request) ? 0 : 3;
        for (int i = first; i < first + 3; ++i)
            position(d->pt[i]);
        break;
    }
    case T::Polygon:
    case T::Polyhedron:
    case T::Polymid: {
        auto *d = static_cast<PolygonDsc *>(dsc);
        mod_parts::ForEachPoint(d->points, d->count, position);
        break;
    }
    case T::CutPolymid: {
        auto *d = static_cast<CutPolymidDsc *>(dsc);
        // The end test below reads points 0 and count, so an empty outline has to leave first.
        if (!d->points || d->count == 0)
            break;
        // The array holds two rings of count points, one after the other. With count 4, the rings
        // start at 0 and 4, and the four points of the nearer one are flattened.
        const size_t first = FartherFromCentre(d->points[d->count], d->points[0], request) ? 0 : d->count;
        mod_parts::ForEachPoint(d->points + first, d->count, position);
        break;
    }
    case T::Ellipse: {
        auto *d = static_cast<EllipseDsc *>(dsc);
        position(d->centre);
        direction(d->axis1), direction(d->axis2);
        break;
    }
    case T::Cylinder:
    case T::CutCone:
    case T::Hyperboloid:
    case T::EllipsoidSegment: {
        auto *d = static_cast<CylinderDsc *>(dsc);
        // The chosen end moves together with its two spanning vectors, so its rim stays in the
        // plane. The other end, the origin and the axes keep their values; at equal distances end1
        // is taken.
        if (FartherFromCentre(d->end1, d->end0, request)) {
            position(d->end0);
            direction(d->end0U), direction(d->end0V);
        } else {
            position(d->end1);
            direction(d->end1U), direction(d->end1V);
        }
        break;
    }
    case T::Cone: {
        auto *d = static_cast<ConeDsc *>(dsc);
        position(d->base);
        direction(d->baseU), direction(d->baseV);
        break;
    }
    case T::Mesh:
    case T::Triset:
    case T::Line: {
        size_t count = 0;
        V3 *points = mod_parts::PointArray(object, &count);
        mod_parts::ForEachPoint(points, count, position);
        break;
    }
    case T::Group:
        mod_parts::ForEachGroupPoint(object, position);
        break;
    case T::Offset:
    case T::Aimpoint:
        position(static_cast<PointDsc *>(dsc)->pos);
        break;
    case T::Viewpoint: {
        auto *d = static_cast<ViewpointDsc *>(dsc);
        position(d->eye), position(d->target);
        break;
    }
    default:
        break;
    }
}
