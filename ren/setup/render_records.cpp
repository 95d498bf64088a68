// The common machinery of render records: making and counting them, filing
// them for primary rays under an outline, their test chains and sides, and
// the plane records every planar face starts from.
#include "ren/render_record.h"

#include "core/error.h"
#include "core/vector_ops.h"
#include "model/object_node.h"
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/setup/inside_test.h"
#include "ren/setup/item_lists.h"
#include "ren/setup/prepare_objects.h"
#include "ren/setup/record_geometry.h"
#include "ren/setup/screen_outline.h"

#include <cmath>

namespace {

// Creates render records from the context's pool, gives them shape, inside tests and side flags,
// and files them for primary rays. A record takes its shadow and root flags from its owner's
// attributes when it is made. Plane geometry has to be set before the face side is chosen, since
// that choice reads the stored normal and replaces the side flag. Filing comes with an outline
// mask where the record covers a limited part of the screen. The filing and test functions answer
// 0 for failure and 1 otherwise, including when there is nothing to file.
constexpr const char *kModule = "ren\\masu1";

// Content bit: a material layer with transparency.
constexpr uint16_t kContentTransparent = 0x20;
// Content bit: a layer with a brilliance value (met by rays from a point).
constexpr uint16_t kContentBrilliant = 0x40;

}  // namespace

RenderRecord *NewRenderRecord(RenderContext *context, RenderNode *node, uint32_t flags, size_t size)
{
    // The code below only sets bits and leaves other fields alone, so it needs the pool's memory
    // to arrive zeroed. size is that of the whole derived record, not of the common part.
    auto *record = static_cast<RenderRecord *>(PoolAlloc(context, &context->mainPool, size));
    if (!record)
        return nullptr;
    record->owner = node;
    record->memberFlag = static_cast<uint8_t>(flags & BUILD_SURFACE_ONLY);
    const NodeAttributes *attr = node ? node->attr : nullptr;
    const uint32_t objectFlags = attr ? attr->flags : 0;
    const uint16_t content = attr ? attr->contentBits : 0;
    if (content & CONTENT_BOTH_ROOTS)
        record->bothRoots = 1;
    if ((objectFlags & OF_CASTS_NO_SHADOW) || context->settings.renderMode == RENDER_LIGHTS)
        record->recFlags |= REC_NO_SHADOW;
    if (objectFlags & OF_MARK_RECORDS)
        record->recFlags |= REC_SHADOW_OFFSET;
    ++context->recordTotal;
    if (content & kContentBrilliant)
        ++context->recordCount;
    // The counters rise when a record is made, whether or not it is filed later. A record without
    // an owner has no flags and so counts as a caster.
    if (!(objectFlags & OF_NO_SHADOW_TEST))
        ++context->casterCount;
    return record;
}

int RegisterRecord(RenderContext *context, RenderNode *node, RenderRecord *record)
{
    if (!record)
        return 1;
    // A mask of the record's own takes precedence over the node's, and having either one forces
    // the outlined class.
    if (!record->outlineMask && node->outline)
        record->outlineMask = &node->outline->mask;
    const int screenClass = record->outlineMask ? int{SCREEN_OUTLINED} : int{node->screenClass};
    if (screenClass == SCREEN_OUTLINED && !record->outlineMask)
        return 1;
    return AddRenderRecord(context, record, screenClass);
}

int RegisterRecordOutline(RenderContext *context, RenderNode *node, RenderRecord *record, const V3 *points, int n)
{
    if (!record || node->screenClass == SCREEN_OFF)
        return 1;
    ScreenOutline *outline = nullptr;
    const int screenClass = ProjectBoundPoints(context, points, &outline, n);
    if (screenClass == SCREEN_NO_MEMORY)
        return 0;
    if (screenClass == SCREEN_OFF)
        return 1;
    // The record points into the outline, which therefore has to live as long as the record does.
    // For other classes no mask is set here and RegisterRecord falls back on the node's.
    if (screenClass == SCREEN_OUTLINED && outline) {
        outline->next = node->outlines;
        node->outlines = outline;
        record->outlineMask = &outline->mask;
    }
    return RegisterRecord(context, node, record);
}

int RecordAddTest(RenderRecord *record, InsideTest *test)
{
    // Answering 0 for a null test lets callers pass on a builder's result directly and report its
    // failure.
    if (!test)
        return 0;
    // Tests go in at the head, so the chain runs in reverse order of adding. The link is
    // overwritten, so a test can belong to one chain only.
    test->next = record->tests;
    record->tests = test;
    return 1;
}

int RecordAddCapTest(RenderContext *context, RenderRecord *record, const V3 cap[4])
{
    V3 n2;
    VecNegateTo(&n2, &cap[3]);
    return RecordAddTest(record, InsideTestWedge(context, &cap[0], &cap[1], &cap[2], &n2));
}

