// The creation words C_...: each pops the common head and the geometry of
// one object type, builds the description and links the new object as the
// last child of the current object, then pushes it. VNVERSION and
// VNREVISION choose the older or newer stack layouts.
//
// Every count is checked, and the stack is checked to hold the items the
// counts promise, before anything is allocated; sizes are computed in 64
// bits.
#include "vnl/creation.h"

#include "anim/gp_context.h"
#include "core/class_calls.h"
#include "core/checked_alloc.h"
#include "core/engine_globals.h"
#include "core/tag_list.h"
#include "model/class_system.h"
#include "model/description.h"
#include "model/obj_template.h"
#include "model/object_tags.h"
#include "model/object_tree.h"
#include "model/scene_insert.h"
#include "model/skeleton_class.h"
#include "model/prim_nodes.h"
#include "vnl/stack_readers.h"
#include "vnl/vnl_internal.h"

#include <cstring>

namespace {

// Creation words read the stack from the top down: the header first, then any counts, then the
// geometry those counts govern. The geometry goes into a description on the C++ stack, with
// variable parts in Array buffers, and VnlCreateObject or VnlCreateLevel turns it and the header's
// template into a node in the scene. Head and Array release what they hold when the word's scope
// ends, so the description may point into them only until the create call returns. The skeleton
// word leaves reading and linking to its class instead.
constexpr const char *kModule = "res\\vnplcrea";

// Cells a stack item takes at least (an integer given for a float takes
// one cell, a float two).
constexpr uint64_t kIntCells = 1;
constexpr uint64_t kFloatCells = 1;
constexpr uint64_t kVectorCells = 3 * kFloatCells;
// That is 4 * 3 + 1 + 1 = 14 cells for one point's extra record. Like the 3 for a vector it is a
// lower bound, so a stack that passes NeedCells may still run short while real floats of two cells
// are popped.
constexpr uint64_t kExtraCells = 4 * kVectorCells + kFloatCells + kIntCells;

// A creation record whose tags are freed unless they moved to a node.
struct Head {
    // Cleared at the start, so the destructor never reads an unset tag pointer if the header
    // cannot be popped.
    ObjTemplate t{};
    ~Head() { TagListFree(t.tags); }
};

// A cleared array for the popped counts, freed when the word ends.
template <typename T>
struct Array {
    T *p = nullptr;
    size_t bytes = 0;
    Array(VnlContext *c, uint64_t count)
    {
        // A count of zero leaves p null, which is how the words pass on an optional part that was
        // not given.
        if (count == 0)
            return;
        // A mesh may ask for 65535 * 65535 = 4294836225 elements, so the product must not be
        // formed in 32 bits.
        bytes = static_cast<size_t>(count * sizeof(T));
        p = static_cast<T *>(CheckedAlloc(kModule, __LINE__, bytes, 1));
        if (!p)
            VnlError(c, 2058);
    }
    ~Array()
    {
        // The size is kept from the allocation because VnFree is given it back.
        if (p)
            VnFree(kModule, __LINE__, p, bytes);
    }
    // A copy would free the same block a second time.
    Array(const Array &) = delete;
    Array &operator=(const Array &) = delete;
};

// The low 16 bits of the popped integer.
uint16_t PopCount(VnlContext *c) { return static_cast<uint16_t>(VnlPopInt(c) & 0xFFFF); }

// A count below its minimum stops the word before anything is read.
void NeedCount(VnlContext *c, uint64_t count, uint64_t minimum, const Head &h)
{
    // The count has already been cut to 16 bits: 65537 arrives as 1 and is refused, while 65539
    // arrives as 3 and passes where 3 is the minimum.
    if (count < minimum)
        VnlError(c, 2138, h.t.name);
}

// The stack must hold the cells the counts promise.
void NeedCells(VnlContext *c, uint64_t cells)
{
    // Compared in 64 bits, since the cells promised by a large mesh go far beyond the range of the
    // depth.
    if (static_cast<uint64_t>(c->dataDepth) < cells)
        VnlError(c, 2130);
}

// The last point lies on top, so filling from the end puts the first one pushed into points[0].
// Testing before the decrement keeps the unsigned index from wrapping when the count is 0.
void PopVectors(VnlContext *c, V3 *points, uint64_t count)
{
    for (uint64_t i = count; i-- > 0;)
        points[i] = VnlPopVector(c);
}

// The same order as PopVectors, so extras[i] belongs to points[i].
void PopExtras(VnlContext *c, PointExtra *extras, uint64_t count)
{
    for (uint64_t i = count; i-- > 0;)
        VnlPopPointExtra(c, &extras[i]);
}

// Pops the angles of a sector or chord cut when the flags ask for them.
void PopAngles(VnlContext *c, const Head &h, double *angle0, double *angle1)
{
    // The flags come from the header, which must therefore be popped first. Without OF_SECTOR
    // nothing is taken and both angles keep the zero the caller gave them.
    if (h.t.flags & OF_SECTOR) {
        *angle1 = VnlPopFloat(c);
        *angle0 = VnlPopFloat(c);
    }
}

// The fixed records whose points follow one another are popped from the
// last point to the first.
template <typename Dsc>
void CreateFixed(VnlContext *c, uint16_t type, int points)
{
    Head h;
    VnlPopCreateHeader(c, &h.t);
    Dsc dsc{};
    // DscPoints yields only a pointer, so the number of points must match the vectors that lie
    // together in Dsc.
    PopVectors(c, DscPoints(&dsc), static_cast<uint64_t>(points));
    VnlCreateObject(c, type, &h.t, &dsc);
}

void CreatePolygonType(VnlContext *c, ObjectType type)
{
    Head h;
    VnlPopCreateHeader(c, &h.t);
    uint16_t count = PopCount(c);
    NeedCount(c, count, 3, h);
    PolygonDsc dsc{};
    dsc.vec = VnlPopVector(c);
    // Checked after the single vector is gone, so that only the points are counted; 4 points need
    // at least 12 cells.
    NeedCells(c, count * kVectorCells);
    Array<V3> points(c, count);
    // points[0] is nearest the top.
    for (uint64_t i = 0; i < count; ++i)
        points.p[i] = VnlPopVector(c);
    // The points stay in popping order, the reverse of PopVectors: pushing A B C stores C B A.
    dsc.count = count;
    dsc.points = points.p;
    VnlCreateObject(c, TypeId(type), &h.t, &dsc);
}

// Serves four types that share one record and differ only in the type id. The pops undo the
// pushing order, so a text gives the origin first and the angles, if there are any, last before
// the header.
void CreateCylinderType(VnlContext *c, ObjectType type)
{
    Head h;
    VnlPopCreateHeader(c, &h.t);
    CylinderDsc d{};
    PopAngles(c, h, &d.angle0, &d.angle1);
    d.end1U = VnlPopVector(c);
    d.end1V = VnlPopVector(c);
    d.end1 = VnlPopVector(c);
    d.end0U = VnlPopVector(c);
    d.end0V = VnlPopVector(c);
    d.end0 = VnlPopVector(c);
    d.axis = VnlPopVector(c);
    d.axis2 = VnlPopVector(c);
    d.axis1 = VnlPopVector(c);
    d.origin = VnlPopVector(c);
    VnlCreateObject(c, TypeId(type), &h.t, &d);
}

// These types have no description, so the header is all they take from the stack.
void CreateNoGeometry(VnlContext *c, ObjectType type)
{
    Head h;
    VnlPopCreateHeader(c, &h.t, true);
    VnlCreateObject(c, TypeId(type), &h.t, nullptr);
}

void CreatePoint(VnlContext *c, ObjectType type)
{
    Head h;
    VnlPopCreateHeader(c, &h.t);
    PointDsc d{};
    d.pos = VnlPopVector(c);
    VnlCreateObject(c, TypeId(type), &h.t, &d);
}

}  // namespace

