// The bounding-sphere hierarchy of the rays that do not start at the eye:
// the bounded records are grouped in list order into spheres of at most the
// fan-out limit, a group closing when its sphere would more than double,
// and the spheres again level by level up to one root. Radii end squared.
#include "ren/setup/item_lists.h"
#include "ren/setup/light_buffers.h"

#include "core/host.h"
#include "core/vector_ops.h"
#include "model/object_node.h"
#include "ren/render_abort.h"
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/render_record.h"

#include <cmath>

namespace {

// Common view through which GroupLevel handles records, spheres and casters alike; centre points
// into the source instead of copying it.
struct Element {
    void *at;
    const V3 *centre;
    double radius;
};

Element RecordElement(RenderRecord *r) { return Element{r, &r->centre, r->boundRadius}; }
Element SphereElement(BoundSphere *s) { return Element{s, &s->centre, s->radius}; }

// Groups one level's chain (records or spheres) into a new chain of spheres;
// null when memory fails.
template <class T, class Next, class Make>
BoundSphere *GroupLevel(RenderContext *context, T *first, Next next, Make element, uint8_t childRecords)
{
    const int fanOut = context->fanOut ? context->fanOut : 5;
    BoundSphere *head = nullptr, *last = nullptr;
    T *start = first;
    while (start) {
        Element e = element(start);
        V3 centre = *e.centre;
        double radius = e.radius;
        int count = 1;
        T *at = next(start);
        while (at && count < fanOut) {
            Element f = element(at);
            V3 united;
            const double r = UniteSpheres(&centre, radius, f.centre, f.radius, &united);
            // With a limit of two or more, the second child is taken however far off it lies, so
            // the levels shrink quickly. Two unit spheres 10 apart give radius 6; a third is
            // refused if it would need more than 12.
            if (count >= 2 && r > 2.0 * radius)
                break;
            centre = united, radius = r, ++count;
            at = next(at);
        }
        // A run that reaches the end of the chain joins the sphere before it, so the last sphere
        // may exceed the limit: with 5, ten close records end as one sphere of ten children.
        if (!at && last) {
            V3 united;
            last->radius = UniteSpheres(&last->centre, last->radius, &centre, radius, &united);
            last->centre = united;
            last->childCount = static_cast<uint16_t>(last->childCount + count);
            break;
        }
        BoundSphere *sphere = NewBoundSphere(context);
        if (!sphere)
            return nullptr;
        // Children stay linked in their level's chain; the sphere keeps just the first and the
        // count.
        sphere->firstChild = start;
        sphere->childRecords = childRecords;
        sphere->childCount = static_cast<uint16_t>(count);
        sphere->centre = centre;
        sphere->radius = radius;
        (last ? last->next : head) = sphere;
        last = sphere;
        start = at;
    }
    // An empty chain gives null too, which a caller must tell apart from failed memory.
    return head;
}

// Run once per finished tree, since a second pass would square again. The count bounds the loop
// because next runs on into the children of the following sphere; records are left alone.
void SquareRadii(BoundSphere *sphere)
{
    sphere->radius *= sphere->radius;
    if (sphere->childRecords)
        return;
    auto *child = static_cast<BoundSphere *>(sphere->firstChild);
    for (int i = 0; i < sphere->childCount && child; ++i, child = child->next)
        SquareRadii(child);
}

uint32_t OwnerFlags(const RenderRecord *r)
{
    return r->owner && r->owner->attr ? r->owner->attr->flags : 0;
}

}  // namespace

// If one sphere contains the other, the larger is the answer. Otherwise, radii 1 and 2 at distance
// 5 give R = (5 + 1 + 2) / 2 = 4, centred 2 from c2 on the line through both centres.
double UniteSpheres(const V3 *c1, double r1, const V3 *c2, double r2, V3 *centre)
{
    const double D = PointDistance(c1, c2);
    if (r2 > r1 && r2 > r1 + D) {
        *centre = *c2;
        return r2;
    }
    if (r1 >= r2 + D) {
        *centre = *c1;
        return r1;
    }
    const double R = (D + r1 + r2) / 2.0;
    V3 d;
    VecSub(&d, c2, c1);
    // D cannot be 0 here: for coinciding centres one of the two containment tests has already
    // returned.
    VecScaleBy(&d, (R - r2) / D);
    VecAdd(centre, c2, &d);
    return R;
}

BoundSphere *NewBoundSphere(RenderContext *context) { return PoolNew<BoundSphere>(context, &context->mainPool); }

void SplitRecordList(RenderContext *context)
{
    RenderRecord **link = &context->boundedRecords;
    while (RenderRecord *r = *link) {
        // Such records leave both lists, so their radius is squared here, out of reach of the loop
        // in BuildBoundHierarchy.
        if (OwnerFlags(r) & OF_NO_SECONDARY) {
            *link = r->next;
            r->next = nullptr;
            r->boundRadius *= r->boundRadius;
        } else if (r->boundRadius == 0.0) {
            *link = r->next;
            r->next = context->unboundedRecords;
            context->unboundedRecords = r;
        } else {
            link = &r->next;
        }
    }
}

int BuildBoundHierarchy(RenderContext *context)
{
    RenderRecord *list = context->boundedRecords;
    if (!list)
        return 0;
    if (context->recordCount != 0 || context->settings.renderMode == RENDER_LIGHTS) {
        if (list->next) {
            BoundSphere *level = GroupLevel(
                context, list, [](RenderRecord *r) { return r->next; }, RecordElement, 1);
            if (!level)
                return 3;
            if (RenderSetupAborted(context))
                return 1;
            if (context->progress)
                ProgressUpdate(context->hostWindow, context->progress, context->progress->text, 77);
            while (level->next) {
                level = GroupLevel(
                    context, level, [](BoundSphere *s) { return s->next; }, SphereElement, 0);
                if (!level)
                    return 3;
            }
            // Squaring waits until the root exists, because UniteSpheres adds plain radii to
            // distances.
            context->sphereRoot = level;
            SquareRadii(level);
        } else {
            // A single record needs no sphere and joins the unbounded list; its radius is squared
            // here because the loop below then finds an empty list.
            context->boundedRecords = nullptr;
            list->next = context->unboundedRecords;
            context->unboundedRecords = list;
            list->boundRadius *= list->boundRadius;
        }
    }
    for (RenderRecord *r = context->boundedRecords; r; r = r->next)
        r->boundRadius *= r->boundRadius;
    return 0;
}

// The root comes back with plain radii; SquareSphereRadii is the separate last step.
BoundSphere *GroupBoundSpheres(RenderContext *context, BoundSphere *level)
{
    while (level && level->next)
        level = GroupLevel(
            context, level, [](BoundSphere *s) { return s->next; }, SphereElement, 0);
    return level;
}

void SquareSphereRadii(BoundSphere *root)
{
    if (root)
        SquareRadii(root);
}

// Builds one level only, from record radii that must still be unsquared; GroupBoundSpheres can
// take it up to a root.
BoundSphere *GroupCasterSpheres(RenderContext *context, CasterNode *first)
{
    return GroupLevel(
        context, first, [](CasterNode *c) { return c->next; },
        [](CasterNode *c) { return Element{c, &c->record->centre, c->record->boundRadius}; }, 1);
}
