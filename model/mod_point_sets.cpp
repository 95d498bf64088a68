// The point-set operations that rework the point arrays of meshes, lines,
// trisets and point groups in place: refinement, reversal, closed flags,
// resampling, even spacing, degree, transposition, duplicated end points,
// and the replacement of a tag. Arrays are replaced whole: the new one is
// made and filled before the old one goes, so a failure leaves the object
// as it was. Objects of other types are passed over.
#include "model/mod_record.h"

#include "core/checked_alloc.h"
#include "core/tag_list.h"
#include "core/vector_ops.h"
#include "model/description.h"
#include "model/geom/bspline.h"
#include "model/geom/refine.h"
#include "model/mod_point_sets.h"
#include "model/object_node.h"
#include "model/object_tree.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr const char *kModule = "res\\modify";
// Distance, in model units, up to which two points count as coinciding when the duplicated ends
// are looked for.
constexpr double kSamePoint = 0.0001;

// A point count read from the request: cut toward zero; -1 when it does
// not fit 16 bits.
int CountOf(double value)
{
    // Truncation comes before the range test, so 65535.9 gives 65535 and -0.5 gives 0. A NaN fails
    // both comparisons and gives -1.
    const double t = std::trunc(value);
    return t >= 0.0 && t <= 65535.0 ? static_cast<int>(t) : -1;
}

// Degree 3 needs four control points for one span; every other degree value is held to two.
int MinimumCount(uint16_t degree) { return degree == 3 ? 4 : 2; }

// Refits the grid to n points along u and k along v. An unreadable count arrives as -1 and fails
// the minimum test, so the callers need no check of their own.
int ResampleMesh(MeshDsc *m, int n, int k)
{
    const int least = MinimumCount(m->degree);
    if (n < least || k < least)
        return 0;
    const size_t count = static_cast<size_t>(n) * k;
    PointBlock fresh(count);
    if (!fresh.p || !BSplineRefitGrid(fresh.p, m->points, n, k, m->nu, m->nv, m->flags & 3))
        return 0;
    // The extras belong to single points of the old grid and have no counterpart in the new one,
    // so they are dropped. Both calls need the old size, which is why nu and nv change last.
    FreeExtras(m->extra, m->flags, MeshPointCount(m));
    ReplacePoints(&m->points, MeshPointCount(m), fresh);
    m->nu = static_cast<uint16_t>(n);
    m->nv = static_cast<uint16_t>(k);
    return 1;
}

// Refits a line to n points. Explicit parameters are not resampled from the old ones but laid out
// evenly again from 0 to 1.
int ResampleLine(LineDsc *l, int n)
{
    if (n < MinimumCount(l->degree))
        return 0;
    PointBlock fresh(n);
    if (!fresh.p || !BSplineRefit(fresh.p, l->points, n, l->count, l->flags & LINE_CLOSED))
        return 0;
    if (l->flags & LINE_PARAMS) {
        // This is the last step that can fail, and it runs before anything in the line is touched.
        // The fresh points are released by their block if it does.
        auto *params = static_cast<double *>(CheckedAlloc(kModule, __LINE__, n * sizeof(double), 0));
        if (!params)
            return 0;
        // For n = 5 the parameters become 0, 0.25, 0.5, 0.75 and 1.
        for (int i = 0; i < n; ++i)
            params[i] = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
        VnFree(kModule, __LINE__, l->params, l->count * sizeof(double));
        l->params = params;
    }
    FreeExtras(l->extra, l->flags, l->count);
    ReplacePoints(&l->points, l->count, fresh);
    l->count = static_cast<uint16_t>(n);
    return 1;
}

