// Mesh and triset records. A mesh becomes strips of triangles between its
// point rows (tessellated first when a B-spline mesh is not drawn as
// patches), or one bicubic patch record per span; a triset one triangle
// record per triangle, or batch records of T triangles when the picture
// holds more records than the budget allows one by one. The long loops poll
// for the user's abort every 256th step.
#include "ren/setup/mesh_records.h"

#include "core/checked_alloc.h"
#include "core/vector_ops.h"
#include "model/description.h"
#include "model/geom/bspline.h"
#include "model/object_node.h"
#include "platform/vorn/vorn.h"
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/render_record.h"
#include "ren/setup/coverage_mask.h"
#include "ren/setup/record_geometry.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// Cuts mesh and triset nodes into render records and hands them back as a linked chain through the
// caller's first and last pointers. BuildMeshRecords either passes a B-spline mesh to
// BuildPatchRecords or settles on a point grid, computes its vertex normals with GridNormals if it
// is to look smooth, and lets MeshStrips walk it. BuildTrisetRecords sums up vertex normals first
// and then emits batches or single triangles. A nonzero result stops the work at once, and records
// chained up to then stay reachable from first.
constexpr const char *kModule = "ren\\MASU4";

// Writes straight through to the caller's two pointers, which must both be null before the first
// use.
struct Chain {
    RenderRecord **first, **last;
    // A builder may succeed without making a record; such a null is skipped instead of ending the
    // chain.
    void Add(RenderRecord *r)
    {
        if (!r)
            return;
        (*last ? (*last)->next : *first) = r;
        *last = r;
    }
    // Joins a whole list in one step, so l has to be the last record of the list that starts at f.
    // An empty strip changes nothing.
    void Append(RenderRecord *f, RenderRecord *l)
    {
        if (!f)
            return;
        (*last ? (*last)->next : *first) = f;
        *last = l;
    }
};

bool RenderGrey(const RenderContext *context) { return context->settings.renderMode == RENDER_GREY; }

// One triangle, flat and bounded or with corner normals.
int MeshTriangle(RenderContext *context, RenderNode *node, uint32_t flags, Chain &chain, const V3 *p0, const V3 *p1,
                 const V3 *p2, const V3 *n0, const V3 *n1, const V3 *n2)
{
    RenderRecord *r = nullptr;
    // n0 alone decides between smooth and flat, so the three normals must be given together or not
    // at all.
    const int made = n0 ? BuildSmoothTriangleRecord(context, &r, node, flags, p0, p1, p2, n0, n1, n2, true, nullptr)
                        : BuildTriangleRecord(context, &r, node, flags, p0, p1, p2, false, true, nullptr, nullptr);
    if (!made)
        return BUILD_NO_MEMORY;
    chain.Add(r);
    return BUILD_DONE;
}

// Normalising first makes a large cell and a small one weigh the same in the sum. A cross product
// of practically no length is added as it is, because dividing by its length would be meaningless.
void AddUnitCross(V3 *sum, const V3 *a, const V3 *b)
{
    V3 c;
    VecCross(&c, a, b);
    if (VecLength(&c) > DBL_MIN)
        VecNormalize(&c);
    VecAddTo(sum, &c);
}

// Vertex normals of a U x V grid from the unit normals of the cells around
// each point.
void GridNormals(V3 *normals, const V3 *grid, int U, int V, bool closedU, bool closedV)
{
    for (int v = 0; v < V; ++v)
        for (int u = 0; u < U; ++u) {
            const V3 &p = grid[v * U + u];
            V3 en{}, ep{}, er{}, el{};
            // Which of the four neighbours exist: a closed direction wraps round, an open one ends
            // at its border. Missing neighbours leave their edge vector zero and their cells out
            // of the sum.
            const bool hn = v + 1 < V || closedV, hp = v > 0 || closedV;
            const bool hr = u + 1 < U || closedU, hl = u > 0 || closedU;
            if (hn)
                VecSub(&en, &p, &grid[((v + 1) % V) * U + u]);
            if (hp)
                VecSub(&ep, &p, &grid[((v + V - 1) % V) * U + u]);
            if (hr)
                VecSub(&er, &p, &grid[v * U + (u + 1) % U]);
            if (hl)
                VecSub(&el, &p, &grid[v * U + (u + U - 1) % U]);
            // The operand order runs the same way round the point in the four products, so on a
            // flat grid they point to the same side and add up. An inner point has four cells, the
            // corner of an open grid just one.
            V3 sum{};
            if (hr && hn)
                AddUnitCross(&sum, &er, &en);
            if (hp && hr)
                AddUnitCross(&sum, &ep, &er);
            if (hn && hl)
                AddUnitCross(&sum, &en, &el);
            if (hl && hp)
                AddUnitCross(&sum, &el, &ep);
            // Cells that cancel out leave a zero normal rather than a division by zero.
            VecNormalizeKeepZero(&sum);
            normals[v * U + u] = sum;
        }
}

