// Records of meshes and trisets: triangle strips (flat or with vertex
// normals), bicubic patches of B-spline meshes, and batch records that each
// stand for a run of triangles of a large triset.
#ifndef VORN_REN_SETUP_MESH_RECORDS_H
#define VORN_REN_SETUP_MESH_RECORDS_H

#include "core/vector.h"

#include <cstdint>

struct RenderContext;
struct RenderNode;
struct RenderRecord;
struct Triangle;

// 0 done, 1 aborted, 3 out of memory.
int BuildMeshRecords(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                     uint32_t flags);
int BuildTrisetRecords(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                       uint32_t flags);
int BuildPatchRecords(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                      uint32_t flags);
// The triangles of count - 1 cells between two point rows (stride apart
// along each row); normals null for flat triangles.
int BuildMeshStrip(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                   uint32_t flags, int count, int stride, const V3 *rowA, const V3 *rowB, const V3 *normalsA,
                   const V3 *normalsB);
// One record for `count` triangles from `tris` on; null when memory fails.
RenderRecord *BuildTriangleBatchRecord(RenderContext *context, RenderNode *node, uint32_t flags, const V3 *points,
                                       const V3 *normals, const Triangle *tris, int count, bool smooth);

#endif
