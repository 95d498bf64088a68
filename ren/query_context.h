// Ray-query and point-inside contexts: RenderContexts made without picture,
// outputs or camera move from a scene subtree, working in world
// coordinates. A ray context answers the nearest surface a ray meets; an
// inside context whether a point lies inside the subtree's solids.
#ifndef VORN_REN_QUERY_CONTEXT_H
#define VORN_REN_QUERY_CONTEXT_H

#include "core/vector.h"

#include <cstdint>

struct ObjectNode;
struct RenderContext;

// Render mode 6; null when memory fails or the user aborts. A null
// subtree answers an empty context in which every ray misses.
RenderContext *CreateRayContext(void *hostWindow, ObjectNode *subtree);
// 1 on a hit with the point and unit normal written; 0 leaves them as they
// were. The direction need not be unit length.
int IntersectRayContext(RenderContext *context, const V3 *origin, const V3 *direction, V3 *point, V3 *normal);
void FreeRayContext(RenderContext *context);

// Render mode 1; null for a null subtree or when memory fails.
RenderContext *CreateInsideContext(ObjectNode *subtree);
int TestInsideContext(RenderContext *context, const V3 *point);
void FreeInsideContext(RenderContext *context);

// What the builders read of a context without a picture.
void SetQueryDefaults(RenderContext *context);

// A polygon as x, y and the inverse slope of the edge to the next vertex.
struct PolygonTable {
    uint16_t last;      // count - 1
    double *vertices;   // count x (x, y, inverse slope)
};
PolygonTable *NewPolygonTable(const double *points, int count);
void FreePolygonTable(PolygonTable *table);
// 1 inside, 0 outside, by the crossing rule of the polygon inside test.
int PointInPolygonTable(const PolygonTable *table, const V3 *point);

#endif
