// Ray-query and point-inside contexts, built by the same builders as a
// picture's context but without outputs, materials, lights or a camera
// move. The intersection and containment searches they answer with belong
// to the tracer (rays from a point, surface normals, point-inside tests).
#include "ren/query_context.h"

#include "core/checked_alloc.h"
#include "core/error.h"
#include "core/vector_ops.h"
#include "platform/vorn/vorn.h"
#include "ren/render_context.h"
#include "ren/render_record.h"
#include "ren/setup/clip_lists.h"
#include "ren/setup/item_lists.h"
#include "ren/setup/prepare_context.h"
#include "ren/setup/render_tree.h"
#include "ren/trace/accept_hit.h"
#include "ren/trace/point_rays.h"
#include "ren/trace/polygon_inside.h"
#include "ren/trace/surface_normals.h"

#include <cmath>
#include <initializer_list>
#include <new>

namespace {

constexpr const char *kModule = "ren\\renent";

// Value initialisation starts pointers such as tree, visible and bestHit at null, and the later
// functions test these to recognise an empty context. The pools are reset before anything can be
// allocated from them.
RenderContext *NewQueryContext()
{
    void *block = CheckedAlloc(kModule, __LINE__, sizeof(RenderContext), 1);
    if (!block)
        return nullptr;
    auto *context = new (block) RenderContext{};
    ResetRenderPools(context);
    return context;
}

// The pools go first because their heads lie inside the context. The block came from placement
// new, so the destructor is called by hand, and the size must match the allocation.
void FreeQueryContext(RenderContext *context)
{
    if (!context)
        return;
    FreeRenderPools(context);
    context->~RenderContext();
    VnFree(kModule, __LINE__, context, sizeof(RenderContext));
}

// The query tree of the subtree with its visible list; a failure leaves a
// context without nodes.
void BuildTree(RenderContext *context, ObjectNode *subtree)
{
    if (!SetupCameraGrid(context, subtree))
        return;
    RenderNode *first = nullptr, *last = nullptr;
    if (!BuildQueryTree(context, subtree, &first, &last, 0, 2, 0))
        return;
    // The tree is stored only once it is complete. BuildTree returns no code, so CreateRayContext
    // learns of a failure from the null tree.
    context->tree = first;
    LinkVisibleNodes(context);
}

}  // namespace

void SetQueryDefaults(RenderContext *context)
{
    context->focal = 1.0;
    context->settings.focalFactor = 1.0;
    context->aimDistance = 1.0;
    context->viewDir = V3{0, 0, 1};
    context->axisU = V3{1, 0, 0};
    // The budget field has 32 bits, so the half is taken in 64 bits and capped: 6000000000
    // available gives 3000000000, stored as 2147483647.
    const int64_t half = MemAvail(0) / 2;
    context->settings.memoryBudget = static_cast<int32_t>(half > INT32_MAX ? INT32_MAX : half);
    RenOutGeometry &g = context->geometry;
    g.frameWidth = g.frameHeight = 1;
    g.width = g.height = 1;
    g.aspect = 1.0;
    context->settings.pixelAspect = 1.0;
}

// A null subtree returns before bestHit is set, and that null is what makes IntersectRayContext
// answer 0. A null result therefore means failure, not an empty scene.
RenderContext *CreateRayContext(void *hostWindow, ObjectNode *subtree)
{
    RenderContext *context = NewQueryContext();
    if (!context || !subtree)
        return context;
    context->hostWindow = hostWindow;
    SetQueryDefaults(context);
    context->settings.renderMode = RENDER_QUERY;
    context->bestHit = &context->hits[1];
    context->scratchHit = &context->hits[0];
    BuildTree(context, subtree);
    if (!context->tree)
        return context;
    const int64_t budget = context->settings.memoryBudget;
    // The expected records times 1000 are divided by the budget, in 64 bits so that the product
    // cannot overflow. With 5000 records and a budget of 1000000 this gives 5, hence 15 vectors
    // below; a budget of zero or less gives 0.
    int64_t T = budget > 0 ? int64_t{context->recordEstimate} * 1000 / budget : 0;
    if (T > 255)
        T = 255;
    context->largeTrisetCount = static_cast<int32_t>(T);
    // Counts of 0 and 1 take no array, so largeTrisets stays null while the count is still stored.
    if (T > 1 &&
        !(context->largeTrisets = PoolNew<V3>(context, &context->scratchPool, static_cast<size_t>(T) * 3))) {
        FreeQueryContext(context);
        return nullptr;
    }
    context->fanOut = 5;
    context->sphereTree = 1;
    RenderRecord *last = nullptr;
    int result = BuildClipLists(context, context->tree, &context->boundedRecords, &last, 0);
    if (result == RENDER_DONE) {
        SplitRecordList(context);
        // Every record of a query meets rays from a point, so the sphere
        // tree is always built.
        if (context->recordCount == 0)
            context->recordCount = 1;
        result = BuildBoundHierarchy(context);
    }
    // An abort, a refusal and a lack of memory all end here, so the caller never receives a
    // half-built hierarchy.
    if (result != RENDER_DONE) {
        FreeQueryContext(context);
        return nullptr;
    }
    return context;
}

