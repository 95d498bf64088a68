// Geometry shared by the record builders and the inside tests.
#include "ren/setup/record_geometry.h"

#include "ren/render_context.h"

// Classifies directions by their exactly zero components, finds where two lines meet by solving a
// 2D projection, and turns the quality settings into a subdivision count.
int NormalClass(const V3 *v)
{
    if (v->x != 0.0) {
        if (v->y != 0.0)
            return v->z != 0.0 ? 0 : 4;
        return v->z != 0.0 ? 5 : 1;
    }
    if (v->y == 0.0)
        return 3;
    return v->z != 0.0 ? 6 : 2;
}

V3 *LineIntersection(const V3 *p1, const V3 *p2, const V3 *d1, const V3 *d2, V3 *out)
{
    // Solve p1 + f d1 = p2 + g d2 in one projection (components i, j).
    const double a[3][2] = {{d1->x, d1->y}, {d1->x, d1->z}, {d1->y, d1->z}};
    const double b[3][2] = {{d2->x, d2->y}, {d2->x, d2->z}, {d2->y, d2->z}};
    const double w[3][2] = {{p2->x - p1->x, p2->y - p1->y}, {p2->x - p1->x, p2->z - p1->z},
                            {p2->y - p1->y, p2->z - p1->z}};
    double f = 0.0;
    for (int k = 0; k < 3; ++k) {
        const double cross = a[k][0] * b[k][1] - a[k][1] * b[k][0];
        if (cross != 0.0) {
            // This is Cramer's rule for f. From the origin along x, against a line through (2, -1,
            // 0) along y, w is (2, -1), cross is 1 and f is 2. The component left out of the
            // projection is not checked.
            f = (w[k][0] * b[k][1] - w[k][1] * b[k][0]) / cross;
            break;
        }
    }
    *out = V3{p1->x + f * d1->x, p1->y + f * d1->y, p1->z + f * d1->z};
    return out;
}

int MeshSubdivisionLevel(const RenderContext *context)
{
    const int s = context->settings.patchQuality;
    int level;
    if (context->settings.renderMode == RENDER_GREY)
        level = s + 1;
    else
        level = (context->settings.flags & RS_TESSELLATE) ? s + 2 : s + 3;
    // A negative quality setting could otherwise give no points at all.
    return level < 1 ? 1 : level;
}