// The span of line points a group selects is refitted to n points.
int ResampleGroup(ObjectNode *o, int n)
{
    if (!GroupBindTarget(o))
        return 0;
    auto *g = DscAs<GroupDsc>(o);
    if (!g || !g->index || g->count == 0 || !g->target || TypeOf(g->target) != ObjectType::Line)
        return 1;
    auto *l = DscAs<LineDsc>(g->target);
    if (!l || !l->points)
        return 1;
    // The span runs from the lowest to the highest index, whatever order the group lists them in.
    // Line points between the two that the group does not select are refitted as well.
    int lo = g->index[0], hi = g->index[0];
    for (int i = 1; i < g->count; ++i) {
        lo = std::min(lo, static_cast<int>(g->index[i]));
        hi = std::max(hi, static_cast<int>(g->index[i]));
    }
    const int range = hi - lo + 1;
    // A span that leaves the line, has fewer than four points or already has n points is no error:
    // the line stays as it is and the call reports success.
    if (lo < 0 || hi >= l->count || range < 4 || n == range)
        return 1;
    // The points outside the span are kept. A line of 10 points with span 2 to 5 and n = 6 gets 10
    // + 6 - 4 = 12 points.
    const int total = l->count + n - range;
    if (n < 1 || total > 65535)
        return 0;
    PointBlock span(n), fresh(total);
    if (!span.p || !fresh.p || !BSplineRefit(span.p, &l->points[lo], n, range, l->flags & LINE_CLOSED))
        return 0;
    // The new array is the untouched head, the refitted span and the untouched tail. With count
    // 10, lo 2, hi 5 and n 6, that is 2 + 6 + 4 points.
    std::memcpy(fresh.p, l->points, lo * sizeof(V3));
    std::memcpy(fresh.p + lo, span.p, n * sizeof(V3));
    std::memcpy(fresh.p + lo + n, l->points + hi + 1, (l->count - hi - 1) * sizeof(V3));
    if (l->flags & LINE_PARAMS) {
        auto *params = static_cast<double *>(CheckedAlloc(kModule, __LINE__, total * sizeof(double), 0));
        if (!params)
            return 0;
        // The new parameters keep the values at both ends of the span, so they still join those
        // outside it. From 0.2 to 0.7 with n = 6 the step is 0.1, giving 0.2, 0.3 and so on up to
        // 0.7.
        const double from = l->params[lo], to = l->params[hi];
        std::memcpy(params, l->params, lo * sizeof(double));
        for (int i = 0; i < n; ++i)
            params[lo + i] = n > 1 ? from + (to - from) * i / (n - 1) : from;
        std::memcpy(params + lo + n, l->params + hi + 1, (l->count - hi - 1) * sizeof(double));
        VnFree(kModule, __LINE__, l->params, l->count * sizeof(double));
        l->params = params;
    }
    // Extras are dropped for the whole line, not just for the span, since the array is replaced in
    // one piece.
    FreeExtras(l->extra, l->flags, l->count);
    ReplacePoints(&l->points, l->count, fresh);
    l->count = static_cast<uint16_t>(total);
    return 1;
}

// "Single" when one of the points next to the end lies apart from it.
bool SingleEnd(const V3 *points, int count, int stride, int end, int step, int lanes)
{
    // A lane is one column of a mesh, or the line itself. Up to two neighbours inward from the end
    // are compared in each lane, and a single distant one is enough. An end that already stands
    // three times in every lane gives false, so repeating the operation adds nothing there.
    for (int lane = 0; lane < lanes; ++lane) {
        const V3 &e = points[end * stride + lane];
        for (int k = 1; k <= 2; ++k) {
            const int at = end + k * step;
            // Short arrays may have fewer than two neighbours; the missing ones are skipped and do
            // not make the end single.
            if (at < 0 || at >= count)
                continue;
            if (PointDistance(&points[at * stride + lane], &e) > kSamePoint)
                return true;
        }
    }
    return false;
}

// Copies `rows` rows of `width` points with two copies of the first row in
// front and of the last behind, as asked.
void CopyWithEnds(V3 *out, const V3 *in, int width, int rows, bool front, bool back)
{
    // Two extra copies make three equal rows at that end. Four rows with both ends asked for
    // become eight, so `out` needs room for the added rows too.
    const size_t row = static_cast<size_t>(width) * sizeof(V3);
    V3 *at = out;
    for (int k = 0; front && k < 2; ++k, at += width)
        std::memcpy(at, in, row);
    std::memcpy(at, in, row * rows);
    at += static_cast<size_t>(width) * rows;
    for (int k = 0; back && k < 2; ++k, at += width)
        std::memcpy(at, in + static_cast<size_t>(width) * (rows - 1), row);
}

// Ends are duplicated along v only: whole rows are repeated and nu stays the same. When neither
// end needs it the mesh is not touched and keeps its extras.
int DuplicateMeshEnds(MeshDsc *m)
{
    if (!m->points || m->nv == 0)
        return 1;
    const bool front = SingleEnd(m->points, m->nv, m->nu, 0, 1, m->nu);
    const bool back = SingleEnd(m->points, m->nv, m->nu, m->nv - 1, -1, m->nu);
    const int rows = m->nv + (front ? 2 : 0) + (back ? 2 : 0);
    if (rows == m->nv)
        return 1;
    if (rows > 65535)
        return 0;
    PointBlock fresh(static_cast<size_t>(m->nu) * rows);
    if (!fresh.p)
        return 0;
    CopyWithEnds(fresh.p, m->points, m->nu, m->nv, front, back);
    FreeExtras(m->extra, m->flags, MeshPointCount(m));
    ReplacePoints(&m->points, MeshPointCount(m), fresh);
    m->nv = static_cast<uint16_t>(rows);
    return 1;
}