void MarkOneSided(RenderRecord *record, uint32_t flags)
{
    if (!record || !record->owner || !record->owner->attr) {
        SetErrorPos(kModule, 131);
        ShowError(2060);
        return;
    }
    // The flag is withheld for bare surfaces, inverted objects and transparent materials.
    if (flags & (BUILD_SURFACE_ONLY | BUILD_INVERTED))
        return;
    if (record->owner->attr->contentBits & kContentTransparent)
        return;
    record->recFlags |= REC_ONE_SIDED;
}

void SetFaceSide(RenderRecord *record, const V3 *reference, uint32_t flags)
{
    const V3 &normal = static_cast<PlaneRecord *>(record)->normal;
    // A reference exactly at right angles to the normal counts as side 1.
    record->sideFlag = VecDot(reference, &normal) > 0.0 ? 0 : 1;
    MarkOneSided(record, flags);
}

void SetPlaneGeometry(PlaneRecord *record, const V3 *point, const V3 *normal)
{
    record->centre = *point;
    record->normal = *normal;
    const int axisClass = NormalClass(normal);
    record->kind = static_cast<uint8_t>(RK_PLANE + axisClass);
    if (axisClass >= 1 && axisClass <= 3) {
        const double component = axisClass == 1 ? normal->x : axisClass == 2 ? normal->y : normal->z;
        // Axis planes are stored with the normal along the positive axis, and sideFlag remembers
        // the turn. A normal of (0, 0, -2) becomes (0, 0, 1) with sideFlag 1.
        if (component < 0.0) {
            VecNegate(&record->normal);
            record->sideFlag = 1;
        }
    }
    VecNormalize(&record->normal);
    // This has to follow the flip and the normalising, or the distance would not match the stored
    // normal.
    record->distance = VecDot(&record->normal, &record->centre);
}

PlaneRecord *BuildPlaneRecord(RenderContext *context, RenderNode *node, uint32_t flags, const V3 *point,
                              const V3 *normal)
{
    auto *record = NewRecord<PlaneRecord>(context, node, flags);
    if (record)
        SetPlaneGeometry(record, point, normal);
    return record;
}

PlaneRecord *BuildTrianglePlaneRecord(RenderContext *context, RenderNode *node, uint32_t flags, const V3 *a,
                                      const V3 *b, const V3 *c)
{
    V3 e1, e2, normal;
    VecSub(&e1, a, b);
    VecSub(&e2, a, c);
    // The order of the corners sets the direction: (0, 0, 0), (1, 0, 0), (0, 1, 0) gives +z, and
    // swapping b and c gives -z.
    VecCross(&normal, &e1, &e2);
    VecNormalize(&normal);
    return BuildPlaneRecord(context, node, flags, a, &normal);
}

double BoundOfPoints(V3 *centre, const V3 *points, int n)
{
    // The sphere about the centroid holds all the points but need not be the smallest one.
    VecCentroid(centre, n, points);
    double radius = 0.0;
    for (int i = 0; i < n; ++i)
        radius = std::fmax(radius, PointDistance(centre, &points[i]));
    return radius;
}

int CapsDisjoint(const V3 *p1, const V3 *n1, const V3 *p2, const V3 *n2, double radius)
{
    if (VecParallel(n1, n2))
        return 1;
    V3 d;
    VecSub(&d, p1, p2);
    const double length = VecNormalize(&d);
    // For unit normals these are the cosines of the angles between each cap's normal and the line
    // joining the cap points. At 0 the cap plane contains that line, and the caps count as
    // meeting.
    const double k1 = std::fabs(VecDot(n1, &d)), k2 = std::fabs(VecDot(n2, &d));
    if (k1 == 0.0 || k2 == 0.0)
        return 0;
    double x = length;
    // The root over k is the tangent of the tilt, so each cap takes radius times tangent off the
    // length. With length 10 and both caps tilted 45 degrees, radius 2 leaves 6 and radius 6
    // leaves -2, which means they meet. The test against 1 keeps rounding from producing the root
    // of a negative number.
    if (k1 < 1.0)
        x -= radius * std::sqrt(1.0 - k1 * k1) / k1;
    if (k2 < 1.0)
        x -= radius * std::sqrt(1.0 - k2 * k2) / k2;
    return x >= 0.0 ? 1 : 0;
}

V3 *InwardNormal(const V3 *facePoint, V3 *normal, const V3 *points, int n)
{
    bool below = false, above = false;
    for (int i = 0; i < n; ++i) {
        V3 d;
        VecSub(&d, facePoint, &points[i]);
        const double s = VecDot(normal, &d);
        // The tolerance lets points that lie in the face itself count for neither side.
        below = below || s < -0.0001;
        above = above || s > 0.0001;
    }
    // The normal is kept or turned in place so that its product with d is not below -0.0001 for
    // any point. Points on both sides give null and leave the normal as it was; with no points it
    // is returned unchanged.
    if (!below)
        return normal;
    if (!above)
        return VecNegate(normal);
    return nullptr;
}