int MeshStrips(RenderContext *context, RenderNode *node, uint32_t flags, Chain &chain, const V3 *grid, int U, int V,
               bool closedU, bool closedV, const V3 *normals)
{
    // a and b are point indices of the two rows' first points, applied to grid and normals alike.
    // The strip's records are appended before its result is looked at, so those made before an
    // abort or failure are not lost to the chain.
    auto strip = [&](int count, int stride, int a, int b) {
        RenderRecord *f = nullptr, *l = nullptr;
        const int res = BuildMeshStrip(context, node, &f, &l, flags, count, stride, grid + a, grid + b,
                                       normals ? normals + a : nullptr, normals ? normals + b : nullptr);
        chain.Append(f, l);
        return res;
    };
    for (int v = 0; v + 1 < V; ++v)
        if (int res = strip(U, 1, v * U, (v + 1) * U))
            return res;
    // Closes the mesh from the last row back to row 0.
    if (closedV)
        if (int res = strip(U, 1, (V - 1) * U, 0))
            return res;
    // Here the strip runs down the columns: V points, U apart, joining the last column to column
    // 0.
    if (closedU)
        if (int res = strip(V, U, U - 1, 0))
            return res;
    // The strips above leave one cell open, the one between the four grid corners. For U = 4 and V
    // = 3 they cover 6 + 3 + 2 cells, and this one, with corners 11, 8, 0 and 3, makes the full
    // 12.
    if (closedU && closedV) {
        const int last = U * V - 1, lastRowFirst = (V - 1) * U, row0Last = U - 1;
        auto n = [&](int i) { return normals ? &normals[i] : nullptr; };
        if (int res = MeshTriangle(context, node, flags, chain, &grid[last], &grid[lastRowFirst], &grid[0], n(last),
                                   n(lastRowFirst), n(0)))
            return res;
        if (int res = MeshTriangle(context, node, flags, chain, &grid[0], &grid[row0Last], &grid[last], n(0),
                                   n(row0Last), n(last)))
            return res;
    }
    return BUILD_DONE;
}

// Points of a tessellated direction: d per span, closed or open.
int64_t TessellatedCount(int n, int d, bool closed) { return closed ? int64_t{n} * d : int64_t{d} * (n - 3) + 1; }

}  // namespace

// Splits each cell along the diagonal from rowA[j] to rowB[k], and both halves are wound the same
// way so that their flat normals agree. Fewer than two points give an empty chain and BUILD_DONE.
int BuildMeshStrip(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                   uint32_t flags, int count, int stride, const V3 *rowA, const V3 *rowB, const V3 *normalsA,
                   const V3 *normalsB)
{
    *first = *last = nullptr;
    Chain chain{first, last};
    for (int i = 0; i + 1 < count; ++i) {
        if (CountedAbortPoll(context))
            return BUILD_ABORTED;
        // stride is 1 when the points follow a grid row and U when they follow a grid column.
        const int j = i * stride, k = (i + 1) * stride;
        // Corner normals need both rows; with one of them missing the strip is flat.
        const bool smooth = normalsA && normalsB;
        if (int res = MeshTriangle(context, node, flags, chain, &rowA[j], &rowA[k], &rowB[k],
                                   smooth ? &normalsA[j] : nullptr, smooth ? &normalsA[k] : nullptr,
                                   smooth ? &normalsB[k] : nullptr))
            return res;
        if (int res = MeshTriangle(context, node, flags, chain, &rowB[k], &rowB[j], &rowA[j],
                                   smooth ? &normalsB[k] : nullptr, smooth ? &normalsB[j] : nullptr,
                                   smooth ? &normalsA[j] : nullptr))
            return res;
    }
    return BUILD_DONE;
}

