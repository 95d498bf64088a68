// Bicubic B-spline surfaces over a control grid: the point and normal at
// (u, v), interpolation, refitting and re-spacing of whole grids row by row
// and column by column, tessellation into a sample grid, and the Bezier net
// of a patch span that the renderer's patch records are built from.
#include "model/geom/bspline.h"

#include "core/checked_alloc.h"
#include "core/vector_ops.h"
#include "model/geom/span_index.h"
#include "platform/vorn/vorn.h"

#include <cstddef>
#include <cstdint>

namespace {

// Module tag handed, with the caller's __LINE__, to each allocation and release below.
constexpr const char *kModule = "res\\bsplines";

// Reduces the closure flags to the 0 or 1 that the one-dimensional curve functions take; U runs
// along a row of nu points, V down a column of nv points.
inline int ClosedU(int closed)
{
    return (closed & kGridClosedU) ? 1 : 0;
}

inline int ClosedV(int closed)
{
    return (closed & kGridClosedV) ? 1 : 0;
}

V3 *AllocPoints(size_t count, int line)
{
    return static_cast<V3 *>(CheckedAlloc(kModule, line, sizeof(V3) * count, 0));
}

// The count must equal the one given to AllocPoints, because the byte size is passed on with the
// release. Null is skipped, so cleanup can run after a partly failed set of allocations.
void FreePoints(V3 *points, size_t count, int line)
{
    if (points)
        VnFree(kModule, line, points, sizeof(V3) * count);
}

// Grids are stored row by row: row 2, column 3 of a grid 5 points wide is index 13. The casts come
// before the product, so large grids do not overflow int.
inline size_t At(int row, int rowLength, int column)
{
    return static_cast<size_t>(row) * static_cast<size_t>(rowLength) + static_cast<size_t>(column);
}

// Cubic Bernstein weights and their derivatives divided by 3.
inline void Bernstein(double s, double w[4])
{
    const double r = 1.0 - s;
    w[0] = r * r * r;
    w[1] = 3.0 * s * r * r;
    w[2] = 3.0 * s * s * r;
    w[3] = s * s * s;
}

// The four weights sum to 0, so moving the whole net leaves the derivative unchanged. At s = 0
// they are -1, 1, 0, 0, the plain difference of the first two points.
inline void BernsteinThirdDerivative(double s, double w[4])
{
    const double r = 1.0 - s;
    w[0] = -r * r;
    w[1] = r * r - 2.0 * s * r;
    w[2] = 2.0 * s * r - s * s;
    w[3] = s * s;
}

}  // namespace

V3 *BSplinePatchPoint(V3 *out, const V3 *grid, int nu, int nv, double u, double v, int closed)
{
    // Scales u to whole spans plus a local remainder: with 5 spans, u = 0.5 gives 2.5, which is
    // span 2 at local parameter 0.5.
    const double x = u * BSplineSpanCount(nu, ClosedU(closed));
    const double y = v * BSplineSpanCount(nv, ClosedV(closed));
    const int iu = SpanIndex(x), iv = SpanIndex(y);
    V3 block[16];
    GatherPatchPoints(block, grid, nu, nv, iu, iv);
    return BSplinePatchSpanPoint(out, block, x - iu, y - iv);
}

