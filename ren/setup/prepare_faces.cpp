// Object preparation: the dispatch by object type, and the preparers of the
// planar shapes (rectangle, polygon, ellipse), the polyhedra, meshes,
// trisets and lines. Planar shapes have no inside of their own outside an
// intersection; inside one they stand for their whole unbounded plane.
#include "ren/setup/prepare_objects.h"

#include "core/vector_ops.h"
#include "model/description.h"
#include "model/object_node.h"
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/setup/prepare_shapes.h"
#include "ren/setup/screen_outline.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace {

// This count sizes the array that PrepareObject allocates before dispatch, so it must cover what
// the matching preparer writes. Six base points give a Polyhedron 12, for two rings, and a Polymid
// 7, for one ring and its apex. Types not listed, such as Cylinder, get 0 and therefore no array
// from PrepareObject.
int BoundPointCount(const ObjectNode *object)
{
    const void *dsc = object->prim->dsc;
    switch (TypeOf(object)) {
    case ObjectType::Rectangle:
        return 4;
    case ObjectType::Cube:
    case ObjectType::CutPyramid:
    case ObjectType::Ellipse:
    case ObjectType::CutCone:
    case ObjectType::Ellipsoid:
    case ObjectType::Hyperboloid:
    case ObjectType::EllipsoidSegment:
        return 8;
    case ObjectType::Pyramid:
    case ObjectType::Cone:
        return 5;
    case ObjectType::Polygon:
        return static_cast<const PolygonDsc *>(dsc)->count;
    case ObjectType::Triset:
        return static_cast<const TrisetDsc *>(dsc)->npoints;
    case ObjectType::Line:
        return static_cast<const LineDsc *>(dsc)->count;
    case ObjectType::Polyhedron:
        return 2 * static_cast<const PolygonDsc *>(dsc)->count;
    case ObjectType::CutPolymid:
        return 2 * static_cast<const CutPolymidDsc *>(dsc)->count;
    case ObjectType::Polymid:
        return static_cast<const PolygonDsc *>(dsc)->count + 1;
    case ObjectType::Mesh: {
        const auto *mesh = static_cast<const MeshDsc *>(dsc);
        return mesh->nu * mesh->nv;
    }
    default:
        return 0;
    }
}

void AddEstimate(RenderContext *context, int64_t n)
{
    // Summed in 64 bits and held at INT32_MAX, so a huge mesh leaves BatchSize a very large
    // estimate instead of a wrapped one.
    const int64_t sum = int64_t{context->recordEstimate} + n;
    context->recordEstimate = sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

// Projects the node's bound points into its screen class and main outline.
int Project(RenderContext *context, RenderNode *node, int n)
{
    // The class also serves as the result, so a class of 0 looks to the caller like the 0 of a
    // failed allocation.
    node->screenClass = static_cast<uint8_t>(ProjectBoundPoints(context, node->attr->points, &node->outline, n));
    return node->screenClass;
}

// What the three planar preparers share once their bound points are set.
int FinishPlanar(RenderContext *context, RenderNode *node, uint32_t walkFlags)
{
    // Points and pointCount must be final before this call. Outside an intersection the shape is
    // marked as having no inside and projected, unless it is already unbounded. Within one, a
    // shape without that mark becomes unbounded and may appear anywhere, while one that already
    // carries it goes on to the tests below.
    NodeAttributes *a = node->attr;
    if (!(walkFlags & WALK_IN_INTERSECTION)) {
        a->flags |= OF_NO_INSIDE;
    } else if (!(a->flags & OF_NO_INSIDE)) {
        a->flags |= OF_UNBOUNDED;
        node->screenClass = SCREEN_ANYWHERE;
        return 1;
    }
    if (a->flags & OF_UNBOUNDED) {
        node->screenClass = SCREEN_ANYWHERE;
        return 1;
    }
    return Project(context, node, a->pointCount);
}

// Completes a parallelogram from three corners: with (1, 1, 0) as minus and neighbours (5, 1, 0)
// and (1, 4, 0) the result is (5, 4, 0).
V3 Sum3(const V3 &a, const V3 &b, const V3 &minus)
{
    V3 out;
    VecAdd(&out, &a, &b);
    VecSubFrom(&out, &minus);
    return out;
}

}  // namespace

// A count of 0 leaves that pointer as it was. The arrays belong to the scratch pool, so the first
// needs no release of its own if the second fails.
int AllocNodeGeometry(RenderContext *context, RenderNode *node, int vectors, int values)
{
    NodeAttributes *a = node->attr;
    if (vectors > 0 && !(a->geometry = PoolNew<V3>(context, &context->scratchPool, vectors)))
        return 0;
    if (values > 0 && !(a->values = PoolNew<double>(context, &context->scratchPool, values)))
        return 0;
    return 1;
}

