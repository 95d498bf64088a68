// Primitive descriptions: the per-type deep copy behind create and
// duplicate, the release of a description with its arrays, and the copy of
// geometry between two objects of one type. Every block comes from
// CheckedAlloc and goes back with the size it was made with.
#include "model/description.h"

#include "core/checked_alloc.h"
#include "model/object_node.h"
#include "model/object_tree.h"

#include "platform/vorn/vorn.h"

#include <algorithm>
#include <cstring>

namespace {

// Creates, releases, duplicates and refreshes the block that hangs on node->prim->dsc. Creating,
// freeing and duplicating first ask DescriptionSize: a non-zero size is handled here through
// CopyWithLayout or FreeArrays, while 0 hands the work to the node's class as a message.
// CopyDescription chooses by type instead and writes into blocks that already exist. The count
// fields inside a record are the only note of how large its arrays are, so they must still hold
// the allocated counts when the record is freed.
constexpr const char *kModule = "res\\dsccreat";

// The blocks one copy has made so far, given back together on a failure.
class MadeBlocks {
public:
    // A failed allocation is not recorded, so Release gives back just the blocks that were really
    // obtained.
    void *Take(size_t size)
    {
        void *block = CheckedAlloc(kModule, __LINE__, size, 0);
        if (block) {
            blocks_[count_] = block;
            sizes_[count_] = size;
            ++count_;
        }
        return block;
    }
    void Release()
    {
        // Runs from the newest block back to the record itself and leaves the count at 0, so a
        // second call does nothing.
        while (count_ > 0) {
            --count_;
            VnFree(kModule, __LINE__, blocks_[count_], sizes_[count_]);
        }
    }

private:
    // Five slots hold the record and up to four arrays; trisets and lines need the most today, one
    // record and three arrays. Take does not check the index, so a layout with more arrays needs
    // more slots. There is no destructor on purpose of ownership: after a successful copy the
    // blocks belong to the record.
    void *blocks_[5] = {};
    size_t sizes_[5] = {};
    int count_ = 0;
};

// A copy of `count` elements of `src` into a block of its own; no block for
// a count of 0. A missing source for a non-zero count fails.
template <class T>
bool CloneArray(T *&out, const T *src, size_t count, MadeBlocks &made)
{
    // Callers may pass the same field as out and src. That works because src is a by-value copy of
    // the pointer, taken before this line clears the field.
    out = nullptr;
    if (count == 0)
        return true;
    if (!src)
        return false;
    out = static_cast<T *>(made.Take(count * sizeof(T)));
    if (!out)
        return false;
    std::memcpy(out, src, count * sizeof(T));
    return true;
}

// An optional array: copied when its flag is set and the source has one.
template <class T>
bool CloneOptional(T *&out, const T *src, size_t count, bool flagged, MadeBlocks &made)
{
    // Clearing comes first because the record was copied byte for byte: without it, an unflagged
    // array would stay shared with the source and be freed twice. A set flag with no source array
    // succeeds and leaves null, so the flag alone does not prove that the array exists.
    out = nullptr;
    if (!flagged || !src)
        return true;
    return CloneArray(out, src, count, made);
}

// The size handed to VnFree is recomputed from the count, so it matches the allocation only while
// that count is unchanged.
template <class T>
void FreeArray(T *&array, size_t count)
{
    if (array)
        VnFree(kModule, __LINE__, array, count * sizeof(T));
    array = nullptr;
}

// The cast keeps the product out of signed int: 50000 x 50000 is 2500000000, above the int limit
// of 2147483647 but within 32 unsigned bits.
size_t MeshPoints(const MeshDsc *m) { return static_cast<uint32_t>(m->nu) * m->nv; }

// Fills the arrays of a fresh copy `d` whose record already holds the
// source's fields (and so the source's array pointers).
bool CloneArrays(ObjectType type, void *d, MadeBlocks &made)
{
    switch (type) {
    case ObjectType::Polygon:
    case ObjectType::Polyhedron:
    case ObjectType::Polymid: {
        auto *p = static_cast<PolygonDsc *>(d);
        return CloneArray(p->points, p->points, p->count, made);
    }
    case ObjectType::CutPolymid: {
        auto *p = static_cast<CutPolymidDsc *>(d);
        return CloneArray(p->points, p->points, 2u * p->count, made);
    }
    case ObjectType::Mesh: {
        auto *m = static_cast<MeshDsc *>(d);
        const V3 *points = m->points;
        const PointExtra *extra = m->extra;
        // The && stops at the first failure, which can leave extra still pointing at the source's
        // array.
        return CloneArray(m->points, points, MeshPoints(m), made) &&
               CloneOptional(m->extra, extra, MeshPoints(m), m->flags & DSC_EXTRA, made);
    }
    case ObjectType::Group: {
        auto *g = static_cast<GroupDsc *>(d);
        // Only the index list is cloned; target keeps the pointer copied with the record, so both
        // groups refer to the same object.
        return CloneArray(g->index, g->index, g->count, made);
    }
    case ObjectType::Triset: {
        auto *t = static_cast<TrisetDsc *>(d);
        const V3 *points = t->points;
        const Triangle *tris = t->tris;
        const PointExtra *extra = t->extra;
        return CloneArray(t->points, points, t->npoints, made) && CloneArray(t->tris, tris, t->ntri, made) &&
               CloneOptional(t->extra, extra, t->npoints, t->flags & DSC_EXTRA, made);
    }
    case ObjectType::Line: {
        auto *l = static_cast<LineDsc *>(d);
        const V3 *points = l->points;
        const double *params = l->params;
        const PointExtra *extra = l->extra;
        return CloneArray(l->points, points, l->count, made) &&
               CloneOptional(l->params, params, l->count, l->flags & LINE_PARAMS, made) &&
               CloneOptional(l->extra, extra, l->count, l->flags & DSC_EXTRA, made);
    }
    // The other layouts hold no pointers, so the byte copy of the record is already complete.
    default:
        return true;
    }
}

// Goes by the array pointers and not by the flags, so an optional array is released even if its
// flag has been cleared since.
void FreeArrays(ObjectType type, void *d)
{
    switch (type) {
    case ObjectType::Polygon:
    case ObjectType::Polyhedron:
    case ObjectType::Polymid: {
        auto *p = static_cast<PolygonDsc *>(d);
        FreeArray(p->points, p->count);
        break;
    }
    case ObjectType::CutPolymid: {
        auto *p = static_cast<CutPolymidDsc *>(d);
        FreeArray(p->points, 2u * p->count);
        break;
    }
    case ObjectType::Mesh: {
        auto *m = static_cast<MeshDsc *>(d);
        FreeArray(m->points, MeshPoints(m));
        FreeArray(m->extra, MeshPoints(m));
        break;
    }
    case ObjectType::Group: {
        auto *g = static_cast<GroupDsc *>(d);
        FreeArray(g->index, g->count);
        break;
    }
    case ObjectType::Triset: {
        auto *t = static_cast<TrisetDsc *>(d);
        FreeArray(t->points, t->npoints);
        FreeArray(t->tris, t->ntri);
        FreeArray(t->extra, t->npoints);
        break;
    }
    case ObjectType::Line: {
        auto *l = static_cast<LineDsc *>(d);
        FreeArray(l->points, l->count);
        FreeArray(l->params, l->count);
        FreeArray(l->extra, l->count);
        break;
    }
    default:
        break;
    }
}

// The deep copy shared by create (from a template) and duplicate.
void *CopyWithLayout(uint16_t type, const void *src)
{
    size_t size = DescriptionSize(type);
    MadeBlocks made;
    void *d = made.Take(size);
    if (!d)
        return nullptr;
    std::memcpy(d, src, size);
    // On failure the record may still hold pointers owned by the source, so the cleanup must use
    // the list in made; FreeArrays would release the source's arrays.
    if (!CloneArrays(static_cast<ObjectType>(type), d, made)) {
        made.Release();
        return nullptr;
    }
    return d;
}

// Class answers to 102 and 104 are a block, or 0/1 for "none".
bool IsBlock(intptr_t answer)
{
    // Answers from 0 to 4095 mean no block, so a plain 1 is not taken for a pointer. An address
    // with its top bit set turns negative as intptr_t and still counts as a block.
    return answer < 0 || static_cast<uintptr_t>(answer) >= 4096;
}

// Callers copy between an object and a copy of itself, whose counts agree;
// with differing counts no more than the smaller one is copied.
void CopyPoints(V3 *dst, const V3 *src, size_t dstCount, size_t srcCount)
{
    if (dst && src)
        std::memcpy(dst, src, std::min(dstCount, srcCount) * sizeof(V3));
}

}  // namespace