// Works like the mesh version with a width of one point, and carries the parameters along so that
// they stay one per point.
int DuplicateLineEnds(LineDsc *l)
{
    if (!l->points || l->count == 0)
        return 1;
    const bool front = SingleEnd(l->points, l->count, 1, 0, 1, 1);
    // The points before the last are those at index 1 or above.
    bool back = false;
    for (int k = 2; k <= 3; ++k) {
        const int at = l->count - k;
        if (at >= 1 && PointDistance(&l->points[at], &l->points[l->count - 1]) > kSamePoint)
            back = true;
    }
    const int count = l->count + (front ? 2 : 0) + (back ? 2 : 0);
    if (count == l->count)
        return 1;
    if (count > 65535)
        return 0;
    PointBlock fresh(count);
    double *params = nullptr;
    if (!fresh.p)
        return 0;
    if (l->flags & LINE_PARAMS) {
        params = static_cast<double *>(CheckedAlloc(kModule, __LINE__, count * sizeof(double), 0));
        if (!params)
            return 0;
        // A repeated point repeats its parameter as well. With both ends duplicated, 0, 0.5, 1
        // becomes 0, 0, 0, 0.5, 1, 1, 1.
        double *at = params;
        for (int k = 0; front && k < 2; ++k)
            *at++ = l->params[0];
        std::memcpy(at, l->params, l->count * sizeof(double));
        at += l->count;
        for (int k = 0; back && k < 2; ++k)
            *at++ = l->params[l->count - 1];
        // Nothing below can fail, so the old parameters may go now. The release needs the old
        // count, which is updated at the end.
        VnFree(kModule, __LINE__, l->params, l->count * sizeof(double));
        l->params = params;
    }
    CopyWithEnds(fresh.p, l->points, 1, l->count, front, back);
    FreeExtras(l->extra, l->flags, l->count);
    ReplacePoints(&l->points, l->count, fresh);
    l->count = static_cast<uint16_t>(count);
    return 1;
}

// Writes a copy of `text` bounded by its field; false when the field holds
// no zero.
bool ParseField(TagItem *item, const char (&field)[256], TagParseBuffer *buffer)
{
    // The parser is given no length, so the text must be known to end inside its 256 bytes before
    // it is handed over.
    if (!std::memchr(field, 0, sizeof field))
        return false;
    return TagParse(item, field, buffer) != 0;
}

}  // namespace

// For a mesh the request's flags choose the directions to refine, and other bits are masked off. A
// line has one direction and ignores the flags.
int ModRefine(ObjectNode *o, ModRecord *r)
{
    switch (TypeOf(o)) {
    case ObjectType::Mesh: return RefineMesh(o, static_cast<int>(r->templ.flags & (kMeshAlongU | kMeshAlongV)));
    case ObjectType::Line: return RefineLine(o);
    default: return 1;
    }
}

// Reversal reports success for every type, including those it passes over.
int ModReverse(ObjectNode *o, ModRecord *r)
{
    if (TypeOf(o) == ObjectType::Mesh)
        ReverseMesh(o, static_cast<int>(r->templ.flags & (kMeshAlongU | kMeshAlongV)));
    else if (TypeOf(o) == ObjectType::Line)
        ReverseLine(o);
    return 1;
}

int ModClosedFlags(ObjectNode *o, ModRecord *r)
{
    const uint32_t f = r->templ.flags;
    if (auto *m = TypeOf(o) == ObjectType::Mesh ? DscAs<MeshDsc>(o) : nullptr) {
        // Both bits are cleared first, so the request states the complete result: a missing bit
        // opens that direction. Flags of 8 leave a mesh closed along v and open along u.
        m->flags = static_cast<uint16_t>((m->flags & ~(MESH_CLOSED_U | MESH_CLOSED_V)) |
                                         ((f & 4) ? MESH_CLOSED_U : 0) | ((f & 8) ? MESH_CLOSED_V : 0));
    } else if (auto *l = TypeOf(o) == ObjectType::Line ? DscAs<LineDsc>(o) : nullptr) {
        l->flags = static_cast<uint16_t>((l->flags & ~LINE_CLOSED) | ((f & 4) ? LINE_CLOSED : 0));
    }
    return 1;
}