// Turns the name in the template's method tag into the id the node is made with, so it must run
// before the node is created. Without the tag the tool stays as the header left it; with a tag
// whose name is not found it becomes 0, and no error is raised.
void VnlBindMethod(ObjTemplate *t)
{
    TagItem *item = TagFind(t->tags, kTagSmth);
    if (!item)
        return;
    MethodEntry *m = nullptr;
    if (g_vorn && g_vorn->gp && item->value)
        m = GpFindMethodByName(reinterpret_cast<const char *>(item->value));
    t->tool = m ? static_cast<uint16_t>(m->id) : 0;
}

void VnlCreateObject(VnlContext *c, uint16_t type, ObjTemplate *t, const void *dsc)
{
    VnlBindMethod(t);
    ObjectNode *node = g_vorn ? CreatePrimitiveNode(type, t, dsc) : nullptr;
    if (!node) {
        VnlError(c, 2138, t->name);
        return;
    }
    // A node exists only if g_vorn was set, so the pointer needs no second test here.
    SceneInsertNode(g_vorn->currentObject, nullptr, node);
    // The stack gets the node's address as a plain integer; the node itself now belongs to the
    // scene tree.
    VnlPushInt(c, reinterpret_cast<intptr_t>(node));
}

// Like VnlCreateObject but without a description: a kind above 3 gives no node and ends in the
// same error as a failed creation.
void VnlCreateLevel(VnlContext *c, uint16_t kind, ObjTemplate *t)
{
    VnlBindMethod(t);
    // Only the four level kinds are nodes without geometry.
    ObjectNode *node = (g_vorn && kind <= 3) ? ObjNew(kind, t) : nullptr;
    if (!node) {
        VnlError(c, 2138, t->name);
        return;
    }
    SceneInsertNode(g_vorn->currentObject, nullptr, node);
    VnlPushInt(c, reinterpret_cast<intptr_t>(node));
}

