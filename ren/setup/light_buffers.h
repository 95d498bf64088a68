// Light buffers: what the shadow test needs to skip most records quickly.
// Per light sample, every shadow-casting record gets a light item (its
// distance from the sample and the ray-independent intersection terms); the
// items go into a near list and a far list sorted by distance, and every far
// item gets a sector map, one 32-bit word of elevation columns per longitude
// row around the sample. When the memory budget cannot pay for the maps, one
// bounding-sphere tree over all casters is built instead.
#ifndef VORN_REN_SETUP_LIGHT_BUFFERS_H
#define VORN_REN_SETUP_LIGHT_BUFFERS_H

#include "core/vector.h"
#include "ren/setup/item_lists.h"

#include <cstdint>

struct RenderContext;
struct RenderRecord;
struct LightRecord;
struct GroupNode;
struct BoundSphere;

// A light item: the item head, then these fields, then the per-kind terms.
struct LightItem {
    RenderItem item;
    V3 offset;            // record centre - light sample position
    double tangent;       // tangent length to the bounding sphere; 0 inside it or unbounded
    uint32_t *sectorMap;  // far items only
};

inline double *LightItemTerms(LightItem *item) { return reinterpret_cast<double *>(item + 1); }

// One shadow caster of the unbuffered test.
struct CasterNode {
    CasterNode *next;
    RenderRecord *record;
};

// Most sectors of a map, and the fewest worth building.
constexpr int kMaxSectors = 128;
constexpr int kMinSectors = 8;
// The most shadow casters the maps are built for: one a cell of the
// largest map. Beyond it (a big mesh) even the finest cells hold many
// casters each, and the caster-sphere tree, whose spheres follow where the
// casters lie, finds a shadow ray's occluders with less work and memory,
// whatever the budget.
constexpr int kMostMappedCasters = kMaxSectors * 32;

// 0 done, 1 aborted by the user, 3 out of memory.
int BuildLightBuffers(RenderContext *context);
// 1, or 0 when memory fails.
int AddDefaultLight(RenderContext *context);
// 1 when the record lies wholly outside the light's cone or beam.
int SpotCullsRecord(const LightRecord *light, const RenderRecord *record);
// 1 with the item or null (no item), 0 when memory fails.
int LightItemForRecord(RenderContext *context, const V3 *sample, RenderRecord *record, LightItem **out);
LightItem *NewLightItem(RenderContext *context, const V3 *sample, RenderRecord *record, int terms);
void LightItemBoundDistance(const RenderRecord *record, LightItem *item);
// Radius of the sphere holding the bounds of every record of the chain.
double EnclosingItemSphere(const RenderItem *first, V3 *centre);
// 1, or 0 when memory fails.
int SectorMaskForItem(RenderContext *context, const LightRecord *light, LightItem *item);
void SetSectorBits(const RenderContext *context, uint32_t *map, int c0, int r0, int c1, int r1);
void OrSectorMap(const uint32_t *source, uint32_t *target, int sectors);
void PropagateSectorMaps(RenderContext *context, GroupNode *group);
// The unbuffered case: 0, 1 aborted, 3 memory.
int BuildCasterSpheres(RenderContext *context);
// The first level of spheres over a caster list; null when memory fails.
BoundSphere *GroupCasterSpheres(RenderContext *context, CasterNode *first);

#endif