// Crosses the tangents along u and v, moving inward where the surface is degenerate. The result is
// not rescaled: its length is the sine of the angle between the two tangents. Grids under 2 by 2
// and failed allocations give (1, 0, 0).
V3 *BSplinePatchNormal(V3 *out, const V3 *grid, int nu, int nv, double u, double v, int closed)
{
    VecSet(out, 1.0, 0.0, 0.0);
    if (nu < 2 || nv < 2)
        return out;
    V3 *row = AllocPoints(nu, __LINE__);
    V3 *column = row ? AllocPoints(nv, __LINE__) : nullptr;
    if (!column) {
        FreePoints(row, nu, __LINE__);
        return out;
    }
    const int cu = ClosedU(closed), cv = ClosedV(closed);
    // Half the shorter side. As each move is 1/nu or 1/nv toward the far half, a start in 0 .. 1
    // cannot leave that range.
    const int tries = (nv / 2 < nu / 2) ? nv / 2 : nu / 2;
    const double du = u > 0.5 ? -1.0 / nu : 1.0 / nu;
    const double dv = v > 0.5 ? -1.0 / nv : 1.0 / nv;
    for (int attempt = 0; attempt < tries; ++attempt) {
        V3 tangentV{0.0, 0.0, 0.0}, tangentU{0.0, 0.0, 0.0};
        // Along v: the column of row points at u', moved across the grid
        // until the column gives a tangent.
        const double stepU = u > 0.5 ? -1.0 / nu : 1.0 / nu;
        double uu = u;
        // Only the curve's position across the grid moves; the tangent is still taken at the
        // requested v.
        for (int k = 0; k < nu / 2; ++k) {
            for (int r = 0; r < nv; ++r)
                BSplineCurvePoint(&column[r], grid + At(r, nu, 0), nu, uu, cu);
            if (BSplineCurveTangent(&tangentV, column, nv, v, cv))
                break;
            uu += stepU;
        }
        const double stepV = v > 0.5 ? -1.0 / nv : 1.0 / nv;
        double vv = v;
        // Where a whole surface row shrinks to one point, as at a pole, the row has no direction
        // along u, so nearby rows are tried. The column buffer can be reused because tangentV is
        // already computed.
        for (int k = 0; k < nv / 2; ++k) {
            for (int c = 0; c < nu; ++c) {
                for (int r = 0; r < nv; ++r)
                    column[r] = grid[At(r, nu, c)];
                BSplineCurvePoint(&row[c], column, nv, vv, cv);
            }
            if (BSplineCurveTangent(&tangentU, row, nu, u, cu))
                break;
            vv += stepV;
        }
        VecNormalize(&tangentU);
        VecNormalize(&tangentV);
        VecCross(out, &tangentU, &tangentV);
        // Nearly parallel tangents span no plane, so both parameters move and the search repeats.
        if (VecLength(out) > 0.0001)
            break;
        u += du;
        v += dv;
    }
    FreePoints(column, nv, __LINE__);
    FreePoints(row, nu, __LINE__);
    return out;
}

// Works in place, rows first and then columns on the result of the rows. An empty grid counts as
// success; 0 is returned only when the column buffer cannot be allocated.
int BSplineInterpolateGrid(V3 *grid, int nu, int nv, int closed)
{
    if (nu < 1 || nv < 1)
        return 1;
    V3 *line = AllocPoints(nv, __LINE__);
    if (!line)
        return 0;
    for (int r = 0; r < nv; ++r)
        BSplineInterpolate(grid + At(r, nu, 0), nu, ClosedU(closed));
    for (int c = 0; c < nu; ++c) {
        for (int r = 0; r < nv; ++r)
            line[r] = grid[At(r, nu, c)];
        // A column whose solve reports 0 keeps the values from the row pass.
        if (BSplineInterpolate(line, nv, ClosedV(closed))) {
            for (int r = 0; r < nv; ++r)
                grid[At(r, nu, c)] = line[r];
        }
    }
    FreePoints(line, nv, __LINE__);
    return 1;
}