// A new type with a layout needs its size here and, if it owns arrays, matching cases in
// CloneArrays and FreeArrays; CopyDescription has its own list.
size_t DescriptionSize(uint16_t type)
{
    switch (static_cast<ObjectType>(type)) {
    case ObjectType::Rectangle:
    case ObjectType::Cube:
    case ObjectType::Pyramid: return sizeof(RectangleDsc);
    case ObjectType::CutPyramid: return sizeof(CutPyramidDsc);
    case ObjectType::Polygon:
    case ObjectType::Polyhedron:
    case ObjectType::Polymid: return sizeof(PolygonDsc);
    case ObjectType::CutPolymid: return sizeof(CutPolymidDsc);
    case ObjectType::Ellipse: return sizeof(EllipseDsc);
    case ObjectType::Cylinder:
    case ObjectType::CutCone:
    case ObjectType::Hyperboloid:
    case ObjectType::EllipsoidSegment: return sizeof(CylinderDsc);
    case ObjectType::Cone: return sizeof(ConeDsc);
    case ObjectType::Ellipsoid: return sizeof(EllipsoidDsc);
    case ObjectType::Toroid: return sizeof(ToroidDsc);
    case ObjectType::Mesh: return sizeof(MeshDsc);
    case ObjectType::Group: return sizeof(GroupDsc);
    case ObjectType::Triset: return sizeof(TrisetDsc);
    case ObjectType::Offset:
    case ObjectType::Aimpoint: return sizeof(PointDsc);
    case ObjectType::Line: return sizeof(LineDsc);
    case ObjectType::Coordsys: return sizeof(CoordsysDsc);
    case ObjectType::Viewpoint: return sizeof(ViewpointDsc);
    default: return 0;
    }
}