int ModResample(ObjectNode *o, ModRecord *r)
{
    // The request's centre carries the two counts here: x for the points along u, or along a line
    // or group span, and y for those along v.
    const int n = CountOf(r->centre.x), k = CountOf(r->centre.y);
    switch (TypeOf(o)) {
    case ObjectType::Mesh: {
        auto *m = DscAs<MeshDsc>(o);
        return m && m->points ? ResampleMesh(m, n, k) : 1;
    }
    case ObjectType::Line: {
        auto *l = DscAs<LineDsc>(o);
        return l && l->points ? ResampleLine(l, n) : 1;
    }
    // A group needs its own test for -1, because its resampling reports success for spans it
    // leaves alone before it looks at n.
    case ObjectType::Group: return n < 0 ? 0 : ResampleGroup(o, n);
    default: return 1;
    }
}

int ModEqualize(ObjectNode *o, ModRecord *)
{
    switch (TypeOf(o)) {
    case ObjectType::Mesh: {
        auto *m = DscAs<MeshDsc>(o);
        if (!m || !m->points)
            return 1;
        PointBlock fresh(MeshPointCount(m));
        if (!fresh.p || !BSplineFitGrid(fresh.p, m->points, m->nu, m->nv, m->flags & 3))
            return 0;
        // The number of points does not change, so extras, parameters and counts stay as they are,
        // unlike in resampling.
        ReplacePoints(&m->points, MeshPointCount(m), fresh);
        return 1;
    }
    case ObjectType::Line: {
        auto *l = DscAs<LineDsc>(o);
        if (!l || !l->points)
            return 1;
        PointBlock fresh(l->count);
        if (!fresh.p || !BSplineEqualize(fresh.p, l->points, l->count, l->flags & LINE_CLOSED))
            return 0;
        ReplacePoints(&l->points, l->count, fresh);
        return 1;
    }
    case ObjectType::Group: {
        if (!GroupBindTarget(o))
            return 0;
        auto *g = DscAs<GroupDsc>(o);
        if (!g || !g->target || g->count <= 2)
            return 0;
        // The gathered points are the input and a second block takes the result, so a failed fit
        // never reaches the target. The block has size 0 when gathering fails, and the condition
        // below then stops before the fit.
        V3 *gathered = GroupGatherPoints(g);
        PointBlock spaced(gathered ? g->count : 0);
        const bool ok = gathered && spaced.p && BSplineEqualize(spaced.p, gathered, g->count, 0);
        if (ok)
            GroupScatterPoints(g, spaced.p);
        if (gathered)
            GroupFreePoints(g, gathered);
        // A group that cannot be spaced, for example with two points or fewer, reports failure,
        // whereas a mesh or line without points reports success.
        return ok ? 1 : 0;
    }
    default: return 1;
    }
}

int ModDegree(ObjectNode *o, ModRecord *r)
{
    const uint32_t v = r->templ.word;
    switch (TypeOf(o)) {
    case ObjectType::Mesh:
        if (auto *m = DscAs<MeshDsc>(o))
            m->degree = static_cast<uint16_t>(v);
        break;
    case ObjectType::Line:
        if (auto *l = DscAs<LineDsc>(o))
            l->degree = static_cast<uint16_t>(v);
        break;
    case ObjectType::Triset:
        // For a triset the word is a normal mode rather than a degree. The value 3 leaves the mode
        // unchanged, while the flag below is still updated.
        if (auto *t = DscAs<TrisetDsc>(o); t && v != 3)
            t->normalMode = static_cast<uint16_t>(v);
        // This flag sits on the node, not in the description, so it is set or cleared even when
        // the triset has no description.
        if (r->templ.flags & OF_UNORIENTED_NORMALS)
            o->flag |= OF_UNORIENTED_NORMALS;
        else
            o->flag &= ~OF_UNORIENTED_NORMALS;
        break;
    default: break;
    }
    return 1;
}