// Each span takes a 4 x 4 window of the control net, converts it to Bezier form and becomes one
// record. Positions in the net are kept as parameter ranges, so the patches together cover 0 to 1
// in both directions.
int BuildPatchRecords(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                      uint32_t flags)
{
    *first = *last = nullptr;
    Chain chain{first, last};
    const NodeAttributes *a = node->attr;
    const int nu = a->countU, nv = a->countV;
    const bool closedU = a->fillMode & MESH_CLOSED_U, closedV = a->fillMode & MESH_CLOSED_V;
    // A cubic span needs four control points, hence n - 3 spans in an open direction; a closed one
    // wraps and has n. Six points give 3 or 6.
    const int Su = closedU ? nu : nu - 3, Sv = closedV ? nv : nv - 3;
    // An open direction with fewer than four points has no span, which counts as done and not as
    // an error.
    if (Su <= 0 || Sv <= 0)
        return BUILD_DONE;
    const double du = 1.0 / Su, dv = 1.0 / Sv;
    const int quality = context->settings.patchQuality;
    for (int i = 0; i < Su; ++i)
        for (int j = 0; j < Sv; ++j) {
            if (CountedAbortPoll(context))
                return BUILD_ABORTED;
            auto *r = NewRecord<PatchRecord>(context, node, flags);
            if (!r)
                return BUILD_NO_MEMORY;
            r->kind = RK_PATCH;
            r->sideFlag = static_cast<uint8_t>(quality + 2);
            // With four spans in U, i = 2 starts at 0.5 and covers 0.25.
            r->stepU = du, r->startU = i * du, r->stepV = dv, r->startV = j * dv;
            V3 block[16];
            GatherPatchPoints(block, a->points, nu, nv, i, j);
            BSplinePatchToBezier(r->control, block);
            // A Bezier patch lies within the convex hull of its control points, so a sphere round
            // the 16 points also holds the surface.
            r->boundRadius = BoundOfPoints(&r->centre, r->control, 16);
            if (!RegisterRecordOutline(context, node, r, r->control, 16))
                return BUILD_NO_MEMORY;
            chain.Add(r);
        }
    return BUILD_DONE;
}

int BuildMeshRecords(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                     uint32_t flags)
{
    *first = *last = nullptr;
    Chain chain{first, last};
    NodeAttributes *a = node->attr;
    const int nu = a->countU, nv = a->countV;
    // A single row or column encloses no cell, so there is nothing to build.
    if (nu < 2 || nv < 2 || !a->points)
        return BUILD_DONE;
    int mode = a->cutMode;
    // Cubic B-splines need four points each way; smaller nets are drawn as plain strips with
    // vertex normals.
    if (nu < 4 || nv < 4)
        mode = 1;
    const bool tessellateFlag = context->settings.flags & RS_TESSELLATE;
    // Patches are left out for grey pictures and when tessellation is asked for; both go on to
    // triangles below.
    if (mode == 3 && !RenderGrey(context) && !tessellateFlag)
        return BuildPatchRecords(context, node, first, last, flags);
    const bool closedU = a->fillMode & MESH_CLOSED_U, closedV = a->fillMode & MESH_CLOSED_V;
    const V3 *grid = a->points;
    int U = nu, V = nv;
    V3 *block = nullptr;
    size_t blockSize = 0;
    if (mode == 3) {
        const int d = MeshSubdivisionLevel(context);
        // For 6 points and d = 4 an open direction gets 4 * 3 + 1 = 13 points and a closed one 24.
        // The 64-bit counts let the product be checked before it is narrowed to int.
        const int64_t u2 = TessellatedCount(nu, d, closedU), v2 = TessellatedCount(nv, d, closedV);
        const int64_t points = u2 * v2;
        // The normals of the grid come from the pool; refuse what cannot be counted.
        if (u2 <= 0 || v2 <= 0 || points > INT32_MAX / static_cast<int64_t>(sizeof(V3)))
            return BUILD_NO_MEMORY;
        blockSize = static_cast<size_t>(points) * sizeof(V3);
        block = static_cast<V3 *>(CheckedAlloc(kModule, 355, blockSize, 1));
        if (!block)
            return BUILD_NO_MEMORY;
        const int closed = (closedU ? MESH_CLOSED_U : 0) | (closedV ? MESH_CLOSED_V : 0);
        BSplinePatchTessellate(block, a->points, nu, nv, static_cast<int>(u2), static_cast<int>(v2), d, closed);
        // From here the tessellated points stand in for the node's own, and the rest of the method
        // need not know which it has.
        grid = block;
        U = static_cast<int>(u2), V = static_cast<int>(v2);
        mode = 1;
    }
    // This comes after tessellation, so a grey B-spline mesh keeps its curved shape but gets flat
    // triangles without normals.
    if (RenderGrey(context))
        mode = 0;
    // Failures from here on are kept in result instead of returned, so that the tessellated block
    // is freed on the way out.
    int result = BUILD_DONE;
    V3 *normals = nullptr;
    if (mode != 0) {
        normals = PoolNew<V3>(context, &context->mainPool, static_cast<size_t>(U) * V);
        if (!normals)
            result = BUILD_NO_MEMORY;
        else
            GridNormals(normals, grid, U, V, closedU, closedV);
    }
    if (result == BUILD_DONE)
        result = MeshStrips(context, node, flags, chain, grid, U, V, closedU, closedV, normals);
    // Must stay behind MeshStrips, since grid points into this block. The size has to match the
    // one allocated.
    if (block)
        VnFree(kModule, 443, block, blockSize);
    return result;
}