int CreateDescription(ObjectNode *node, const void *templ)
{
    // Tested before the node, so a null template succeeds even without a node and leaves an
    // existing dsc untouched.
    if (!templ)
        return 1;
    if (!node || !node->prim)
        return 0;
    if (DescriptionSize(node->type) == 0) {
        intptr_t answer = VnSendMsg(node, 102, reinterpret_cast<intptr_t>(templ));
        if (!IsBlock(answer))
            return 0;
        node->prim->dsc = reinterpret_cast<void *>(answer);
        return 1;
    }
    void *dsc = CopyWithLayout(node->type, templ);
    if (!dsc)
        return 0;
    // The old pointer is overwritten, not freed, so a node that already has a description needs
    // FreeDescription first. On failure dsc keeps its former value.
    node->prim->dsc = dsc;
    return 1;
}

void FreeDescription(ObjectNode *node)
{
    if (!node || !node->prim || !node->prim->dsc)
        return;
    void *dsc = node->prim->dsc;
    // Detached before anything is released, so a class handling message 103 finds the block only
    // in its argument, and a repeated call returns early.
    node->prim->dsc = nullptr;
    // Attributes have size 0 and would otherwise be sent message 103; for them the pointer is just
    // dropped.
    if (node->type == TypeId(ObjectType::Attribute))
        return;
    size_t size = DescriptionSize(node->type);
    if (size == 0) {
        VnSendMsg(node, 103, reinterpret_cast<intptr_t>(dsc));
        return;
    }
    // The arrays go first because their pointers and counts are stored in the block freed next.
    FreeArrays(TypeOf(node), dsc);
    VnFree(kModule, __LINE__, dsc, size);
}

