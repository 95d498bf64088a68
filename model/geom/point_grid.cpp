// Point grids (nu points a row, nv rows): the normal at a grid point from
// its nearest distinct neighbours along both directions, the search for a
// grid point that has one, and row and column copies in and out of a grid.
#include "model/geom/geometry.h"

#include "core/vector_ops.h"
#include "model/geom/bspline.h"

#include <cstddef>

namespace {

constexpr double kMinLength = 0.000001;

inline const V3 &GridAt(const V3 *points, int nu, int iu, int iv)
{
    return points[static_cast<size_t>(iv) * static_cast<size_t>(nu) + static_cast<size_t>(iu)];
}

// Unit vector between P = line[at] and its nearest neighbour at least
// kMinLength away in one direction (step -1 or +1), oriented along the
// direction of increasing index. Zero when no neighbour exists.
V3 Difference(const V3 *points, int nu, int ju, int jv, int alongU, int count, int closed, int step)
{
    V3 d{0.0, 0.0, 0.0};
    const V3 &p = GridAt(points, nu, ju, jv);
    const int at = alongU ? ju : jv;
    for (int k = 1; k <= count - 1; ++k) {
        int index = at + step * k;
        if (closed)
            index = ((index % count) + count) % count;
        else if (index < 0 || index >= count)
            break;
        const V3 &neighbour = alongU ? GridAt(points, nu, index, jv) : GridAt(points, nu, ju, index);
        if (step < 0)
            VecSub(&d, &neighbour, &p);
        else
            VecSub(&d, &p, &neighbour);
        if (VecNormalizeKeepZero(&d) > kMinLength)
            break;
    }
    return d;
}

}  // namespace

int GridPointNormal(V3 *out, const V3 *points, int nu, int nv, int iu, int iv, int closed)
{
    const int cu = (closed & kGridClosedU) ? 1 : 0, cv = (closed & kGridClosedV) ? 1 : 0;
    V3 du1 = Difference(points, nu, iu, iv, 1, nu, cu, -1);
    V3 du2 = Difference(points, nu, iu, iv, 1, nu, cu, +1);
    V3 dv1 = Difference(points, nu, iu, iv, 0, nv, cv, -1);
    V3 dv2 = Difference(points, nu, iu, iv, 0, nv, cv, +1);
    V3 su, sv;
    VecAdd(&su, &du1, &du2);
    VecAdd(&sv, &dv1, &dv2);
    VecCross(out, &su, &sv);
    return VecNormalizeKeepZero(out) > kMinLength ? 1 : 0;
}

V3 *GridNormal(V3 *out, const V3 *points, int nu, int nv, int iu, int iv, int closed)
{
    const int reach = nu > nv ? nu : nv;
    for (int i = 0; nu > 0 && nv > 0 && i < reach; ++i) {
        const int candidates[4][2] = {{iu - i, iv - i}, {iu - i, iv + i}, {iu + i, iv - i}, {iu + i, iv + i}};
        for (int c = 0; c < (i == 0 ? 1 : 4); ++c) {
            const int ju = candidates[c][0], jv = candidates[c][1];
            if (ju < 0 || ju >= nu || jv < 0 || jv >= nv)
                continue;
            if (GridPointNormal(out, points, nu, nv, ju, jv, closed))
                return out;
        }
    }
    VecSet(out, 1.0, 0.0, 0.0);
    return out;
}

int GridGetLine(V3 *out, const V3 *points, int nu, int nv, int index, int rowFlag)
{
    if (index < 0 || index >= (rowFlag ? nv : nu))
        return 0;
    if (rowFlag) {
        for (int i = 0; i < nu; ++i)
            out[i] = GridAt(points, nu, i, index);
    } else {
        for (int j = 0; j < nv; ++j)
            out[j] = GridAt(points, nu, index, j);
    }
    return 1;
}

int GridPutLine(V3 *points, const V3 *line, int nu, int nv, int index, int rowFlag)
{
    if (index < 0 || index >= (rowFlag ? nv : nu))
        return 0;
    if (rowFlag) {
        for (int i = 0; i < nu; ++i)
            points[static_cast<size_t>(index) * nu + i] = line[i];
    } else {
        for (int j = 0; j < nv; ++j)
            points[static_cast<size_t>(j) * nu + index] = line[j];
    }
    return 1;
}