// Measures from points[0], not from a centre, so the order in which a preparer stores its points
// matters: a pyramid is measured from its apex, a unit cube from one corner to the opposite one,
// about 1.73. Fewer than two points give 0.
void SetNodeRadius(RenderNode *node, int n)
{
    NodeAttributes *a = node->attr;
    a->radius = n > 1 ? PointMaxDistance(&a->points[0], &a->points[1], n - 1) : 0.0;
}

int PrepareObject(RenderContext *context, ObjectNode *object, RenderNode *node, uint32_t walkFlags)
{
    NodeAttributes *a = node->attr;
    if (!object->prim || !object->prim->dsc) {
        // Nothing to trace: a degenerate node, not a failure.
        node->kind = KindByte(NodeKind::Degenerate);
        node->screenClass = SCREEN_OFF;
        return 1;
    }
    a->pointCount = BoundPointCount(object);
    // One record for the object itself; PrepareMesh and PrepareTriset add more on top.
    AddEstimate(context, 1);
    // Allocated before the dispatch because the preparers shown here write into points without
    // checking it for null.
    if (a->pointCount > 0 && !(a->points = PoolNew<V3>(context, &context->scratchPool, a->pointCount)))
        return 0;
    switch (TypeOf(object)) {
    case ObjectType::Rectangle:
        return PrepareRectangle(context, object, node, walkFlags);
    case ObjectType::Polygon:
        return PreparePolygon(context, object, node, walkFlags);
    case ObjectType::Ellipse:
        return PrepareEllipse(context, object, node, walkFlags);
    case ObjectType::Cube:
    case ObjectType::Pyramid:
    case ObjectType::CutPyramid:
    case ObjectType::Polyhedron:
    case ObjectType::Polymid:
    case ObjectType::CutPolymid:
        return PreparePolyhedral(context, object, node);
    case ObjectType::Cylinder:
        return PrepareCylinder(context, object, node);
    case ObjectType::Cone:
        return PrepareCone(context, object, node);
    case ObjectType::CutCone:
        return PrepareCutCone(context, object, node);
    case ObjectType::Hyperboloid:
        return PrepareHyperboloid(context, object, node);
    case ObjectType::Ellipsoid:
    case ObjectType::EllipsoidSegment:
        return PrepareEllipsoid(context, object, node);
    case ObjectType::Mesh:
        return PrepareMesh(context, object, node);
    case ObjectType::Triset:
        return PrepareTriset(context, object, node);
    case ObjectType::Line:
        return PrepareLine(context, object, node);
    default:
        return 0;
    }
}

int PrepareRectangle(RenderContext *context, ObjectNode *object, RenderNode *node, uint32_t walkFlags)
{
    const auto *r = static_cast<const RectangleDsc *>(object->prim->dsc);
    V3 *p = node->attr->points;
    p[0] = r->pt[0];
    p[1] = r->pt[1];
    // The corners go round the outline, so the computed one belongs between pt[1] and pt[2].
    p[2] = Sum3(r->pt[1], r->pt[2], r->pt[0]);
    p[3] = r->pt[2];
    if (!AllocNodeGeometry(context, node, 2, 0))
        return 0;
    // The plane is kept as a point and a normal, and pt[3] decides which way the normal faces.
    V3 *g = node->attr->geometry;
    g[0] = r->pt[0];
    V3 e1, e2;
    VecSub(&e1, &r->pt[0], &r->pt[2]);
    VecSub(&e2, &r->pt[0], &r->pt[1]);
    VecCross(&g[1], &e1, &e2);
    VecNormalizeKeepZero(&g[1]);
    VecFaceForward(&g[1], &r->pt[3]);
    node->kind = KindByte(NodeKind::Rectangle);
    return FinishPlanar(context, node, walkFlags);
}

int PreparePolygon(RenderContext *context, ObjectNode *object, RenderNode *node, uint32_t walkFlags)
{
    const auto *poly = static_cast<const PolygonDsc *>(object->prim->dsc);
    std::memcpy(node->attr->points, poly->points, sizeof(V3) * poly->count);
    if (!AllocNodeGeometry(context, node, 2, 0))
        return 0;
    V3 *g = node->attr->geometry;
    // An empty polygon has no first point to read.
    if (poly->count > 0)
        g[0] = poly->points[0];
    PolygonNormal(&g[1], poly->points, poly->count);
    VecFaceForward(&g[1], &poly->vec);
    node->kind = KindByte(NodeKind::Polygon);
    return FinishPlanar(context, node, walkFlags);
}