// Changes the row length first, then the column length. Going from 10 by 8 to 4 by 5 passes
// through a middle grid of 4 by 8. The input is read completely before out is written, so the two
// may share storage. Empty sizes return 0 here.
int BSplineRefitGrid(V3 *out, const V3 *in, int newNu, int newNv, int oldNu, int oldNv, int closed)
{
    if (newNu < 1 || newNv < 1 || oldNu < 1 || oldNv < 1)
        return 0;
    V3 *middle = AllocPoints(static_cast<size_t>(newNu) * oldNv, __LINE__);
    V3 *columnIn = middle ? AllocPoints(oldNv, __LINE__) : nullptr;
    V3 *columnOut = columnIn ? AllocPoints(newNv, __LINE__) : nullptr;
    // Each allocation depends on the one before, so this single test catches a failure of any of
    // the three.
    if (!columnOut) {
        FreePoints(columnIn, oldNv, __LINE__);
        FreePoints(middle, static_cast<size_t>(newNu) * oldNv, __LINE__);
        return 0;
    }
    for (int r = 0; r < oldNv; ++r)
        BSplineRefit(middle + At(r, newNu, 0), in + At(r, oldNu, 0), newNu, oldNu, ClosedU(closed));
    for (int c = 0; c < newNu; ++c) {
        for (int r = 0; r < oldNv; ++r)
            columnIn[r] = middle[At(r, newNu, c)];
        BSplineRefit(columnOut, columnIn, newNv, oldNv, ClosedV(closed));
        for (int r = 0; r < newNv; ++r)
            out[At(r, newNu, c)] = columnOut[r];
    }
    FreePoints(columnOut, newNv, __LINE__);
    FreePoints(columnIn, oldNv, __LINE__);
    FreePoints(middle, static_cast<size_t>(newNu) * oldNv, __LINE__);
    return 1;
}

// Equalizes the rows from in to out, then the columns of out through two buffers. The first
// failure stops both passes and returns 0, leaving out partly processed; an empty grid returns 1.
int BSplineFitGrid(V3 *out, const V3 *in, int nu, int nv, int closed)
{
    if (nu < 1 || nv < 1)
        return 1;
    V3 *columnIn = AllocPoints(nv, __LINE__);
    V3 *columnOut = columnIn ? AllocPoints(nv, __LINE__) : nullptr;
    int result = columnOut ? 1 : 0;
    for (int r = 0; result && r < nv; ++r)
        result = BSplineEqualize(out + At(r, nu, 0), in + At(r, nu, 0), nu, ClosedU(closed));
    for (int c = 0; result && c < nu; ++c) {
        for (int r = 0; r < nv; ++r)
            columnIn[r] = out[At(r, nu, c)];
        result = BSplineEqualize(columnOut, columnIn, nv, ClosedV(closed));
        for (int r = 0; result && r < nv; ++r)
            out[At(r, nu, c)] = columnOut[r];
    }
    FreePoints(columnOut, nv, __LINE__);
    FreePoints(columnIn, nv, __LINE__);
    return result;
}

// Writes count samples per span in each direction, at local parameters 0, 1/count and so on. The
// end of a span is left to the start of the next, so joints are evaluated once.
int BSplinePatchTessellate(V3 *out, const V3 *grid, int nu, int nv, int width, int height, int count,
                           int closed)
{
    const int cu = ClosedU(closed), cv = ClosedV(closed);
    const int spansU = BSplineSpanCount(nu, cu), spansV = BSplineSpanCount(nv, cv);
    if (count < 1 || spansU == 0 || spansV == 0)
        return 0;
    // An open direction needs one more sample for its far end: 3 spans at count 4 take 13 samples
    // open, 12 closed. The 64-bit product cannot wrap, and passing the test also keeps the int
    // sample indices below in range.
    const int64_t needW = static_cast<int64_t>(count) * spansU + (cu ? 0 : 1);
    const int64_t needH = static_cast<int64_t>(count) * spansV + (cv ? 0 : 1);
    if (width < needW || height < needH)
        return 0;
    V3 block[16];
    for (int q = 0; q < spansV; ++q) {
        for (int p = 0; p < spansU; ++p) {
            GatherPatchPoints(block, grid, nu, nv, p, q);
            for (int k = 0; k < count; ++k)
                for (int i = 0; i < count; ++i)
                    BSplinePatchSpanPoint(&out[At(q * count + k, width, p * count + i)], block,
                                          static_cast<double>(i) / count, static_cast<double>(k) / count);
        }
    }
    // The far edge of an open direction is the last span at local parameter 1. It goes into the
    // last row or column of out, which adjoins the other samples only when the size given is
    // exactly the size needed.
    if (!cv) {
        for (int p = 0; p < spansU; ++p) {
            GatherPatchPoints(block, grid, nu, nv, p, spansV - 1);
            for (int i = 0; i < count; ++i)
                BSplinePatchSpanPoint(&out[At(height - 1, width, p * count + i)], block,
                                      static_cast<double>(i) / count, 1.0);
        }
    }
    if (!cu) {
        for (int q = 0; q < spansV; ++q) {
            GatherPatchPoints(block, grid, nu, nv, spansU - 1, q);
            for (int k = 0; k < count; ++k)
                BSplinePatchSpanPoint(&out[At(q * count + k, width, width - 1)], block, 1.0,
                                      static_cast<double>(k) / count);
        }
    }
    // Both edge loops stop before their last sample, so the shared corner is set separately.
    if (!cu && !cv) {
        GatherPatchPoints(block, grid, nu, nv, spansU - 1, spansV - 1);
        BSplinePatchSpanPoint(&out[At(height - 1, width, width - 1)], block, 1.0, 1.0);
    }
    return 1;
}

