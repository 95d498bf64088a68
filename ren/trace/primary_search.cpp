// FindPrimaryHit, FindPrimaryHitBeyond and the item intersections (see
// primary_search.h).
#include "ren/trace/primary_search.h"

#include "ren/render_context.h"
#include "ren/render_record.h"
#include "ren/setup/coverage_mask.h"
#include "ren/setup/item_lists.h"
#include "ren/trace/intersect_surfaces.h"
#include "ren/trace/patch_subdivide.h"
#include "ren/trace/ray_frame.h"

#include <bit>

namespace {

// Search starts the best distance here, so until a first hit is taken, every item whose near
// distance is below 2147483647 gets intersected.
constexpr double kNoHit = 2147483647.0;

// A record of a motion-blurred level belongs to the sub-sample of its copy
// number.
bool InOtherSubSample(const RenderContext *context, const RenderRecord *record)
{
    // Copy number 0 marks a record that takes part in every sub-sample. Copy n is intersected only
    // in sub-sample n - 1, so copy 3 is seen while subSample is 2.
    return record->blurCopy != 0 && record->blurCopy - 1 != context->subSample;
}

// Patches seen by primary rays (kind 217). In the hierarchy walks a patch
// small on screen is passed over where the screen position lies outside
// its rectangle, and the box test looks only at the faces the ray enters
// by (the surface lies wholly in front of the eye).
int IntersectPatchItem(RenderContext *context, RenderItem *item, bool inGroup)
{
    const auto *terms = reinterpret_cast<const PatchItemTerms *>(ItemTerms(item));
    // A patch without a rectangle, or one reached through the plain list, is never rejected by
    // screen position. The rectangle's borders count as inside.
    if (inGroup && terms->rect) {
        const ScreenRect &r = *terms->rect;
        const double x = context->screenX, y = context->screenY;
        if (x < r.minX || x > r.maxX || y < r.minY || y > r.maxY)
            return 0;
    }
    // The frame is built at most once per ray: Search clears the flag, and the first patch or
    // triangle set that needs the frame builds it for those after it.
    if (!context->rayFrameValid)
        SetupRayFrame(context);
    context->patchBoxTest = inGroup ? &RayBoxEntryTest : &RayBoxTest;
    context->patchTransform = &TransformToRayFrame;
    context->patchAccept = context->acceptHit;
    return PrimaryPatchSearch(context, item->record, terms->oneSided != 0, &PatchSubdivideHitStatus);
}

// useMin reaches only the plane and quadric kinds. Triangle sets compare with triangleMinDistance
// whatever its value, and inGroup matters to patches alone. A kind not listed counts as a miss.
int IntersectByKind(RenderContext *context, RenderItem *item, bool useMin, bool inGroup)
{
    RenderRecord *record = item->record;
    if (InOtherSubSample(context, record))
        return 0;
    const int kind = record->kind;
    if ((kind >= 110 && kind <= 116) || (kind >= 210 && kind <= 216))
        return IntersectPlaneItem(context, item, useMin);
    if (kind == RK_SPHERE)
        return IntersectSphereItem(context, item, useMin);
    if (kind >= 130 && kind <= 136)
        return IntersectCylinderItem(context, item, useMin);
    if (kind == RK_ELLIPTIC_CYLINDER)
        return IntersectEllipticCylinderItem(context, item, useMin);
    if (kind >= 150 && kind <= 156)
        return IntersectConeItem(context, item, useMin);
    if (kind == RK_ELLIPTIC_CONE)
        return IntersectEllipticConeItem(context, item, useMin);
    if ((kind >= 170 && kind <= 176) || (kind >= 190 && kind <= 196))
        return IntersectAxialQuadricItem(context, item, useMin);
    if (kind == RK_GENERAL_HYPERBOLOID || kind == RK_ELLIPSOID)
        return IntersectTriaxialItem(context, item, useMin);
    if (kind == RK_TRIANGLE_BATCH || kind == RK_SMOOTH_TRIANGLE_BATCH)
        return IntersectTrisetItem(context, item);
    if (kind == RK_PATCH)
        return IntersectPatchItem(context, item, inGroup);
    return 0;
}

bool CellCovered(const RenderContext *context, const uint8_t *mask)
{
    // A null mask covers no cell, so a group without a map is skipped with all its children.
    return mask && (mask[context->cellByte] & context->cellBit);
}

// The walk and the hand-over, inlined into the perspective search; the
// exported forms below serve the parallel search.
inline void TakeCandidateInline(RenderContext *context, RenderItem *item, int code, RenderItem **found)
{
    context->scratchHit->rootCode = code;
    if (!code)
        return;
    // The two records are exchanged by pointer, and the old best becomes the next item's scratch
    // space. Distances are not compared here, so an intersection may return non-zero only for a
    // hit nearer than the best. A triangle set, which swaps records while it runs, swaps them back
    // before returning for this reason.
    HitRecord *won = context->scratchHit;
    context->scratchHit = context->bestHit;
    context->bestHit = won;
    *found = item;
}

int WalkGroups(RenderContext *context, GroupNode *node, RenderItem **found, ItemFn intersect)
{
    if (!CellCovered(context, static_cast<const uint8_t *>(node->map)))
        return 0;
    // The flag decides what firstChild points to, groups or items, so it must agree with the chain
    // before either cast is made.
    if (!node->itemChildren) {
        auto *child = static_cast<GroupNode *>(node->firstChild);
        for (int i = 0; i < node->count && child; ++i, child = child->next)
            if (WalkGroups(context, child, found, intersect))
                return 1;
        return 0;
    }
    auto *item = static_cast<RenderItem *>(node->firstChild);
    for (int i = 0; i < node->count && item; ++i, item = item->next) {
        // An equal distance stops the walk too: with the best hit at 5.0, an item starting at 5.0
        // is not tried. The 1 is passed up through every level and ends the whole walk.
        if (!(item->nearDistance < context->bestHit->distance))
            return 1;
        const RenderRecord *record = item->record;
        // An item without an outline mask is passed over here, not intersected.
        if (record->outlineMask && CellCovered(context, *record->outlineMask))
            TakeCandidateInline(context, item, intersect(context, item), found);
    }
    return 0;
}

// The items of the cell's list in chain order: those WalkGroups
// intersects, with the same stop at the first item as far as the best hit.
void WalkCellItems(RenderContext *context, RenderItem **found, ItemFn intersect)
{
    // Cells are numbered from the lowest bit of each byte: byte 3 with bit 0x10 gives 3 * 8 + 4 =
    // 28. cellBit must have exactly one bit set.
    const size_t cell = static_cast<size_t>(context->cellByte) * 8 + static_cast<size_t>(std::countr_zero(context->cellBit));
    RenderItem *const *item = context->bandCellItems + context->bandCellStart[cell];
    // The next cell's start ends this list, so the table needs one entry more than there are
    // cells; equal starts mean an empty list.
    RenderItem *const *end = context->bandCellItems + context->bandCellStart[cell + 1];
    for (; item != end && (*item)->nearDistance < context->bestHit->distance; ++item)
        TakeCandidateInline(context, *item, intersect(context, *item), found);
}

RenderItem *Search(RenderContext *context, ItemFn inGroup)
{
    // Only the distance is reset. The other fields keep values from earlier rays, so a null
    // result, not the record, tells that nothing was hit.
    context->bestHit->distance = kNoHit;
    context->rayFrameValid = 0;
    RenderItem *found = nullptr;
    if (context->groupRoot && context->bandCellStart)
        WalkCellItems(context, &found, inGroup);
    else if (context->groupRoot)
        WalkGroups(context, context->groupRoot, &found, inGroup);
    // This walk starts with the best distance left by the outlined items, so a near hit there can
    // end it at once. IntersectItem applies the minimum distance even for a fresh ray.
    for (RenderItem *item = context->plainItems; item && item->nearDistance < context->bestHit->distance;
         item = item->next)
        TakeCandidateInline(context, item, IntersectItem(context, item), &found);
    return found;
}

}  // namespace

void TakeCandidate(RenderContext *context, RenderItem *item, int code, RenderItem **found)
{
    TakeCandidateInline(context, item, code, found);
}

int WalkGroupNodes(RenderContext *context, GroupNode *node, RenderItem **found, ItemFn intersect)
{
    return WalkGroups(context, node, found, intersect);
}

int IntersectItem(RenderContext *context, RenderItem *item) { return IntersectByKind(context, item, true, false); }

int IntersectPrimitiveInGroup(RenderContext *context, RenderItem *item)
{
    return IntersectByKind(context, item, true, true);
}

int IntersectPrimitiveNoMin(RenderContext *context, RenderItem *item)
{
    return IntersectByKind(context, item, false, true);
}

RenderItem *FindPrimaryHit(RenderContext *context) { return Search(context, IntersectPrimitiveNoMin); }

RenderItem *FindPrimaryHitBeyond(RenderContext *context)
{
    RenderItem *found = Search(context, IntersectPrimitiveInGroup);
    // The intersections read these minimums during the search, so they can be put back only after
    // it. This happens on a miss as well, and a caller must set both again before each repeated
    // search.
    context->triangleMinDistance = 0.001;
    context->primaryMinDistance = 0.0;
    return found;
}