int PrepareEllipse(RenderContext *context, ObjectNode *object, RenderNode *node, uint32_t walkFlags)
{
    const auto *e = static_cast<const EllipseDsc *>(object->prim->dsc);
    NodeAttributes *a = node->attr;
    // The described axes need not be perpendicular, so a perpendicular pair is derived first. The
    // circle tolerance is an absolute length: 1 and 1.00005 make a circle, 1 and 1.001 an ellipse.
    V3 major, minor;
    PrincipalAxes(&major, &minor, &e->axis1, &e->axis2);
    const bool circle = std::fabs(VecLength(&major) - VecLength(&minor)) < 0.0001;
    node->kind = KindByte(circle ? NodeKind::Circle : NodeKind::Ellipse);
    if (!AllocNodeGeometry(context, node, 6, 0))
        return 0;
    // Slots 0 and 1 hold the centre and normal, 2 the end of the major axis, 3 that of the minor
    // axis for ellipses only, and 4 and 5 are for the cut planes.
    V3 *g = a->geometry;
    g[0] = e->centre;
    VecCross(&g[1], &e->axis1, &e->axis2);
    VecNormalizeKeepZero(&g[1]);
    VecFaceForward(&g[1], &e->axis3);
    a->fillMode = static_cast<uint8_t>(e->fill & 0xFF);
    // Settled before FinishPlanar, which projects pointCount points: the octagon fills the 8
    // allocated, the parallelogram uses 4.
    if (circle) {
        a->pointCount = 8;
        EllipseOctagon(a->points, &e->centre, &major, &minor);
    } else {
        a->pointCount = 4;
        ParallelogramCorners(a->points, &e->centre, &major, &minor);
    }
    const int result = FinishPlanar(context, node, walkFlags);
    VecAdd(&g[2], &e->centre, &major);
    if (!circle)
        VecAdd(&g[3], &e->centre, &minor);
    // The angles go with the axes as described, not with the derived major and minor pair. If both
    // flags are set, the chord wins.
    if (object->flag & OF_CHORD)
        a->cutMode = static_cast<uint8_t>(
            ChordPlane(&e->centre, &g[1], &e->axis1, &e->axis2, e->angle0, e->angle1, &g[4], &g[5]));
    else if (object->flag & OF_SECTOR)
        a->cutMode = static_cast<uint8_t>(SlicePlanes(&g[1], &e->axis1, &e->axis2, e->angle0, e->angle1, &g[4], &g[5]));
    return result;
}

// Two-faced shapes built here from corners store the second face in the order of the first, so in
// a cube point i pairs with point i + 4. Shapes with an apex put it at index 0, from which
// SetNodeRadius measures. The default branch relies on PrepareObject sending no other type than
// CutPolymid to it.
int PreparePolyhedral(RenderContext *context, ObjectNode *object, RenderNode *node)
{
    NodeAttributes *a = node->attr;
    V3 *p = a->points;
    const void *dsc = object->prim->dsc;
    switch (TypeOf(object)) {
    case ObjectType::Cube: {
        const auto *r = static_cast<const RectangleDsc *>(dsc);
        p[0] = r->pt[0];
        p[1] = r->pt[1];
        p[2] = Sum3(r->pt[1], r->pt[2], r->pt[0]);
        p[3] = r->pt[2];
        for (int i = 0; i < 4; ++i)
            VecAdd(&p[i + 4], &p[i], &r->pt[3]);
        node->kind = KindByte(NodeKind::Cube);
        break;
    }
    case ObjectType::Pyramid: {
        const auto *r = static_cast<const RectangleDsc *>(dsc);
        p[0] = r->pt[3];
        p[1] = r->pt[0];
        p[2] = r->pt[1];
        p[3] = Sum3(r->pt[1], r->pt[2], r->pt[0]);
        p[4] = r->pt[2];
        node->kind = KindByte(NodeKind::Pyramid);
        break;
    }
    case ObjectType::CutPyramid: {
        const auto *r = static_cast<const CutPyramidDsc *>(dsc);
        p[0] = r->pt[0];
        p[1] = r->pt[1];
        p[2] = Sum3(r->pt[1], r->pt[2], r->pt[0]);
        p[3] = r->pt[2];
        p[4] = r->pt[3];
        p[5] = r->pt[4];
        p[6] = Sum3(r->pt[4], r->pt[5], r->pt[3]);
        p[7] = r->pt[5];
        node->kind = KindByte(NodeKind::CutPyramid);
        break;
    }
    case ObjectType::Polyhedron: {
        const auto *poly = static_cast<const PolygonDsc *>(dsc);
        for (int i = 0; i < poly->count; ++i) {
            p[i] = poly->points[i];
            VecAdd(&p[i + poly->count], &poly->points[i], &poly->vec);
        }
        node->kind = KindByte(poly->count == 3 ? NodeKind::TriangularPolyhedron : NodeKind::Polyhedron);
        break;
    }
    case ObjectType::Polymid: {
        const auto *poly = static_cast<const PolygonDsc *>(dsc);
        p[0] = poly->vec;
        std::memcpy(&p[1], poly->points, sizeof(V3) * poly->count);
        node->kind = KindByte(NodeKind::Polymid);
        break;
    }
    default: {
        const auto *poly = static_cast<const CutPolymidDsc *>(dsc);
        std::memcpy(p, poly->points, sizeof(V3) * 2 * poly->count);
        node->kind = KindByte(NodeKind::CutPolymid);
        break;
    }
    }
    // An unbounded solid may appear anywhere, so it gets neither a radius nor a projected outline.
    if (object->flag & OF_UNBOUNDED) {
        node->screenClass = SCREEN_ANYWHERE;
        return 1;
    }
    SetNodeRadius(node, a->pointCount);
    return Project(context, node, a->pointCount);
}