// Converts the four rows, then the four columns of that result, keeping the 4 by 4 layout. Since
// rows holds the whole intermediate net, out may be the same array as block.
void BSplinePatchToBezier(V3 *out, const V3 *block)
{
    V3 rows[16];
    for (int j = 0; j < 4; ++j) {
        const V3 *b = block + 4 * j;
        V3 *r = rows + 4 * j;
        BSplineToBezier(&r[0], &r[1], &r[2], &r[3], &b[0], &b[1], &b[2], &b[3]);
    }
    for (int i = 0; i < 4; ++i)
        BSplineToBezier(&out[i], &out[4 + i], &out[8 + i], &out[12 + i], &rows[i], &rows[4 + i],
                        &rows[8 + i], &rows[12 + i]);
}

// Sums the net with Bernstein weights in one direction and derivative weights in the other. du and
// dv receive a third of the true partial derivatives, which leaves the normal's direction
// unchanged. At u = v = 0 they are bezier[1] - bezier[0] and bezier[4] - bezier[0].
V3 *BezierPatchNormal(V3 *out, const V3 *bezier, double u, double v, V3 *du, V3 *dv)
{
    double bu[4], bv[4], du3[4], dv3[4];
    Bernstein(u, bu);
    Bernstein(v, bv);
    BernsteinThirdDerivative(u, du3);
    BernsteinThirdDerivative(v, dv3);
    V3 su{0.0, 0.0, 0.0}, sv{0.0, 0.0, 0.0};
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            const V3 &p = bezier[j * 4 + i];
            const double wu = bv[j] * du3[i], wv = dv3[j] * bu[i];
            su.x += wu * p.x;
            su.y += wu * p.y;
            su.z += wu * p.z;
            sv.x += wv * p.x;
            sv.y += wv * p.y;
            sv.z += wv * p.z;
        }
    }
    *du = su;
    *dv = sv;
    VecCross(out, &su, &sv);
    const double length = VecLength(out);
    // Parallel or vanishing tangents leave a zero normal instead of dividing by 0.
    if (length != 0.0)
        VecDivBy(out, length);
    return out;
}

// Solves for block[5] so that the patch passes through q at local (0, 0). The basis there is 1, 4,
// 1, 0 over 6 each way, so 36 q is 16 times the centre, 4 times each edge neighbour and once each
// corner. With all neighbours at 0 and q->x = 4, c.x becomes 9. Moving a neighbour afterwards
// breaks the match, so the step must then be repeated.
void BSplinePatchInterpolateStep(const V3 *q, V3 *block)
{
    const V3 *e = block;
    V3 &c = block[5];
    c.x = (36.0 * q->x - 4.0 * (e[1].x + e[4].x + e[6].x + e[9].x) - (e[0].x + e[2].x + e[8].x + e[10].x)) / 16.0;
    c.y = (36.0 * q->y - 4.0 * (e[1].y + e[4].y + e[6].y + e[9].y) - (e[0].y + e[2].y + e[8].y + e[10].y)) / 16.0;
    c.z = (36.0 * q->z - 4.0 * (e[1].z + e[4].z + e[6].z + e[9].z) - (e[0].z + e[2].z + e[8].z + e[10].z)) / 16.0;
}
