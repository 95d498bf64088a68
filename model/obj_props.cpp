// Object properties: the centre, axes, size, mass and length walks over an
// object and its subtree. Each walk starts at the given object (never its
// siblings), goes into the children in sibling order, lets a link stand for
// its target and a point group for the selected points of its target, and
// asks the object's class (messages 1053 to 1056) for types it has no rule
// for. Nothing is allocated and nothing in the tree changes.
#include "model/obj_props.h"

#include "core/tag_list.h"
#include "core/vector_ops.h"
#include "model/description.h"
#include "model/geom/bspline.h"
#include "model/geom/cone_axes.h"
#include "model/geom/geometry.h"
#include "model/object_tree.h"
#include "platform/vorn/vorn.h"

#include <cstddef>

namespace {

// Links followed inside one another before a walk stops following them: a
// link that stands for an object above itself would otherwise walk forever.
constexpr int kMaxLinkDepth = 32;

using T = ObjectType;

// State handed down through one recursion. linkDepth is raised before a link's target is entered
// and lowered after it, so it measures how deeply links are nested, not how many were met.
struct Walk {
    ObjProps *props;
    int linkDepth;
};

// Null both for a node without a primitive and for a primitive without a description; callers have
// to test it before they cast.
void *Dsc(const ObjectNode *node)
{
    return node->prim ? node->prim->dsc : nullptr;
}

// A tag takes precedence over the rule of the object's type. A centre or mass tag stands for the
// object and everything below it, while the walk goes on with the siblings. A direction tag ends
// the whole walk, and so does a size tag unless it was reached through a link.
constexpr uint32_t kTagCentre = TagId("MCOG");
constexpr uint32_t kTagDirection = TagId("DDIR");
constexpr uint32_t kTagDirectionUp = TagId("DDIV");
constexpr uint32_t kTagSize = TagId("FSIZ");
constexpr uint32_t kTagMass = TagId("FMAS");

// The owned value of a point, direction or double tag, or null.
const V3 *TagPoint(const ObjectNode *node, uint32_t id)
{
    const TagItem *item = node->tags ? TagFind(node->tags, id) : nullptr;
    return item ? reinterpret_cast<const V3 *>(item->value) : nullptr;
}

const double *TagDouble(const ObjectNode *node, uint32_t id)
{
    const TagItem *item = node->tags ? TagFind(node->tags, id) : nullptr;
    return item ? reinterpret_cast<const double *>(item->value) : nullptr;
}

// The points of a mesh, triset or line (the targets a point group selects
// from); null for other objects.
const V3 *PointsOf(const ObjectNode *node, size_t *count)
{
    // The count is written only for the three types below, so callers set it to 0 first and can
    // loop over a null result without reading it.
    const void *dsc = Dsc(node);
    if (!dsc)
        return nullptr;
    switch (TypeOf(node)) {
    case T::Mesh: {
        // nu is widened before the multiplication, so the product is formed in size_t. The points
        // lie in rows of nu, which the stride in OwnAxes relies on.
        auto *m = static_cast<const MeshDsc *>(dsc);
        *count = static_cast<size_t>(m->nu) * m->nv;
        return m->points;
    }
    case T::Triset: {
        auto *t = static_cast<const TrisetDsc *>(dsc);
        *count = t->npoints;
        return t->points;
    }
    case T::Line: {
        auto *l = static_cast<const LineDsc *>(dsc);
        *count = l->count;
        return l->points;
    }
    default:
        return nullptr;
    }
}

// The bound target's points for a point group, with its type; null when
// the group has no description, cannot be bound or selects from another
// kind of object.
const V3 *GroupTargetPoints(ObjectNode *node, const GroupDsc **group, size_t *count, ObjectType *type)
{
    *group = static_cast<const GroupDsc *>(Dsc(node));
    // The binding has to come before the target is read, because the group's target pointer is
    // used only after GroupBindTarget has succeeded.
    if (!*group || !(*group)->index || !GroupBindTarget(node))
        return nullptr;
    const ObjectNode *target = (*group)->target;
    *type = TypeOf(target);
    return PointsOf(target, count);
}

// Types whose centre and axes have a rule here (links are handled by the
// walks themselves); every other type asks its class.
bool HasRule(ObjectType type)
{
    // The test compares type numbers, so it depends on the order of the enumeration: a type
    // inserted between the bounds is taken to have a rule. For such a type a missing description
    // ends the matter without its class being asked; with a description, the default of the switch
    // still passes it on to the class.
    const uint16_t id = TypeId(type);
    return (id >= TypeId(T::Rectangle) && id <= TypeId(T::Triset) && type != T::Link) ||
           (id >= TypeId(T::Offset) && id <= TypeId(T::Attribute));
}

// The size rule leaves offsets and viewpoints to their class.
bool HasSizeRule(ObjectType type)
{
    return HasRule(type) && type != T::Offset && type != T::Viewpoint;
}

bool IndexInside(int index, size_t count)
{
    // The sign is tested before the cast, which would turn a negative index into a huge unsigned
    // number. A count of 0 refuses every index.
    return index >= 0 && static_cast<size_t>(index) < count;
}

V3 Mean(const V3 *points, size_t n)
{
    // Null or empty input gives the zero vector and never reaches VecCentroid, so there is no
    // division by a count of 0.
    V3 mean = ZeroV3;
    if (points && n > 0)
        VecCentroid(&mean, static_cast<int>(n), points);
    return mean;
}

V3 Midpoint(const V3 &a, const V3 &b)
{
    V3 m;
    VecMidpoint(&m, &a, &b);
    return m;
}

// The result is to minus from, in the argument order of VecSub. Swapping the arguments turns an
// axis round.
V3 Difference(const V3 &from, const V3 &to)
{
    V3 d;
    VecSub(&d, &from, &to);
    return d;
}

// ---- centre ---------------------------------------------------------------

// Centre of gravity of an object with a rule of its own; false for types
// that ask their class.
bool OwnCentre(ObjectNode *node, V3 *out)
{
    *out = ZeroV3;
    const void *dsc = Dsc(node);
    const ObjectType type = TypeOf(node);
    // Groups come before the test for a missing description because GroupTargetPoints makes that
    // test itself.
    if (type == T::Group) {
        const GroupDsc *group;
        size_t count = 0;
        ObjectType targetType = T::Level;
        const V3 *points = GroupTargetPoints(node, &group, &count, &targetType);
        // Only indices inside the target count, so bad ones do not distort the mean, while a
        // repeated index weighs twice: indices 0, 0, 1 on points (0,0,0) and (3,0,0) give (1,0,0).
        // With none usable the centre stays zero.
        int used = 0;
        for (int i = 0; points && i < group->count; ++i) {
            if (IndexInside(group->index[i], count)) {
                VecAddTo(out, &points[group->index[i]]);
                ++used;
            }
        }
        if (used > 0)
            VecDivBy(out, used);
        return true;
    }
    if (type == T::Attribute)
        return true;
    if (!HasRule(type))
        return false;
    // True with a zero centre: the class is not asked, and CentreWalk still counts the object.
    if (!dsc)
        return true;
    switch (type) {
    // pt[1] and pt[2] are the two neighbours of corner pt[0], so the middle of the diagonal
    // between them is the centre of the face.
    case T::Rectangle: {
        auto *r = static_cast<const RectangleDsc *>(dsc);
        *out = Midpoint(r->pt[1], r->pt[2]);
        return true;
    }
    // pt[3] is an edge vector here, not a corner. With pt[1] = (2,0,0), pt[2] = (0,2,0) and pt[3]
    // = (0,0,2) the base centre (1,1,0) is raised by half the edge to (1,1,1).
    case T::Cube: {
        auto *r = static_cast<const RectangleDsc *>(dsc);
        V3 half;
        VecScale(&half, 0.5, &r->pt[3]);
        *out = Midpoint(r->pt[1], r->pt[2]);
        VecAddTo(out, &half);
        return true;
    }
    // Unlike in the cube, pt[3] is a position, the apex. The centre lies three tenths of the way
    // from the base centre to it: base centre (1,1,0) and apex (1,1,10) give (1,1,3).
    case T::Pyramid: {
        auto *r = static_cast<const RectangleDsc *>(dsc);
        V3 base = Midpoint(r->pt[1], r->pt[2]), apex;
        VecScale(out, 0.7, &base);
        VecScale(&apex, 0.3, &r->pt[3]);
        VecAddTo(out, &apex);
        return true;
    }
    case T::CutPyramid: {
        auto *c = static_cast<const CutPyramidDsc *>(dsc);
        const V3 a = Midpoint(c->pt[1], c->pt[2]), b = Midpoint(c->pt[4], c->pt[5]);
        *out = Midpoint(a, b);
        return true;
    }
    case T::Polygon:
    case T::Polyhedron:
    case T::Polymid: {
        auto *p = static_cast<const PolygonDsc *>(dsc);
        // vec is the apex of a polymid and enters the mean as one more point, hence the divisor
        // count + 1: (0,0,0), (3,0,0), (0,3,0) and apex (1,1,4) sum to (4,4,4) and give (1,1,1).
        // The divisor cannot be 0, even without base points.
        if (type == T::Polymid) {
            V3 sum = p->vec;
            for (int i = 0; i < p->count; ++i)
                VecAddTo(&sum, &p->points[i]);
            VecDiv(out, p->count + 1.0, &sum);
            return true;
        }
        *out = Mean(p->points, p->count);
        // For a polyhedron vec is the displacement from the base to the opposite face, so half of
        // it leads from the base centre to the middle of the body.
        if (type == T::Polyhedron) {
            V3 half;
            VecScale(&half, 0.5, &p->vec);
            VecAddTo(out, &half);
        }
        return true;
    }
    case T::CutPolymid: {
        // The two rings are stored one after the other, count points each, and the mean runs over
        // both.
        auto *p = static_cast<const CutPolymidDsc *>(dsc);
        *out = Mean(p->points, 2 * static_cast<size_t>(p->count));
        return true;
    }
    case T::Ellipse:
        *out = static_cast<const EllipseDsc *>(dsc)->centre;
        return true;
    case T::Ellipsoid:
        *out = static_cast<const EllipsoidDsc *>(dsc)->centre;
        return true;
    case T::Cylinder:
    case T::CutCone:
    case T::Hyperboloid:
    case T::EllipsoidSegment: {
        // These four types share one description layout, which this cast depends on.
        auto *c = static_cast<const CylinderDsc *>(dsc);
        V3 d = c->axis, a, b;
        VecNormalize(&d);
        // The ends are measured from the origin and projected onto the axis, so an end given off
        // the axis contributes only its height. With origin zero, an axis along z and ends (1,0,0)
        // and (1,0,6), the centre is (0,0,3).
        const V3 toEnd0 = Difference(c->origin, c->end0), toEnd1 = Difference(c->origin, c->end1);
        VecProject(&a, &d, &toEnd0);
        VecProject(&b, &d, &toEnd1);
        const V3 mid = Midpoint(a, b);
        VecAdd(out, &c->origin, &mid);
        return true;
    }
    case T::Cone: {
        auto *c = static_cast<const ConeDsc *>(dsc);
        V3 d = c->axis, a;
        VecNormalize(&d);
        const V3 toBase = Difference(c->apex, c->base);
        VecProject(&a, &d, &toBase);
        // Seven tenths of the way from the apex to the base, the same point as in the pyramid
        // rule: for a height of 10 it lies 3 above the base.
        VecScaleBy(&a, 0.7);
        VecAdd(out, &c->apex, &a);
        return true;
    }
    case T::Toroid:
        *out = static_cast<const ToroidDsc *>(dsc)->centre;
        return true;
    case T::Mesh:
    case T::Triset:
    case T::Line: {
        size_t count = 0;
        const V3 *points = PointsOf(node, &count);
        *out = Mean(points, count);
        return true;
    }
    case T::Offset:
    case T::Aimpoint:
        *out = static_cast<const PointDsc *>(dsc)->pos;
        return true;
    case T::Coordsys:
        *out = static_cast<const CoordsysDsc *>(dsc)->origin;
        return true;
    case T::Viewpoint: {
        auto *v = static_cast<const ViewpointDsc *>(dsc);
        *out = Midpoint(v->eye, v->target);
        return true;
    }
    default:
        return false;
    }
}

// Adds up centres and counts them; ObjGetProps divides afterwards, so until then props->centre is
// a sum. Each object weighs the same whatever its size or mass, and levels add nothing of their
// own.
void CentreWalk(Walk *walk, ObjectNode *node)
{
    ObjProps *props = walk->props;
    if (const V3 *tag = TagPoint(node, kTagCentre)) {
        VecAddTo(&props->centre, tag);
        // The tagged object counts as one however many objects hang below it, because the children
        // are not entered.
        ++props->count;
        return;
    }
    if (!ObjIsLevel(node)) {
        if (TypeOf(node) == T::Link) {
            ObjectNode *target = ObjFindRef(node);
            // A link without a target, or one nested too deeply, adds neither a centre nor a
            // count, so it does not shift the mean.
            if (target && walk->linkDepth < kMaxLinkDepth) {
                ++walk->linkDepth;
                CentreWalk(walk, target);
                --walk->linkDepth;
            }
        } else {
            V3 centre;
            // The class receives the address of the running sum, not of a fresh vector: it must
            // add its centre, since writing over the sum would lose the objects before it. The
            // object is counted whether or not the class answers.
            if (OwnCentre(node, &centre))
                VecAddTo(&props->centre, &centre);
            else
                VnSendMsg(node, kMsgPropCentre, reinterpret_cast<intptr_t>(&props->centre));
            ++props->count;
        }
    }
    for (ObjectNode *child = node->child; child; child = child->next)
        CentreWalk(walk, child);
}

// ---- axes -----------------------------------------------------------------

// The first point of a run (start, stride, count) that differs from the
// first point, minus the first point; zero when all coincide.
V3 FirstDifference(const V3 *points, size_t count, size_t stride)
{
    // The stride chooses the direction in a grid: with nu = 4 and nv = 3, stride 1 compares points
    // 1 to 3 with point 0, and stride 4 compares points 4 and 8. Leading duplicates, as at a
    // collapsed edge, are passed over.
    for (size_t i = 1; i < count; ++i) {
        if (!VecEqual(&points[i * stride], &points[0]))
            return Difference(points[0], points[i * stride]);
    }
    return ZeroV3;
}

// Sets x and y as given and completes the frame; y and z from the
// perpendicular pair when y is not given. A frame without a direction (a
// zero x, or a y along x) falls back to the world axes or the pair.
void SupplyAxes(Axes *axes, const V3 &x, const V3 *y)
{
    // The smallest normal double: only a length that is zero or next to it counts as no direction,
    // however small the model is.
    constexpr double kTiny = 2.2250738585072014e-308;
    if (VecLength(&x) <= kTiny) {
        *axes = IdentityAxes;
        return;
    }
    axes->x = x;
    V3 z;
    // The cross product only tests whether y is independent of x, and z is not stored. After this
    // branch the frame is incomplete until AxesOrthonormalize derives z and squares y to x.
    if (y) {
        VecCross(&z, &x, y);
        if (VecLength(&z) > kTiny) {
            axes->y = *y;
            return;
        }
    }
    // Reached without a y, or with one that is zero or parallel to x; x keeps its direction and
    // the other two are made up from it.
    PerpendicularPair(&axes->x, &axes->y, &axes->z);
}

void GroupAxes(ObjectNode *node, Axes *axes)
{
    const GroupDsc *group;
    size_t count = 0;
    ObjectType targetType = T::Level;
    const V3 *points = GroupTargetPoints(node, &group, &count, &targetType);
    if (!points)
        return;
    // The direction used when no two selected points lie far enough apart.
    V3 x{0.0, 0.0, 1.0};
    const int n = group->count;
    // On a mesh each selected point is compared with the first one, so an unusable first index
    // leaves the default. On other targets neighbours in the selection are compared, and a bad
    // index costs only the pairs it belongs to.
    if (targetType == T::Mesh) {
        for (int i = 1; i < n && IndexInside(group->index[0], count); ++i) {
            if (!IndexInside(group->index[i], count))
                continue;
            const V3 d = Difference(points[group->index[0]], points[group->index[i]]);
            // Points closer than this count as coinciding; their difference would give an
            // arbitrary direction.
            if (VecLength(&d) >= 0.0001) {
                x = d;
                break;
            }
        }
    } else {
        for (int i = 0; i + 1 < n; ++i) {
            if (!IndexInside(group->index[i], count) || !IndexInside(group->index[i + 1], count))
                continue;
            const V3 d = Difference(points[group->index[i]], points[group->index[i + 1]]);
            if (VecLength(&d) >= 0.0001) {
                x = d;
                break;
            }
        }
    }
    SupplyAxes(axes, x, nullptr);
}

// Axes of an object with a rule of its own; false for types that ask their
// class. Every object here supplies.
bool OwnAxes(ObjectNode *node, Axes *axes)
{
    const ObjectType type = TypeOf(node);
    // The axes stay as they are, yet the attribute counts as a supplier and ends the walk.
    if (type == T::Attribute)
        return true;
    if (type == T::Group) {
        GroupAxes(node, axes);
        return true;
    }
    if (!HasRule(type))
        return false;
    const void *dsc = Dsc(node);
    if (!dsc)
        return true;
    switch (type) {
    case T::Rectangle:
    case T::Cube: {
        auto *r = static_cast<const RectangleDsc *>(dsc);
        // y is the edge from pt[0] to pt[1], and pt[3] serves directly as x because it is a vector
        // in both types.
        const V3 y = Difference(r->pt[0], r->pt[1]);
        SupplyAxes(axes, r->pt[3], &y);
        return true;
    }
    case T::Pyramid:
    case T::CutPyramid: {
        const V3 *pt = type == T::Pyramid ? static_cast<const RectangleDsc *>(dsc)->pt
                                        : static_cast<const CutPyramidDsc *>(dsc)->pt;
        // pt[3] is no direction in these types, so x is built as the normal of the base from its
        // two edges at pt[0]. Edges (1,0,0) and (0,1,0) give x = (0,0,1).
        const V3 a = Difference(pt[0], pt[1]), b = Difference(pt[0], pt[2]);
        V3 x;
        VecCross(&x, &a, &b);
        SupplyAxes(axes, x, &a);
        return true;
    }
    case T::Polygon:
    case T::Polyhedron:
    case T::Polymid: {
        auto *p = static_cast<const PolygonDsc *>(dsc);
        // With fewer than two points the edge is zero. As y it makes SupplyAxes choose a
        // perpendicular pair; as x, for a polymid, it leads to the world axes.
        const V3 edge = p->count >= 2 ? Difference(p->points[0], p->points[1]) : ZeroV3;
        if (type == T::Polymid) {
            // The apex is a position, so a polymid takes its first edge as x and the line from its
            // first point to the apex as y.
            const V3 up = p->count >= 1 ? Difference(p->points[0], p->vec) : ZeroV3;
            SupplyAxes(axes, edge, &up);
        } else {
            SupplyAxes(axes, p->vec, &edge);
        }
        return true;
    }
    case T::CutPolymid: {
        auto *p = static_cast<const CutPolymidDsc *>(dsc);
        // The second ring starts at points + count; x runs from the centre of the first ring to
        // that of the second.
        const V3 first = Mean(p->points, p->count), second = Mean(p->points + p->count, p->count);
        const V3 edge = p->count >= 2 ? Difference(p->points[0], p->points[1]) : ZeroV3;
        SupplyAxes(axes, Difference(first, second), &edge);
        return true;
    }
    case T::Ellipse: {
        auto *e = static_cast<const EllipseDsc *>(dsc);
        SupplyAxes(axes, e->axis3, &e->axis1);
        return true;
    }
    case T::Ellipsoid: {
        auto *e = static_cast<const EllipsoidDsc *>(dsc);
        SupplyAxes(axes, e->axis3, &e->axis1);
        return true;
    }
    case T::Cylinder:
    case T::CutCone:
    case T::Hyperboloid:
    case T::EllipsoidSegment: {
        auto *c = static_cast<const CylinderDsc *>(dsc);
        SupplyAxes(axes, c->axis, &c->axis1);
        return true;
    }
    case T::Cone: {
        auto *c = static_cast<const ConeDsc *>(dsc);
        SupplyAxes(axes, c->axis, &c->axis1);
        return true;
    }
    case T::Toroid: {
        auto *t = static_cast<const ToroidDsc *>(dsc);
        V3 x;
        // The description is read for two axes in the plane of the ring, and their cross product
        // gives the axis through the hole.
        VecCross(&x, &t->axis1, &t->axis2);
        SupplyAxes(axes, x, &t->axis1);
        return true;
    }
    case T::Mesh: {
        auto *m = static_cast<const MeshDsc *>(dsc);
        // x follows the first row and y the first column, which is why the second call steps by
        // nu.
        const V3 x = FirstDifference(m->points, m->nu, 1);
        const V3 y = FirstDifference(m->points, m->nv, m->nu);
        SupplyAxes(axes, x, &y);
        return true;
    }
    case T::Triset:
    case T::Line: {
        size_t count = 0;
        const V3 *points = PointsOf(node, &count);
        V3 x = ZeroV3;
        // The search runs backwards so that x is the chord from the first to the last point. On a
        // line whose end repeats its start, A B C A, point 3 equals point 0 and C is taken. For a
        // count of 0 or 1 the loop does not run and x stays zero.
        for (size_t i = count; i-- > 1;) {
            if (!VecEqual(&points[i], &points[0])) {
                x = Difference(points[0], points[i]);
                break;
            }
        }
        SupplyAxes(axes, x, nullptr);
        return true;
    }
    case T::Offset:
    case T::Aimpoint:
        SupplyAxes(axes, V3{1.0, 0.0, 0.0}, nullptr);
        return true;
    case T::Coordsys: {
        auto *c = static_cast<const CoordsysDsc *>(dsc);
        SupplyAxes(axes, c->axis[0], &c->axis[1]);
        return true;
    }
    case T::Viewpoint: {
        auto *v = static_cast<const ViewpointDsc *>(dsc);
        // x points against the up vector and y from the target back to the eye. The local copy
        // keeps the negation out of the description.
        V3 x = v->up;
        VecNegate(&x);
        const V3 y = Difference(v->target, v->eye);
        SupplyAxes(axes, x, &y);
        return true;
    }
    default:
        return false;
    }
}

// The first supplier in tree order decides, and its true is passed up through every level and
// link, so later objects cannot overwrite its axes. False means that nothing was supplied.
bool AxesWalk(Walk *walk, ObjectNode *node)
{
    Axes *axes = &walk->props->axes;
    if (const V3 *dir = TagPoint(node, kTagDirection)) {
        const V3 x = *dir;
        if (const V3 *div = TagPoint(node, kTagDirectionUp)) {
            // The second tag need not be perpendicular to the first; two cross products keep only
            // its part across x. For x = (1,0,0) and div = (1,1,0), z is (0,0,1) and y becomes
            // (0,1,0). A div along x gives a zero y, which SupplyAxes replaces.
            V3 z, y;
            VecCross(&z, &x, div);
            VecCross(&y, &z, &x);
            SupplyAxes(axes, x, &y);
        } else {
            SupplyAxes(axes, x, nullptr);
        }
        AxesOrthonormalize(axes);
        return true;
    }
    if (!ObjIsLevel(node)) {
        if (TypeOf(node) == T::Link) {
            ObjectNode *target = ObjFindRef(node);
            if (target && walk->linkDepth < kMaxLinkDepth) {
                ++walk->linkDepth;
                const bool supplied = AxesWalk(walk, target);
                --walk->linkDepth;
                // When the target supplied nothing, the search goes on with the children of the
                // link itself.
                if (supplied)
                    return true;
            }
        } else {
            if (!OwnAxes(node, axes))
                VnSendMsg(node, kMsgPropAxes, reinterpret_cast<intptr_t>(axes));
            // Needed after either source, since the rules leave lengths, skew and z unsettled. The
            // object ends the walk even if its class wrote nothing; the axes set beforehand then
            // remain.
            AxesOrthonormalize(axes);
            return true;
        }
    }
    if (!node->child) {
        *axes = IdentityAxes;
        return false;
    }
    for (ObjectNode *child = node->child; child; child = child->next) {
        if (AxesWalk(walk, child))
            return true;
    }
    return false;
}

// ---- size -----------------------------------------------------------------

void Raise(ObjProps *props, double candidate)
{
    // The size only grows, so the order of the objects does not matter. A NaN candidate fails the
    // comparison and is ignored.
    if (candidate > props->size)
        props->size = candidate;
}

void RaiseByPoints(ObjProps *props, const V3 *points, size_t from, size_t count)
{
    for (size_t i = from; i < count; ++i)
        Raise(props, PointDistance(&props->centre, &points[i]));
}

double Longest(const V3 &a, const V3 &b)
{
    const double la = VecLength(&a), lb = VecLength(&b);
    return la > lb ? la : lb;
}

// Raises size by an object with a rule of its own; false for types that
// ask their class.
bool OwnSize(ObjectNode *node, ObjProps *props)
{
    const ObjectType type = TypeOf(node);
    // The mean centre, already divided: ObjGetProps finishes the centre before it starts this
    // walk.
    const V3 &c = props->centre;
    if (type == T::Aimpoint || type == T::Attribute)
        return true;
    if (type == T::Group) {
        const GroupDsc *group;
        size_t count = 0;
        ObjectType targetType = T::Level;
        const V3 *points = GroupTargetPoints(node, &group, &count, &targetType);
        for (int i = 0; points && i < group->count; ++i) {
            if (IndexInside(group->index[i], count))
                Raise(props, PointDistance(&c, &points[group->index[i]]));
        }
        return true;
    }
    if (!HasSizeRule(type))
        return false;
    const void *dsc = Dsc(node);
    if (!dsc)
        return true;
    switch (type) {
    case T::Rectangle:
    case T::Cube:
    case T::Pyramid:
    case T::CutPyramid: {
        const V3 *pt = type == T::CutPyramid ? static_cast<const CutPyramidDsc *>(dsc)->pt
                                           : static_cast<const RectangleDsc *>(dsc)->pt;
        // The diagonal of the base is the candidate here, independent of the common centre: pt[1]
        // = (3,0,0) and pt[2] = (0,4,0) raise the size to 5.
        Raise(props, PointDistance(&pt[2], &pt[1]));
        return true;
    }
    case T::Polygon:
    case T::Polyhedron:
    case T::Polymid: {
        auto *p = static_cast<const PolygonDsc *>(dsc);
        RaiseByPoints(props, p->points, 1, p->count);
        return true;
    }
    case T::CutPolymid: {
        auto *p = static_cast<const CutPolymidDsc *>(dsc);
        RaiseByPoints(props, p->points, 1, p->count);
        return true;
    }
    case T::Ellipse: {
        auto *e = static_cast<const EllipseDsc *>(dsc);
        // Distance plus longest axis is a bound, not the exact farthest point: an ellipse 3 away
        // with perpendicular axes of 2 and 1 gives 5, and no point of it can lie farther out.
        Raise(props, PointDistance(&c, &e->centre) + Longest(e->axis1, e->axis2));
        return true;
    }
    case T::Cylinder:
    case T::CutCone:
    case T::Hyperboloid:
    case T::EllipsoidSegment: {
        auto *y = static_cast<const CylinderDsc *>(dsc);
        // The bound covers the cross-section at the origin; the two ends are measured separately
        // because they may lie far along the axis.
        Raise(props, PointDistance(&c, &y->origin) + Longest(y->axis1, y->axis2));
        Raise(props, PointDistance(&c, &y->end0));
        Raise(props, PointDistance(&c, &y->end1));
        return true;
    }
    case T::Cone: {
        auto *k = static_cast<const ConeDsc *>(dsc);
        V3 major, minor, axis, normal, corners[5];
        ConeAxes(k, &major, &minor, &axis);
        // The sign of this normal depends on the order of baseU and baseV, so it is oriented
        // relative to the axis before the corners are computed from it.
        VecCross(&normal, &k->baseU, &k->baseV);
        VecNormalize(&normal);
        VecFaceAgainst(&normal, &axis);
        ConeBaseCorners(corners, k, &major, &minor, &axis, &normal);
        RaiseByPoints(props, corners, 0, 5);
        return true;
    }
    case T::Ellipsoid: {
        auto *e = static_cast<const EllipsoidDsc *>(dsc);
        // Half the combination: the longest of all three axes is added to the distance, as for the
        // ellipse.
        const double a = Longest(e->axis1, e->axis2), b = VecLength(&e->axis3);
        Raise(props, PointDistance(&c, &e->centre) + (a > b ? a : b));
        return true;
    }
    case T::Mesh:
    case T::Triset:
    case T::Line: {
        size_t count = 0;
        const V3 *points = PointsOf(node, &count);
        RaiseByPoints(props, points, 1, count);
        return true;
    }
    case T::Coordsys: {
        auto *s = static_cast<const CoordsysDsc *>(dsc);
        const double a = Longest(s->axis[0], s->axis[1]), b = VecLength(&s->axis[2]);
        Raise(props, PointDistance(&c, &s->origin) + (a > b ? a : b));
        return true;
    }
    default:
        return false;
    }
}

// True when an "FSIZ" ended the walk.
bool SizeWalk(Walk *walk, ObjectNode *node)
{
    ObjProps *props = walk->props;
    if (const double *size = TagDouble(node, kTagSize)) {
        // An assignment, not Raise: the tag replaces what earlier objects gave, even if that was
        // larger, and the true returned keeps later ones from raising it.
        props->size = *size;
        return true;
    }
    if (!ObjIsLevel(node)) {
        if (TypeOf(node) == T::Link) {
            ObjectNode *target = ObjFindRef(node);
            if (target && walk->linkDepth < kMaxLinkDepth) {
                ++walk->linkDepth;
                // The result is dropped, so a size tag inside the target sets the size without
                // ending this walk, and later objects can still raise it.
                SizeWalk(walk, target);
                --walk->linkDepth;
            }
        } else if (!OwnSize(node, props)) {
            // Unlike the other messages this one hands over the whole record, as a class needs the
            // centre to measure from as well as the size to raise.
            VnSendMsg(node, kMsgPropSize, reinterpret_cast<intptr_t>(props));
        }
    }
    for (ObjectNode *child = node->child; child; child = child->next) {
        if (SizeWalk(walk, child))
            return true;
    }
    return false;
}

// ---- mass and length --------------------------------------------------------

void MassWalk(ObjProps *props, ObjectNode *node)
{
    // The tagged mass stands for the whole subtree, so nothing below it is added.
    if (const double *mass = TagDouble(node, kTagMass)) {
        props->mass += *mass;
        return;
    }
    // Each untagged object that is no level weighs a flat 100. A level holding two such objects
    // and one tagged 250 comes to 450. A link is not followed and counts as one object.
    if (!ObjIsLevel(node))
        props->mass += 100.0;
    for (ObjectNode *child = node->child; child; child = child->next)
        MassWalk(props, child);
}

// Lengths are not added up: the first mesh, line or class that supplies one ends the walk, and its
// length is the result.
bool LengthWalk(Walk *walk, ObjectNode *node)
{
    ObjProps *props = walk->props;
    if (!ObjIsLevel(node)) {
        const void *dsc = Dsc(node);
        if (TypeOf(node) == T::Mesh && dsc) {
            auto *m = static_cast<const MeshDsc *>(dsc);
            // Only the first nu points are passed, so this is the length of the first row, not of
            // the whole net.
            props->length = BSplineLength(m->points, m->nu, (m->flags & MESH_CLOSED_U) ? 1 : 0);
            return true;
        }
        if (TypeOf(node) == T::Line && dsc) {
            auto *l = static_cast<const LineDsc *>(dsc);
            props->length = PolylineLength(l->points, l->count, (l->flags & LINE_CLOSED) ? 1 : 0);
            return true;
        }
        if (TypeOf(node) == T::Link) {
            ObjectNode *target = ObjFindRef(node);
            if (target && walk->linkDepth < kMaxLinkDepth) {
                ++walk->linkDepth;
                const bool supplied = LengthWalk(walk, target);
                --walk->linkDepth;
                if (supplied)
                    return true;
            }
        } else if (VnSendMsg(node, kMsgPropLength, reinterpret_cast<intptr_t>(&props->length)) != 0) {
            // A nonzero answer means that the class has written the length; after a zero the
            // search goes on with the children.
            return true;
        }
    }
    for (ObjectNode *child = node->child; child; child = child->next) {
        if (LengthWalk(walk, child))
            return true;
    }
    return false;
}

}  // namespace

