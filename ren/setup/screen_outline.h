// Screen outlines: the convex polygon of coarse grid cells that holds
// everything an object or record can colour on the screen. Bound points
// are projected into grid cells (perspective or parallel, with the test
// against the view pyramid), wrapped in their convex hull, grown by the
// outline margin and clipped to the grid. The result decides the screen
// class of a node or record.
#ifndef VORN_REN_SETUP_SCREEN_OUTLINE_H
#define VORN_REN_SETUP_SCREEN_OUTLINE_H

#include "core/vector.h"

#include <cstdint>

struct RenderContext;
struct ObjectNode;

struct ScreenOutline {
    ScreenOutline *next;   // next of a node's further outlines
    uint8_t *mask;         // coverage bits of the active band
    uint32_t count;        // vertices, at least 2
    uint8_t *vertices;     // count (x, y) byte pairs in hull order
};

// Screen classes of nodes and records.
enum : uint8_t {
    SCREEN_NO_MEMORY = 0,
    SCREEN_OFF = 1,
    SCREEN_ANYWHERE = 2,   // no outline: tested everywhere
    SCREEN_OUTLINED = 3,
};

// Count of non-level objects in the sibling list and below; raises the
// work capacity to the largest bound-point count and notes meshes.
int CountRenderables(RenderContext *context, ObjectNode *first);
// The six work arrays for the context's work capacity, from the set-up
// scratch arena, with room for every point the grow and clip steps add;
// 1, or 0 when memory fails.
int AllocOutlineWork(RenderContext *context);
// Room for one work array: the capacity and the points growing and
// clipping can add.
int32_t OutlineWorkRoom(int32_t capacity);

// The screen class of n bound points; on class 3 the new outline goes to
// *outline.
int ProjectBoundPoints(RenderContext *context, const V3 *points, ScreenOutline **outline, int n);
// A cleared outline with room for n vertices (one more coverage mask), or null.
ScreenOutline *AllocOutline(RenderContext *context, int n);
// The finished outline (hull, grown, clipped) of the n grid points in the
// context's x and y work arrays; its vertices are left in the hull arrays.
int ConvexHull2D(RenderContext *context, int n);
// The two steps after the hull, on the `count` vertices of the hull arrays:
// they return the new vertex count.
int GrowOutline(RenderContext *context, int count, int margin);
int ClipOutline(RenderContext *context, int count);

#endif