// The result is not attached to any node and belongs to the caller. Null stands both for a node
// without a description and for a failed copy.
void *DuplicateDescription(ObjectNode *node)
{
    if (!node || !node->prim || !node->prim->dsc)
        return nullptr;
    void *dsc = node->prim->dsc;
    if (DescriptionSize(node->type) == 0) {
        intptr_t answer = VnSendMsg(node, 104, reinterpret_cast<intptr_t>(dsc));
        return IsBlock(answer) ? reinterpret_cast<void *>(answer) : nullptr;
    }
    return CopyWithLayout(node->type, dsc);
}

void CopyDescription(ObjectNode *dst, ObjectNode *src)
{
    if (!dst || !src || dst->type != src->type || !dst->prim || !src->prim)
        return;
    void *d = dst->prim->dsc;
    const void *s = src->prim->dsc;
    if (!d || !s)
        return;
    // Counts, flags and array pointers of dst stay as they are in the cases with arrays, which
    // keeps its later release sizes right.
    switch (TypeOf(dst)) {
    case ObjectType::Rectangle:
    case ObjectType::Cube:
    case ObjectType::Pyramid:
    case ObjectType::CutPyramid:
    case ObjectType::Ellipse:
    case ObjectType::Cylinder:
    case ObjectType::Cone:
    case ObjectType::CutCone:
    case ObjectType::Ellipsoid:
    case ObjectType::Hyperboloid:
    case ObjectType::EllipsoidSegment:
    case ObjectType::Toroid:
    case ObjectType::Offset:
    case ObjectType::Aimpoint:
    case ObjectType::Coordsys:
    case ObjectType::Viewpoint:
        std::memcpy(d, s, DescriptionSize(dst->type));
        break;
    case ObjectType::Polygon:
    case ObjectType::Polyhedron:
    case ObjectType::Polymid: {
        auto *dp = static_cast<PolygonDsc *>(d);
        auto *sp = static_cast<const PolygonDsc *>(s);
        CopyPoints(dp->points, sp->points, dp->count, sp->count);
        // Only a polymid takes over vec, its apex; polygons and polyhedra keep their own
        // direction.
        if (dst->type == TypeId(ObjectType::Polymid))
            dp->vec = sp->vec;
        break;
    }
    case ObjectType::CutPolymid: {
        auto *dp = static_cast<CutPolymidDsc *>(d);
        auto *sp = static_cast<const CutPolymidDsc *>(s);
        CopyPoints(dp->points, sp->points, 2u * dp->count, 2u * sp->count);
        break;
    }
    case ObjectType::Mesh: {
        auto *dm = static_cast<MeshDsc *>(d);
        auto *sm = static_cast<const MeshDsc *>(s);
        // Points are copied in storage order by total number, so a 3 x 4 and a 4 x 3 mesh exchange
        // all 12 points without regard to rows.
        CopyPoints(dm->points, sm->points, MeshPoints(dm), MeshPoints(sm));
        break;
    }
    case ObjectType::Group:
        // Nothing is read from the source group here; dst keeps its own index list.
        GroupBindTarget(dst);
        break;
    case ObjectType::Triset: {
        auto *dt = static_cast<TrisetDsc *>(d);
        auto *st = static_cast<const TrisetDsc *>(s);
        CopyPoints(dt->points, st->points, dt->npoints, st->npoints);
        break;
    }
    case ObjectType::Skeleton:
        // Skeletons have no size here, so the class of dst receives the source's description as
        // the argument.
        VnSendMsg(dst, 143, reinterpret_cast<intptr_t>(s));
        break;
    case ObjectType::Line: {
        auto *dl = static_cast<LineDsc *>(d);
        auto *sl = static_cast<const LineDsc *>(s);
        CopyPoints(dl->points, sl->points, dl->count, sl->count);
        break;
    }
    default:
        break;
    }
}