void VnlCLevelWord(VnlContext *c)
{
    Head h;
    VnlPopCreateHeader(c, &h.t, true);
    int64_t kind = VnlPopInt(c);
    // A kind outside 16 bits becomes 0xFFFF, which VnlCreateLevel refuses. Simply cutting it would
    // turn 65536 into 0, a valid level.
    VnlCreateLevel(c, kind < 0 || kind > 0xFFFF ? 0xFFFF : static_cast<uint16_t>(kind), &h.t);
}

// These three types share the four vectors of RectangleDsc; only the type id tells them apart.
void VnlCRectangleWord(VnlContext *c) { CreateFixed<RectangleDsc>(c, TypeId(ObjectType::Rectangle), 4); }
void VnlCCubeWord(VnlContext *c) { CreateFixed<RectangleDsc>(c, TypeId(ObjectType::Cube), 4); }
void VnlCPyramidWord(VnlContext *c) { CreateFixed<RectangleDsc>(c, TypeId(ObjectType::Pyramid), 4); }

void VnlCCutPyramidWord(VnlContext *c)
{
    // The two halves lie on the stack in swapped order, so the straight run of CreateFixed would
    // misplace them.
    Head h;
    VnlPopCreateHeader(c, &h.t);
    CutPyramidDsc d{};
    // Pushed as pt3 pt4 pt5 pt0 pt1 pt2.
    static const int kOrder[6] = {2, 1, 0, 5, 4, 3};
    for (int i : kOrder)
        d.pt[i] = VnlPopVector(c);
    VnlCreateObject(c, TypeId(ObjectType::CutPyramid), &h.t, &d);
}

void VnlCPolygonWord(VnlContext *c) { CreatePolygonType(c, ObjectType::Polygon); }
void VnlCPolyhedronWord(VnlContext *c) { CreatePolygonType(c, ObjectType::Polyhedron); }
void VnlCPolymidWord(VnlContext *c) { CreatePolygonType(c, ObjectType::Polymid); }