RenderRecord *BuildTriangleBatchRecord(RenderContext *context, RenderNode *node, uint32_t flags, const V3 *points,
                                       const V3 *normals, const Triangle *tris, int count, bool smooth)
{
    auto *r = NewRecord<TriangleBatchRecord>(context, node, flags);
    if (!r || count <= 0)
        return nullptr;
    r->kind = smooth ? RK_SMOOTH_TRIANGLE_BATCH : RK_TRIANGLE_BATCH;
    // The record keeps these pointers, not copies, so the arrays must live as long as it does;
    // BuildTrisetRecords takes them from the main pool for that.
    r->points = points;
    r->triangles = tris;
    r->normals = normals;
    // The triangle count travels in this one byte, so callers must not pass more than 255.
    r->sideFlag = static_cast<uint8_t>(count);
    // Scratch space shared by successive batches and overwritten by each call. It needs room for
    // up to three points per triangle.
    V3 *gathered = static_cast<V3 *>(context->largeTrisets);
    int n = 0;
    for (int t = 0; t < count; ++t)
        for (int k = 0; k < 3; ++k) {
            const uint16_t index = tris[t].v[k];
            // Points already gathered from an earlier triangle are skipped: triangles (0,1,2) and
            // (2,1,3) give four points, not six. The search is quadratic in the batch size.
            bool seen = false;
            for (int e = 0; e < t && !seen; ++e)
                seen = tris[e].v[0] == index || tris[e].v[1] == index || tris[e].v[2] == index;
            if (t == 0 || !seen)
                gathered[n++] = points[index];
        }
    r->boundRadius = BoundOfPoints(&r->centre, gathered, n);
    if (!RegisterRecordOutline(context, node, r, gathered, n))
        return nullptr;
    return r;
}

