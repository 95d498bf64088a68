// Refinement and reversal of lines and meshes. Refining replaces the
// control points by twice as many that describe the same cubic curve (one
// subdivision step); polygons too short for a span are resampled along
// their polyline instead. Per-point extras no longer match and are dropped.
#include "model/geom/refine.h"

#include "core/checked_alloc.h"
#include "model/description.h"
#include "model/geom/bspline.h"
#include "model/object_tree.h"
#include "platform/vorn/vorn.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace {

// Replaces the point arrays of line and mesh objects by finer ones, or reverses them in place.
// Each refinement works out the new count, fills a fresh array one polygon at a time and only then
// frees the old array and stores the new pointer and count, so an error midway leaves the current
// array in use. A mesh is treated as a set of rows, then as a set of columns, and the second pass
// works on what the first one stored. Arrays are freed with their element count, so the old counts
// must be kept until the old arrays are gone.
constexpr const char *kModule = "res\\genstuff";

V3 *AllocPoints(size_t count, int line)
{
    return static_cast<V3 *>(CheckedAlloc(kModule, line, sizeof(V3) * count, 0));
}

// Accepts null, which lets the error paths free whatever was or was not allocated. The count must
// be the one used for the allocation, because VnFree is given the size in bytes.
void FreePoints(V3 *points, size_t count, int line)
{
    if (points)
        VnFree(kModule, line, points, sizeof(V3) * count);
}

// Number of points after one refinement of a polygon of n points.
long RefinedCount(long n, int closed)
{
    if (n < 1)
        return 0;
    if (closed)
        return 2 * n;
    // Five open points give 7 (4 edge midpoints and 3 inner points); three are too few for a cubic
    // span and give 5.
    return n >= 4 ? 2 * n - 3 : 2 * n - 1;
}

// One refinement of n points into RefinedCount(n, closed) points.
int RefinePolygon(V3 *out, const V3 *in, int n, int closed)
{
    if (n < 4)
        return BSplineRefit(out, in, static_cast<int>(RefinedCount(n, closed)), n, closed);
    if (!closed)
        return CurveSubdivide(out, in, n) > 0;
    // The closed polygon opened with one point of overlap at each end: its
    // subdivision begins with the midpoint of the closing edge, and its
    // first 2 n points are the closed refined polygon.
    V3 *open = AllocPoints(static_cast<size_t>(n) + 2, __LINE__);
    // n + 2 open points subdivide into 2 (n + 2) - 3 = 2 n + 1 points, one more than the closed
    // result needs.
    V3 *fine = open ? AllocPoints(2 * static_cast<size_t>(n) + 1, __LINE__) : nullptr;
    if (!fine) {
        FreePoints(open, static_cast<size_t>(n) + 2, __LINE__);
        return 0;
    }
    open[0] = in[n - 1];
    for (int i = 0; i < n; ++i)
        open[i + 1] = in[i];
    open[n + 1] = in[0];
    CurveSubdivide(fine, open, n + 2);
    // The last fine point is again the midpoint of the closing edge, equal to the first, and is
    // left behind.
    for (int i = 0; i < 2 * n; ++i)
        out[i] = fine[i];
    FreePoints(fine, 2 * static_cast<size_t>(n) + 1, __LINE__);
    FreePoints(open, static_cast<size_t>(n) + 2, __LINE__);
    return 1;
}

LineDsc *LineOf(ObjectNode *node)
{
    if (!node || TypeOf(node) != ObjectType::Line || !node->prim || !node->prim->dsc)
        return nullptr;
    return static_cast<LineDsc *>(node->prim->dsc);
}

MeshDsc *MeshOf(ObjectNode *node)
{
    if (!node || TypeOf(node) != ObjectType::Mesh || !node->prim || !node->prim->dsc)
        return nullptr;
    return static_cast<MeshDsc *>(node->prim->dsc);
}

// Frees the per-point extras and clears their flag together. The count must be the point count
// from before the refinement, since that is the size the array has.
void DropExtras(PointExtra **extra, size_t count, uint16_t *flags)
{
    if (*extra)
        VnFree(kModule, __LINE__, *extra, sizeof(PointExtra) * count);
    *extra = nullptr;
    *flags = static_cast<uint16_t>(*flags & ~static_cast<unsigned>(DSC_EXTRA));
}

}  // namespace

int RefineLine(ObjectNode *node)
{
    LineDsc *line = LineOf(node);
    if (!line || !line->points)
        return 0;
    const int n = line->count;
    const int closed = (line->flags & LINE_CLOSED) ? 1 : 0;
    const long count = RefinedCount(n, closed);
    // The limit also keeps the new count within the 16 bits it is stored in below.
    if (count < 1 || count > kRefineLimit)
        return 0;
    V3 *points = AllocPoints(static_cast<size_t>(count), __LINE__);
    if (!points)
        return 0;
    if (!RefinePolygon(points, line->points, n, closed)) {
        FreePoints(points, static_cast<size_t>(count), __LINE__);
        return 0;
    }
    // From here on the old points are gone, so everything that can refuse the refinement has to
    // come before this line.
    FreePoints(line->points, static_cast<size_t>(n), __LINE__);
    line->points = points;
    line->count = static_cast<uint16_t>(count);
    if ((line->flags & LINE_PARAMS) && line->params) {
        // Parameters go with the points one to one, so an array of the old length cannot stay.
        VnFree(kModule, __LINE__, line->params, sizeof(double) * static_cast<size_t>(n));
        line->params = static_cast<double *>(
            CheckedAlloc(kModule, __LINE__, sizeof(double) * static_cast<size_t>(count), 0));
        if (line->params) {
            // The new parameters are evenly spaced from 0 to 1: five points get 0, 0.25, 0.5, 0.75
            // and 1. The old spacing is not carried over.
            for (long i = 0; i < count; ++i)
                line->params[i] = count > 1 ? static_cast<double>(i) / (count - 1) : 0.0;
        } else {
            // Without the array the flag must not claim one.
            line->flags = static_cast<uint16_t>(line->flags & ~static_cast<unsigned>(LINE_PARAMS));
        }
    }
    if ((line->flags & DSC_EXTRA) || line->extra)
        DropExtras(&line->extra, static_cast<size_t>(n), &line->flags);
    return 1;
}