void VnlCCutPolymidWord(VnlContext *c)
{
    Head h;
    VnlPopCreateHeader(c, &h.t);
    uint16_t count = PopCount(c);
    NeedCount(c, count, 3, h);
    // There are two points for each one counted: a count of 3 reads 6 vectors, at least 18 cells,
    // while the description keeps the 3.
    uint64_t total = 2 * static_cast<uint64_t>(count);
    NeedCells(c, total * kVectorCells);
    Array<V3> points(c, total);
    for (uint64_t i = 0; i < total; ++i)
        points.p[i] = VnlPopVector(c);
    CutPolymidDsc d{};
    d.count = count;
    d.points = points.p;
    VnlCreateObject(c, TypeId(ObjectType::CutPolymid), &h.t, &d);
}

void VnlCEllipseWord(VnlContext *c)
{
    Head h;
    VnlPopCreateHeader(c, &h.t);
    EllipseDsc d{};
    PopAngles(c, h, &d.angle0, &d.angle1);
    d.axis3 = VnlPopVector(c);
    d.axis2 = VnlPopVector(c);
    d.axis1 = VnlPopVector(c);
    d.centre = VnlPopVector(c);
    VnlCreateObject(c, TypeId(ObjectType::Ellipse), &h.t, &d);
}

void VnlCCylinderWord(VnlContext *c) { CreateCylinderType(c, ObjectType::Cylinder); }
void VnlCCutConeWord(VnlContext *c) { CreateCylinderType(c, ObjectType::CutCone); }
void VnlCHyperbolWord(VnlContext *c) { CreateCylinderType(c, ObjectType::Hyperboloid); }
void VnlCEllipsegWord(VnlContext *c) { CreateCylinderType(c, ObjectType::EllipsoidSegment); }

// The apex is pushed first and the base vectors last, with the optional angles between them and
// the header.
void VnlCConeWord(VnlContext *c)
{
    Head h;
    VnlPopCreateHeader(c, &h.t);
    ConeDsc d{};
    PopAngles(c, h, &d.angle0, &d.angle1);
    d.baseU = VnlPopVector(c);
    d.baseV = VnlPopVector(c);
    d.base = VnlPopVector(c);
    d.axis = VnlPopVector(c);
    d.axis2 = VnlPopVector(c);
    d.axis1 = VnlPopVector(c);
    d.apex = VnlPopVector(c);
    VnlCreateObject(c, TypeId(ObjectType::Cone), &h.t, &d);
}

void VnlCEllipsoidWord(VnlContext *c)
{
    Head h;
    VnlPopCreateHeader(c, &h.t);
    EllipsoidDsc d{};
    PopVectors(c, DscPoints(&d), 4);
    VnlCreateObject(c, TypeId(ObjectType::Ellipsoid), &h.t, &d);
}

void VnlCToroidWord(VnlContext *c)
{
    Head h;
    VnlPopCreateHeader(c, &h.t);
    ToroidDsc d{};
    PopVectors(c, DscPoints(&d), 7);
    VnlCreateObject(c, TypeId(ObjectType::Toroid), &h.t, &d);
}

