// Root selection (see root_selection.h). One routine serves all seven
// forms; they differ in whether the minimum distance applies, whether the
// roots swap for a non-positive A and whether the far root needs the
// record's both-roots flag.
#include "ren/trace/root_selection.h"

#include "ren/render_context.h"
#include "ren/render_record.h"

#include <cmath>

namespace {

enum : unsigned {
    USE_MIN = 1,        // apply the primary minimum distance
    SIGNED = 2,         // roots change places when A is not positive
    FAR_NEEDS_FLAG = 4  // a rejected near root tries the far one only with the flag
};

int SelectRoot(RenderContext *context, RenderRecord *record, double A, double B, unsigned mode)
{
    HitRecord *scratch = context->scratchHit;
    const double best = context->bestHit->distance;
    const double disc = scratch->discriminant;
    if (!(disc > 0.0))
        return 0;  // a tangent ray misses; so does a NaN
    const double s = std::sqrt(disc);
    scratch->discriminant = s;
    const bool swap = (mode & SIGNED) && !(A > 0.0);
    const double t1 = (swap ? B + s : B - s) / A;
    const double t2 = (swap ? B - s : B + s) / A;
    const bool farAllowed = !(mode & FAR_NEEDS_FLAG) || record->bothRoots;
    scratch->distance = t1;
    if (!(mode & USE_MIN) || t1 > context->primaryMinDistance) {
        if (best < t1)
            return 0;
        if (context->acceptHit(context, record))
            return 1;
        if (!farAllowed)
            return 0;
        scratch->distance = t2;
        return t2 < best && context->acceptHit(context, record) ? 2 : 0;
    }
    // The near root lies at or behind the minimum: the far root is the only
    // candidate, whatever the flag says.
    scratch->distance = t2;
    return t2 > context->primaryMinDistance && t2 < best && context->acceptHit(context, record) ? 2 : 0;
}

}  // namespace

int QuadricRootsScaled(RenderContext *context, RenderRecord *record, double A, double B)
{
    return SelectRoot(context, record, A, B, USE_MIN | FAR_NEEDS_FLAG);
}

int QuadricRootsSigned(RenderContext *context, RenderRecord *record, double A, double B)
{
    return SelectRoot(context, record, A, B, USE_MIN | SIGNED);
}

int QuadricRootsScaledNoMin(RenderContext *context, RenderRecord *record, double A, double B)
{
    return SelectRoot(context, record, A, B, FAR_NEEDS_FLAG);
}

int QuadricRootsSignedNoMin(RenderContext *context, RenderRecord *record, double A, double B)
{
    return SelectRoot(context, record, A, B, SIGNED);
}

int QuadricRoots(RenderContext *context, RenderRecord *record, double B)
{
    return SelectRoot(context, record, 1.0, B, USE_MIN | FAR_NEEDS_FLAG);
}

int QuadricRootsNoMin(RenderContext *context, RenderRecord *record, double B)
{
    return SelectRoot(context, record, 1.0, B, FAR_NEEDS_FLAG);
}

int QuadricRootsNear(RenderContext *context, RenderRecord *record, double B)
{
    return SelectRoot(context, record, 1.0, B, USE_MIN);
}