int PrepareMesh(RenderContext *context, ObjectNode *object, RenderNode *node)
{
    const auto *mesh = static_cast<const MeshDsc *>(object->prim->dsc);
    NodeAttributes *a = node->attr;
    node->kind = KindByte(NodeKind::Mesh);
    if (a->pointCount > 0)
        std::memcpy(a->points, mesh->points, sizeof(V3) * a->pointCount);
    // The attribute fields are shared between kinds: for a mesh, cutMode carries the degree and
    // fillMode the flags, each cut to its low byte.
    a->countU = mesh->nu;
    a->countV = mesh->nv;
    a->cutMode = static_cast<uint8_t>(mesh->degree & 0xFF);
    a->fillMode = static_cast<uint8_t>(mesh->flags & 0xFF);
    node->screenClass = SCREEN_ANYWHERE;
    // A 10 by 10 mesh of degree 3 counts 2 * 10 * 10 = 200 records in a picture that is neither
    // grey nor tessellated. Otherwise quality 2 multiplies this by 5 * 5, giving 5000.
    const int64_t cells = 2 * int64_t{mesh->nu} * mesh->nv;
    if (a->cutMode == 3 && context->settings.renderMode != RENDER_GREY && !(context->settings.flags & RS_TESSELLATE)) {
        AddEstimate(context, cells);
    } else {
        const int64_t s = int64_t{context->settings.patchQuality} + 3;
        AddEstimate(context, cells * s * s);
    }
    return 1;
}

int PrepareTriset(RenderContext *context, ObjectNode *object, RenderNode *node)
{
    const auto *set = static_cast<const TrisetDsc *>(object->prim->dsc);
    NodeAttributes *a = node->attr;
    node->kind = KindByte(NodeKind::Triset);
    if (a->pointCount > 0)
        std::memcpy(a->points, set->points, sizeof(V3) * a->pointCount);
    a->countU = set->ntri;
    AddEstimate(context, set->ntri);
    // Kept apart from recordEstimate, which mixes in other objects, because BatchSize compares the
    // triangles alone with the number of grid cells.
    context->trisetTriangles += set->ntri > 0 ? set->ntri : 0;
    if (set->ntri > 0) {
        // The triangles are kept in the geometry field under a V3 pointer, so a reader must cast
        // back to Triangle and take the number from countU. The copy ends with the scratch pool.
        void *copy = PoolAlloc(context, &context->scratchPool, sizeof(Triangle) * set->ntri);
        if (!copy)
            return 0;
        std::memcpy(copy, set->tris, sizeof(Triangle) * set->ntri);
        a->geometry = static_cast<V3 *>(copy);
    }
    a->cutMode = static_cast<uint8_t>(set->normalMode & 0xFF);
    node->screenClass = SCREEN_ANYWHERE;
    return 1;
}

// Allocates nothing and so returns 1 in each case. The degree travels in cutMode, and the line
// stays at the single record PrepareObject counted for it.
int PrepareLine(RenderContext *, ObjectNode *object, RenderNode *node)
{
    const auto *line = static_cast<const LineDsc *>(object->prim->dsc);
    NodeAttributes *a = node->attr;
    node->kind = KindByte(NodeKind::Line);
    if (a->pointCount > 0)
        std::memcpy(a->points, line->points, sizeof(V3) * a->pointCount);
    a->cutMode = static_cast<uint8_t>(line->degree & 0xFF);
    node->screenClass = SCREEN_ANYWHERE;
    return 1;
}