int RefineMesh(ObjectNode *node, int flags)
{
    MeshDsc *mesh = MeshOf(node);
    if (!mesh || !mesh->points)
        return 0;
    const int oldNu = mesh->nu, oldNv = mesh->nv;
    // Checked once against the size before either pass, so a refinement in both directions is
    // measured by its first doubling only.
    if (static_cast<long>(oldNu) * oldNv * 2 > kRefineLimit)
        return 0;
    const int closedU = (mesh->flags & MESH_CLOSED_U) ? 1 : 0, closedV = (mesh->flags & MESH_CLOSED_V) ? 1 : 0;
    int result = 1;
    if (flags & kMeshAlongU) {
        const int nu = mesh->nu, nv = mesh->nv;
        const long newNu = RefinedCount(nu, closedU);
        V3 *points = newNu > 0 ? AllocPoints(static_cast<size_t>(newNu) * nv, __LINE__) : nullptr;
        bool done = points != nullptr;
        // Rows lie one after another, so each can be refined straight from the old array into the
        // new one; the row stride changes from nu to newNu.
        for (int r = 0; done && r < nv; ++r)
            done = RefinePolygon(points + static_cast<size_t>(r) * newNu,
                                 mesh->points + static_cast<size_t>(r) * nu, nu, closedU) != 0;
        if (done) {
            FreePoints(mesh->points, static_cast<size_t>(nu) * nv, __LINE__);
            mesh->points = points;
            mesh->nu = static_cast<uint16_t>(newNu);
        } else {
            FreePoints(points, static_cast<size_t>(newNu) * nv, __LINE__);
            result = 0;
        }
    }
    if (result && (flags & kMeshAlongV)) {
        // Read again from the mesh, because the pass along U may have changed nu.
        const int nu = mesh->nu, nv = mesh->nv;
        const long newNv = RefinedCount(nv, closedV);
        V3 *points = newNv > 0 ? AllocPoints(static_cast<size_t>(nu) * newNv, __LINE__) : nullptr;
        // Points of a column lie nu apart, while RefinePolygon wants them adjacent, so each column
        // goes through two scratch arrays. The allocations are chained: refined is non-null only
        // when all three succeeded.
        V3 *column = points ? AllocPoints(static_cast<size_t>(nv), __LINE__) : nullptr;
        V3 *refined = column ? AllocPoints(static_cast<size_t>(newNv), __LINE__) : nullptr;
        bool done = refined != nullptr;
        for (int c = 0; done && c < nu; ++c) {
            for (int r = 0; r < nv; ++r)
                column[r] = mesh->points[static_cast<size_t>(r) * nu + c];
            done = RefinePolygon(refined, column, nv, closedV) != 0;
            for (long r = 0; done && r < newNv; ++r)
                points[static_cast<size_t>(r) * nu + c] = refined[r];
        }
        // The scratch arrays are released whatever the outcome; points is either handed to the
        // mesh or freed below.
        FreePoints(refined, static_cast<size_t>(newNv), __LINE__);
        FreePoints(column, static_cast<size_t>(nv), __LINE__);
        if (done) {
            FreePoints(mesh->points, static_cast<size_t>(nu) * nv, __LINE__);
            mesh->points = points;
            mesh->nv = static_cast<uint16_t>(newNv);
        } else {
            FreePoints(points, static_cast<size_t>(nu) * newNv, __LINE__);
            result = 0;
        }
    }
    // The size decides here, not the result: when the pass along V fails after one along U, the
    // mesh already has its new rows and the old extras no longer fit.
    if (mesh->nu != oldNu || mesh->nv != oldNv)
        DropExtras(&mesh->extra, static_cast<size_t>(oldNu) * oldNv, &mesh->flags);
    return result;
}

// Returns 1 in every case, also when the node is no line with points, so the result does not tell
// whether something was reversed.
int ReverseLine(ObjectNode *node)
{
    LineDsc *line = LineOf(node);
    if (!line || !line->points)
        return 1;
    const int n = line->count;
    // Swapping stops at the middle; with an odd count the middle point keeps its place.
    for (int j = 0; j < n / 2; ++j)
        std::swap(line->points[j], line->points[n - 1 - j]);
    return 1;
}

// Swaps points within each row, within each column, or both, as the flags ask. Like ReverseLine it
// returns 1 even when there is nothing to reverse.
int ReverseMesh(ObjectNode *node, int flags)
{
    MeshDsc *mesh = MeshOf(node);
    if (!mesh || !mesh->points)
        return 1;
    const int nu = mesh->nu, nv = mesh->nv;
    V3 *p = mesh->points;
    if ((flags & kMeshAlongU) && nu > 1) {
        for (int r = 0; r < nv; ++r)
            for (int j = 0; j < nu / 2; ++j)
                std::swap(p[static_cast<size_t>(r) * nu + j], p[static_cast<size_t>(r) * nu + nu - 1 - j]);
    }
    if ((flags & kMeshAlongV) && nv > 1) {
        for (int c = 0; c < nu; ++c)
            for (int j = 0; j < nv / 2; ++j)
                std::swap(p[static_cast<size_t>(j) * nu + c], p[static_cast<size_t>(nv - 1 - j) * nu + c]);
    }
    return 1;
}
