// Time windows: each unit of time has the window [s, e] stretched to the
// whole unit; before s the local time stays at the unit's start, after e at
// its end. Whole units pass unchanged, so a time beyond 1 keeps counting
// cycles.
#include "anim/gp_context.h"
#include "anim/gp_walk.h"

#include <cmath>

void GpWindowComponent(double *x, double s, double e)
{
    double whole;
    double fraction = std::modf(*x, &whole);
    double d = fraction - s;
    if (!(d >= 0.0))
        d = 0.0;
    double width = std::fabs(e - s);
    if (!(width >= 0.0001))
        width = 1.0;
    d /= width;
    if (d > 1.0)
        d = 1.0;
    *x = whole + d;
}

void GpWindowTime(V3 *b, V3 *c, const V3 *s, const V3 *e, const V3 *p, const V3 *f, int flags)
{
    GpWindowComponent(&b->x, s->x, e->x);
    GpWindowComponent(&b->y, s->y, e->y);
    GpWindowComponent(&b->z, s->z, e->z);
    b->x *= f->x;
    b->y *= f->y;
    b->z *= f->z;
    *c = *b;
    if (flags & 0x1) {
        // Compressed so that the last frame ends one frame step short of 1;
        // without a frame count of at least 1 there is no step to leave.
        GpContext *gp = GpCurrent();
        if (gp && gp->frames >= 1) {
            double factor = 1.0 - 1.0 / gp->frames;
            c->x *= factor;
            c->y *= factor;
            c->z *= factor;
        }
    }
    b->x += p->x;
    b->y += p->y;
    b->z += p->z;
    c->x += p->x;
    c->y += p->y;
    c->z += p->z;
}