// Works in place and the order matters: z is taken from x and y, then y is rebuilt across x, and
// only then are the lengths set. x keeps its direction. For x = (2,0,0) and y = (1,1,0), z is
// (0,0,2) and y becomes (0,4,0), which normalise to the world axes. x and y must not be parallel,
// which SupplyAxes sees to.
Axes *AxesOrthonormalize(Axes *axes)
{
    VecCross(&axes->z, &axes->x, &axes->y);
    VecCross(&axes->y, &axes->z, &axes->x);
    VecNormalize(&axes->x);
    VecNormalize(&axes->y);
    VecNormalize(&axes->z);
    return axes;
}

// Only props->flags is read from the caller; the other results are reset even when they were not
// asked for. A null object therefore yields zeros and the world axes.
void ObjGetProps(ObjProps *props, ObjectNode *object)
{
    props->centre = ZeroV3;
    props->size = 0.0;
    props->count = 0;
    props->mass = 0.0;
    props->length = 0.0;
    // A walk that ends at a supplier writing no axes returns the world axes,
    // never what the caller's record held before.
    props->axes = IdentityAxes;
    if (!object)
        return;
    // One Walk serves all the passes, because each of them brings the link depth back to 0.
    Walk walk{props, 0};
    // The size is measured from the centre, so asking for the size alone also fills in the centre,
    // and this pass must come first.
    if (props->flags & (kPropCentre | kPropSize)) {
        CentreWalk(&walk, object);
        // With a count of 0 the centre stays zero instead of being divided by 0; with 1 the sum is
        // already the mean.
        if (props->count > 1)
            VecDivBy(&props->centre, props->count);
    }
    if (props->flags & kPropAxes)
        AxesWalk(&walk, object);
    if (props->flags & kPropSize)
        SizeWalk(&walk, object);
    if (props->flags & kPropMass)
        MassWalk(props, object);
    if (props->flags & kPropLength)
        LengthWalk(&walk, object);
}

V3 *ObjGetCentre(V3 *out, ObjectNode *object)
{
    ObjProps props{};
    props.flags = kPropCentre;
    ObjGetProps(&props, object);
    *out = props.centre;
    return out;
}

Axes *ObjGetAxes(Axes *out, ObjectNode *object)
{
    ObjProps props{};
    props.flags = kPropAxes;
    ObjGetProps(&props, object);
    *out = props.axes;
    return out;
}

double *ObjGetLength(double *out, ObjectNode *object)
{
    // The length is 0 when nothing in the subtree supplies one, which a caller cannot tell from a
    // curve of length 0.
    ObjProps props{};
    props.flags = kPropLength;
    ObjGetProps(&props, object);
    *out = props.length;
    return out;
}

void ObjGetCentreSize(V3 *centre, double *size, ObjectNode *object)
{
    ObjProps props{};
    // Asking for both at once saves a second centre walk, since the size would need one anyway.
    props.flags = kPropCentre | kPropSize;
    ObjGetProps(&props, object);
    *centre = props.centre;
    *size = props.size;
}

ObjProps ObjPropsOf(ObjectNode *object, int32_t flags)
{
    ObjProps props{};
    props.flags = flags;
    ObjGetProps(&props, object);
    return props;
}