// Exchanges u and v, so rows become columns. The extras are carried over point by point instead of
// being dropped, since each point survives.
int ModTranspose(ObjectNode *o, ModRecord *)
{
    auto *m = TypeOf(o) == ObjectType::Mesh ? DscAs<MeshDsc>(o) : nullptr;
    if (!m || !m->points)
        return 1;
    const size_t count = MeshPointCount(m);
    PointBlock fresh(count);
    PointExtra *extra = nullptr;
    if (!fresh.p)
        return 0;
    if (m->extra) {
        extra = static_cast<PointExtra *>(CheckedAlloc(kModule, __LINE__, count * sizeof(PointExtra), 0));
        if (!extra)
            return 0;
    }
    for (int v = 0; v < m->nv; ++v)
        for (int u = 0; u < m->nu; ++u) {
            // The old index is v * nu + u and the new one u * nv + v. In a grid with nu = 3 and nv
            // = 2, the point u = 2, v = 0 moves from index 2 to index 4.
            fresh.p[static_cast<size_t>(u) * m->nv + v] = m->points[static_cast<size_t>(v) * m->nu + u];
            if (extra)
                extra[static_cast<size_t>(u) * m->nv + v] = m->extra[static_cast<size_t>(v) * m->nu + u];
        }
    if (extra) {
        VnFree(kModule, __LINE__, m->extra, count * sizeof(PointExtra));
        m->extra = extra;
    }
    ReplacePoints(&m->points, count, fresh);
    // The counts are swapped only after the copy, which reads the old layout with them. Their
    // product is the same before and after, so one count serves both releases.
    std::swap(m->nu, m->nv);
    const uint16_t closed = m->flags & (MESH_CLOSED_U | MESH_CLOSED_V);
    // Closure follows its direction: a mesh closed along u alone ends up closed along v alone. The
    // old bits are saved first because the expression clears them.
    m->flags = static_cast<uint16_t>((m->flags & ~closed) | ((closed & MESH_CLOSED_U) ? MESH_CLOSED_V : 0) |
                                     ((closed & MESH_CLOSED_V) ? MESH_CLOSED_U : 0));
    return 1;
}

int ModDuplicateEnds(ObjectNode *o, ModRecord *)
{
    if (TypeOf(o) == ObjectType::Mesh) {
        auto *m = DscAs<MeshDsc>(o);
        return m ? DuplicateMeshEnds(m) : 1;
    }
    if (TypeOf(o) == ObjectType::Line) {
        auto *l = DscAs<LineDsc>(o);
        return l ? DuplicateLineEnds(l) : 1;
    }
    return 1;
}

// Replaces the tag that the search finds for the id and value of the find text. Finding none
// counts as success, and in that case the replacement text is not even parsed.
int ModReplaceTag(ObjectNode *o, ModRecord *r)
{
    TagItem find{};
    TagParseBuffer findBuffer;
    if (!ParseField(&find, r->text.find, &findBuffer))
        return 0;
    TagItem *found = TagFindValue(o->tags, find.id, find.value);
    if (!found)
        return 1;
    TagItem replace{};
    TagParseBuffer replaceBuffer;
    if (!ParseField(&replace, r->text.replace, &replaceBuffer))
        return 0;
    // The copy is made first: when memory fails the item keeps its value.
    TagItem copy{};
    if (TagCopyValue(&copy, replace.id, replace.value) != TAG_DONE)
        return 0;
    // The old value is released before the item is overwritten, as the item holds the pointer to
    // it. From here on the list owns the copied value.
    TagFreeValue(found);
    *found = copy;
    return 1;
}

// Owns an array of n points until ReplacePoints takes it. A size of 0 allocates nothing, and
// callers test p to learn whether the memory was obtained.
PointBlock::PointBlock(size_t n) : count(n)
{
    if (n)
        p = static_cast<V3 *>(CheckedAlloc(kModule, __LINE__, n * sizeof(V3), 0));
}

// This releases the array on every early return. The size passed must match the one allocated, so
// count is kept from construction.
PointBlock::~PointBlock()
{
    if (p)
        VnFree(kModule, __LINE__, p, count * sizeof(V3));
}

// Frees the old array and hands the new one to the description. oldCount is the size the old array
// was allocated with, so callers update their counts after this call.
void ReplacePoints(V3 **points, size_t oldCount, PointBlock &fresh)
{
    if (*points)
        VnFree(kModule, __LINE__, *points, oldCount * sizeof(V3));
    *points = fresh.p;
    // Clearing the block's pointer passes ownership on; otherwise its destructor would free the
    // array the description now uses.
    fresh.p = nullptr;
}

// Pointer and flag are cleared together so that they keep agreeing. The count is the old one, as
// with the points, so this too comes before the counts change.
void FreeExtras(PointExtra *&extra, uint16_t &flags, size_t count)
{
    if (extra)
        VnFree(kModule, __LINE__, extra, count * sizeof(PointExtra));
    extra = nullptr;
    flags = static_cast<uint16_t>(flags & ~DSC_EXTRA);
}

// The cast comes before the product: 65535 * 65535 does not fit a 32-bit int, to which both 16-bit
// factors would otherwise be promoted.
size_t MeshPointCount(const MeshDsc *mesh) { return static_cast<size_t>(mesh->nu) * mesh->nv; }