// From the bottom up the stack holds the extras, the points, nu, nv, degree, flags and the header.
// All extras lie below all points, so the points must be popped first.
void VnlCMeshWord(VnlContext *c)
{
    Head h;
    VnlPopCreateHeader(c, &h.t);
    MeshDsc d{};
    d.flags = PopCount(c);
    d.degree = PopCount(c);
    d.nv = PopCount(c);
    d.nu = PopCount(c);
    NeedCount(c, d.nu, 2, h);
    NeedCount(c, d.nv, 2, h);
    // Widened before multiplying: two 16-bit counts would be multiplied as int, which 65535 *
    // 65535 overflows.
    uint64_t total = static_cast<uint64_t>(d.nu) * d.nv;
    bool extras = d.flags & DSC_EXTRA;
    // A 3 by 4 mesh needs at least 12 * 3 = 36 cells, or 12 * (3 + 14) = 204 with extras.
    NeedCells(c, total * (kVectorCells + (extras ? kExtraCells : 0)));
    Array<V3> points(c, total);
    PopVectors(c, points.p, total);
    Array<PointExtra> extra(c, extras ? total : 0);
    if (extras)
        PopExtras(c, extra.p, total);
    d.points = points.p;
    d.extra = extra.p;
    VnlCreateObject(c, TypeId(ObjectType::Mesh), &h.t, &d);
}

void VnlCGroupWord(VnlContext *c)
{
    Head h;
    VnlPopCreateHeader(c, &h.t);
    uint16_t count = PopCount(c);
    // No minimum is asked for: an empty group is allowed and passes a null index array.
    NeedCells(c, count * kIntCells);
    Array<int32_t> index(c, count);
    for (uint64_t i = 0; i < count; ++i) {
        int64_t k = VnlPopInt(c);
        // A point index is never negative and fits the stored 32 bits.
        if (k < 0 || k > INT32_MAX)
            VnlError(c, 2138, h.t.name);
        // Indices are stored in popping order, so pushing 4 7 9 gives 9 7 4.
        index.p[i] = static_cast<int32_t>(k);
    }
    GroupDsc d{};
    d.count = count;
    d.index = index.p;
    VnlCreateObject(c, TypeId(ObjectType::Group), &h.t, &d);
}

void VnlCLinkWord(VnlContext *c) { CreateNoGeometry(c, ObjectType::Link); }
void VnlCAttribWord(VnlContext *c) { CreateNoGeometry(c, ObjectType::Attribute); }

void VnlCTrisetWord(VnlContext *c)
{
    Head h;
    VnlPopCreateHeader(c, &h.t);
    // Asked once, so that the flags, the cell count and the triangle loop all follow the same
    // layout. In the older form the flags stay 0, and so no extras are read.
    bool newer = VnlNewTrisetForm();
    TrisetDsc d{};
    if (newer)
        d.flags = static_cast<uint32_t>(VnlPopInt(c));
    d.normalMode = PopCount(c);
    d.ntri = PopCount(c);
    NeedCount(c, d.ntri, 1, h);
    // A triangle takes 3 cells for its corners and, in the newer form, 5 more for its word and
    // colour: 100 triangles need 300 or 800.
    NeedCells(c, d.ntri * (3 + (newer ? 5 : 0)) * kIntCells);
    Array<Triangle> tris(c, d.ntri);
    for (uint64_t i = d.ntri; i-- > 0;) {
        Triangle &t = tris.p[i];
        if (newer) {
            // The low 16 bits are kept as a signed value, so 65535 is stored as -1.
            t.word = static_cast<int16_t>(VnlPopInt(c) & 0xFFFF);
            uint8_t rgba[4];
            VnlPopColor(c, rgba);
            t.r = rgba[0];
            t.g = rgba[1];
            t.b = rgba[2];
            t.a = rgba[3];
        }
        for (int k = 2; k >= 0; --k)
            t.v[k] = PopCount(c);
    }
    // The point count lies below the triangles, so the corners can be checked against it only now,
    // and the points need a stack check of their own.
    d.npoints = PopCount(c);
    NeedCount(c, d.npoints, 3, h);
    // Every corner names one of the points.
    for (uint64_t i = 0; i < d.ntri; ++i)
        for (uint16_t v : tris.p[i].v)
            if (v >= d.npoints)
                VnlError(c, 2138, h.t.name);
    bool extras = d.flags & DSC_EXTRA;
    NeedCells(c, d.npoints * (kVectorCells + (extras ? kExtraCells : 0)));
    Array<V3> points(c, d.npoints);
    PopVectors(c, points.p, d.npoints);
    Array<PointExtra> extra(c, extras ? d.npoints : 0);
    if (extras)
        PopExtras(c, extra.p, d.npoints);
    d.points = points.p;
    d.tris = tris.p;
    d.extra = extra.p;
    VnlCreateObject(c, TypeId(ObjectType::Triset), &h.t, &d);
}

