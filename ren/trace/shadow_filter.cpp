// Occluder candidates of shadow rays: HitPointSet confirms a root against
// the record's clip tests and CSG tree. The filtering of the light through
// transparent and faded occluders runs the occluder's material layers and
// comes with the shadow tests; until then every confirmed occluder is
// opaque.
#include "ren/trace/shadow_intersect.h"

#include "ren/setup/light_record.h"
#include "ren/setup/render_context.h"
#include "ren/trace/point_rays.h"

int HitPointSet(RenderContext *context, RenderRecord *record)
{
    const V3 &S = context->activeLight->samplePosition, &d = context->ray.direction;
    const double t = context->candidateDistance;
    HitRecord *best = context->bestHit;
    best->point = V3{S.x + t * d.x, S.y + t * d.y, S.z + t * d.z};
    return RecordHoldsPoint(context, record, best->point);
}

int ShadowFilter(RenderContext *, RenderRecord *) { return 0; }