int BuildTrisetRecords(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                       uint32_t flags)
{
    *first = *last = nullptr;
    Chain chain{first, last};
    const NodeAttributes *a = node->attr;
    // For a triset countU holds the number of triangles.
    const int npoints = a->pointCount, ntri = a->countU;
    const V3 *P = a->points;
    const auto *tris = reinterpret_cast<const Triangle *>(a->geometry);
    if (ntri <= 0 || !tris || !P)
        return BUILD_DONE;
    // Indices beyond the points make no triangle.
    auto valid = [&](const Triangle &t) { return t.v[0] < npoints && t.v[1] < npoints && t.v[2] < npoints; };
    // Reads the points by index, so valid must have accepted the triangle first. A triangle
    // without area gives a zero normal.
    auto faceNormal = [&](const Triangle &t) {
        V3 e1, e2, f;
        VecSub(&e1, &P[t.v[0]], &P[t.v[1]]);
        VecSub(&e2, &P[t.v[1]], &P[t.v[2]]);
        VecCross(&f, &e1, &e2);
        VecNormalizeKeepZero(&f);
        return f;
    };
    const bool smooth = a->cutMode != 0 && !RenderGrey(context);
    V3 *N = nullptr;
    if (smooth) {
        // The loop below adds to these vectors without clearing them, so it relies on PoolNew
        // handing them out zeroed.
        if (!(N = PoolNew<V3>(context, &context->mainPool, npoints)))
            return BUILD_NO_MEMORY;
        V3 mean;
        VecCentroid(&mean, npoints, P);
        const bool unoriented = a->flags & OF_UNORIENTED_NORMALS;
        for (int i = 0; i < ntri; ++i) {
            if (CountedAbortPoll(context))
                return BUILD_ABORTED;
            const Triangle &t = tris[i];
            if (!valid(t))
                continue;
            const V3 f = faceNormal(t);
            V3 &Na = N[t.v[0]], &Nb = N[t.v[1]], &Nc = N[t.v[2]];
            // Here the winding of the triangles is trusted and face normals are summed as they
            // come.
            if (unoriented) {
                VecAddTo(&Na, &f), VecAddTo(&Nb, &f), VecAddTo(&Nc, &f);
                continue;
            }
            auto apply = [&](V3 &n, double sign) {
                if (sign < 0.0)
                    VecSubFrom(&n, &f);
                else
                    VecAddTo(&n, &f);
            };
            // Looks for a side to agree with: the sum at this corner, then at the other two, and
            // finally the direction from the mean point to the corner, which favours outward
            // normals. The outcome depends on the order of the triangles.
            double s = VecDot(&Na, &f);
            if (s == 0.0)
                s = VecDot(&Nb, &f);
            if (s == 0.0)
                s = VecDot(&Nc, &f);
            if (s == 0.0) {
                V3 off;
                VecSub(&off, &mean, &P[t.v[0]]);
                s = VecDot(&off, &f);
            }
            apply(Na, s);
            // Na already contains this face, so a corner without a sum follows its sign. If Na has
            // just become -f, the product is negative and Nb becomes -f as well.
            s = VecDot(&Nb, &f);
            if (s == 0.0)
                s = VecDot(&Na, &f);
            apply(Nb, s);
            s = VecDot(&Nc, &f);
            if (s == 0.0)
                s = VecDot(&Na, &f);
            apply(Nc, s);
        }
        for (int i = 0; i < npoints; ++i)
            VecNormalize(&N[i]);
    }
    const int T = context->largeTrisetCount;
    if (T > 1 && context->largeTrisets) {
        // Batch records point into these pool copies, not into the node's own arrays.
        V3 *points = PoolNew<V3>(context, &context->mainPool, npoints);
        auto *copied = PoolNew<Triangle>(context, &context->mainPool, ntri);
        if (!points || !copied)
            return BUILD_NO_MEMORY;
        std::memcpy(points, P, sizeof(V3) * npoints);
        // Triangles with an index beyond the points are dropped from the copy.
        int kept = 0;
        for (int i = 0; i < ntri; ++i)
            if (valid(tris[i]))
                copied[kept++] = tris[i];
        V3 *faces = nullptr;
        if (!smooth) {
            if (kept > 0 && !(faces = PoolNew<V3>(context, &context->mainPool, kept)))
                return BUILD_NO_MEMORY;
            // Face normals are stored in the order of the kept triangles, so faces + b and copied
            // + b start at the same triangle. Smooth batches get the whole of N instead, as it is
            // indexed by point.
            for (int i = 0; i < kept; ++i) {
                if (CountedAbortPoll(context))
                    return BUILD_ABORTED;
                faces[i] = faceNormal(copied[i]);
            }
        }
        // A batch's count byte holds at most 255 triangles.
        const int batch = T > 255 ? 255 : T;
        for (int b = 0; b < kept; b += batch) {
            if (CountedAbortPoll(context))
                return BUILD_ABORTED;
            // The last batch takes what is left: 600 triangles in batches of 255 make 255, 255 and
            // 90.
            const int count = kept - b < batch ? kept - b : batch;
            RenderRecord *r = BuildTriangleBatchRecord(context, node, flags, points, smooth ? N : faces + b,
                                                       copied + b, count, smooth);
            // count is at least 1 here, so a null can be read as a memory failure.
            if (!r)
                return BUILD_NO_MEMORY;
            r->recFlags |= REC_OWN_COLOUR;
            chain.Add(r);
        }
        return BUILD_DONE;
    }
    for (int i = 0; i < ntri; ++i) {
        if (CountedAbortPoll(context))
            return BUILD_ABORTED;
        const Triangle &t = tris[i];
        if (!valid(t))
            continue;
        // Single records are given their triangle's own colour.
        const uint8_t colour[4] = {t.r, t.g, t.b, t.a};
        RenderRecord *r = nullptr;
        const int made = smooth ? BuildSmoothTriangleRecord(context, &r, node, flags, &P[t.v[0]], &P[t.v[1]],
                                                            &P[t.v[2]], &N[t.v[0]], &N[t.v[1]], &N[t.v[2]], true,
                                                            colour)
                                : BuildTriangleRecord(context, &r, node, flags, &P[t.v[0]], &P[t.v[1]], &P[t.v[2]],
                                                      false, true, nullptr, colour);
        if (!made)
            return BUILD_NO_MEMORY;
        chain.Add(r);
    }
    return BUILD_DONE;
}