void VnlCOffsetWord(VnlContext *c) { CreatePoint(c, ObjectType::Offset); }
void VnlCAimpointWord(VnlContext *c) { CreatePoint(c, ObjectType::Aimpoint); }

// From the bottom up the stack holds the extras, the parameters, the points, the count, degree,
// flags and the header. The two optional parts must be popped in just this order.
void VnlCLineWord(VnlContext *c)
{
    Head h;
    VnlPopCreateHeader(c, &h.t);
    LineDsc d{};
    d.flags = PopCount(c);
    d.degree = PopCount(c);
    d.count = PopCount(c);
    NeedCount(c, d.count, 2, h);
    bool params = d.flags & LINE_PARAMS;
    bool extras = d.flags & DSC_EXTRA;
    // Ten points with parameters and extras need at least 10 * (3 + 1 + 14) = 180 cells.
    NeedCells(c, d.count * (kVectorCells + (params ? kFloatCells : 0) + (extras ? kExtraCells : 0)));
    Array<V3> points(c, d.count);
    PopVectors(c, points.p, d.count);
    Array<double> param(c, params ? d.count : 0);
    // Starts from 0 when there are no parameters, so the null array is not touched.
    for (uint64_t i = params ? d.count : 0; i-- > 0;)
        param.p[i] = VnlPopFloat(c);
    Array<PointExtra> extra(c, extras ? d.count : 0);
    if (extras)
        PopExtras(c, extra.p, d.count);
    d.points = points.p;
    d.params = param.p;
    d.extra = extra.p;
    VnlCreateObject(c, TypeId(ObjectType::Line), &h.t, &d);
}

void VnlCCoordsysWord(VnlContext *c) { CreateFixed<CoordsysDsc>(c, TypeId(ObjectType::Coordsys), 4); }

void VnlCViewpointWord(VnlContext *c)
{
    Head h;
    VnlPopCreateHeader(c, &h.t);
    ViewpointDsc d{};
    // The order is not a plain countdown: a text pushes view2, view0 and then view1, and sorting
    // these lines would mix up the values.
    d.view1 = VnlPopFloat(c);
    d.view0 = VnlPopFloat(c);
    d.view2 = VnlPopFloat(c);
    d.up = VnlPopVector(c);
    d.target = VnlPopVector(c);
    d.eye = VnlPopVector(c);
    VnlCreateObject(c, TypeId(ObjectType::Viewpoint), &h.t, &d);
}

// The Skeleton class reads its own items from the stack, links the object
// and answers it. A stack error inside the class has been shown there and
// stops the text here.
void VnlCSkeletonWord(VnlContext *c)
{
    void *node = ObjCreateTags(CLASS_SKELETON, kSkeletonInterpreterTag, c);
    if (!node) {
        // A flag already set means the class has shown its own error, so the general one is raised
        // only when it is clear.
        if (!c->errorFlag)
            VnlError(c, 2058);
        VnlAbort(c);
        return;
    }
    // There is no SceneInsertNode here, because the class has already linked the object.
    VnlPushInt(c, reinterpret_cast<intptr_t>(node));
}

// Both settings are globals that outlast the word: they hold for the creation words that follow
// until they are set again.
void VnlVnVersionWord(VnlContext *c) { g_vnlCreateVersion = static_cast<int>(VnlPopInt(c)); }
void VnlVnRevisionWord(VnlContext *c) { g_vnlCreateRevision = static_cast<int>(VnlPopInt(c)); }
