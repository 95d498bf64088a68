// What the point-set operations share: a point array owned until it
// replaces an object's points, the point count of a mesh, and the ray
// directions, samples and nearest vertices of the projections and snaps.
#ifndef VORN_MODEL_MOD_POINT_SETS_H
#define VORN_MODEL_MOD_POINT_SETS_H

#include "core/vector.h"

#include <cstddef>
#include <cstdint>

struct MeshDsc;
struct PointExtra;
struct ModRecord;
struct ObjectNode;

// A point array of `count` points (null when count is 0 or memory fails,
// reported); freed unless it replaced an object's points.
struct PointBlock {
    V3 *p = nullptr;
    size_t count = 0;
    explicit PointBlock(size_t n);
    ~PointBlock();
    PointBlock(const PointBlock &) = delete;
    PointBlock &operator=(const PointBlock &) = delete;
};

// The object's description as a T, or null.
template <class T>
T *DscAs(ObjectNode *object);
// Frees the per-point extras of `count` points and clears flag 0x20.
void FreeExtras(PointExtra *&extra, uint16_t &flags, size_t count);
// Frees the old array of `oldCount` points and puts the block's in its place.
void ReplacePoints(V3 **points, size_t oldCount, PointBlock &fresh);
size_t MeshPointCount(const MeshDsc *mesh);

// Most samples ProjectSamples writes.
constexpr int kProjectMaxSamples = 81;

// The direction in which a point of the object (index i of its points)
// travels for projection mode 50, 54, 55 or 56, normalised (50: vec2 as it is).
V3 *ProjectDirection(V3 *out, const V3 *point, const ModRecord *request, int mode, ObjectNode *object, int index);
// The points around p at which a mesh point casts its rays; out holds
// kProjectMaxSamples. Returns their number.
int ProjectSamples(V3 *out, int count, const V3 *p, const V3 *left, const V3 *up, const V3 *right, const V3 *down);
// The vertex of the target nearest to p (p itself when none lies within
// 999999); 1, or 0 when a point group's object is missing or of the wrong
// type.
int NearestVertex(V3 *out, ObjectNode *target, const V3 *p);

#include "model/object_node.h"

template <class T>
T *DscAs(ObjectNode *object)
{
    return object && object->prim ? static_cast<T *>(object->prim->dsc) : nullptr;
}

#endif