// The outputs are written only after a hit. The search works in the context's own ray and hit
// records, so one context cannot serve two rays at the same time.
int IntersectRayContext(RenderContext *context, const V3 *origin, const V3 *direction, V3 *point, V3 *normal)
{
    // The empty context of a null subtree has no records and no hit records.
    if (!context || !context->bestHit || !origin || !direction || !point || !normal)
        return 0;
    // A copy is changed, not the caller's vector. Small components are cleared before scaling:
    // (0.00000005, 0, 2) becomes (0, 0, 2) and then (0, 0, 1).
    V3 d = *direction;
    for (double *c : {&d.x, &d.y, &d.z})
        if (std::fabs(*c) < 1e-7)
            *c = 0.0;
    // Every intersection assumes a unit direction (callers may pass any
    // length); a zero one meets nothing.
    if (VecNormalizeKeepZero(&d) == 0.0)
        return 0;
    context->ray.direction = d;
    V3 from = *origin;  // held by reference while the search runs
    RenderRecord *found = FindNearestHit(context, nullptr, &from);
    if (!found)
        return 0;
    // The normal is worked out only for the final hit, and must be set before it is copied out.
    SetHitNormal(context, found);
    *point = context->bestHit->point;
    *normal = context->normal;
    return 1;
}

void FreeRayContext(RenderContext *context) { FreeQueryContext(context); }

// Only the tree and its visible list are built, with no records or hit slots, so a ray sent
// through this context finds bestHit null and misses.
RenderContext *CreateInsideContext(ObjectNode *subtree)
{
    if (!subtree)
        return nullptr;
    RenderContext *context = NewQueryContext();
    if (!context)
        return nullptr;
    SetQueryDefaults(context);
    context->settings.renderMode = RENDER_SHADED_SIMPLE;
    BuildTree(context, subtree);
    return context;
}

// A subtree whose build failed has no visible list and answers outside for every point.
int TestInsideContext(RenderContext *context, const V3 *point)
{
    if (!context || !context->visible || !point)
        return 0;
    return FindContainingNodeInList(context, context->visible, *point) != nullptr;
}

void FreeInsideContext(RenderContext *context) { FreeQueryContext(context); }

// The limit of 65536 vertices comes from last, which holds count - 1 in 16 bits, at most 65535.
// The points are copied, so the caller may release its array afterwards.
PolygonTable *NewPolygonTable(const double *points, int count)
{
    if (!points || count < 1 || count > 65536)
        return nullptr;
    auto *table = static_cast<PolygonTable *>(CheckedAlloc(kModule, __LINE__, sizeof(PolygonTable), 1));
    if (!table)
        return nullptr;
    table->vertices = static_cast<double *>(CheckedAlloc(kModule, __LINE__, sizeof(double) * 3 * count, 1));
    if (!table->vertices) {
        VnFree(kModule, __LINE__, table, sizeof(PolygonTable));
        return nullptr;
    }
    table->last = static_cast<uint16_t>(count - 1);
    double *v = table->vertices;
    // The input also has three doubles a vertex, but its third is ignored; that place in the table
    // holds the slope.
    for (int i = 0; i < count; ++i) {
        v[3 * i] = points[3 * i];
        v[3 * i + 1] = points[3 * i + 1];
    }
    // The last vertex pairs with vertex 0, which closes the polygon. An edge from (0, 0) to (2, 4)
    // stores 2 / 4 = 0.5, the change in x for each unit of y.
    for (int i = 0; i < count; ++i) {
        const int j = i + 1 < count ? i + 1 : 0;
        const double dy = v[3 * j + 1] - v[3 * i + 1];
        // A horizontal edge has no such slope, and the test avoids dividing by zero.
        if (dy != 0.0)
            v[3 * i + 2] = (v[3 * j] - v[3 * i]) / dy;
    }
    return table;
}

void FreePolygonTable(PolygonTable *table)
{
    if (!table)
        return;
    // The size is rebuilt from last, so last must not change after creation: 3 stands for 4
    // vertices, or 96 bytes. The vertices go first because their pointer lies in the table.
    VnFree(kModule, __LINE__, table->vertices, sizeof(double) * 3 * (table->last + 1));
    VnFree(kModule, __LINE__, table, sizeof(PolygonTable));
}

// Only x and y of the point count; a null table or point answers outside.
int PointInPolygonTable(const PolygonTable *table, const V3 *point)
{
    if (!table || !point)
        return 0;
    return PointInPolygon2D(table->vertices, table->last, point->x, point->y);
}
