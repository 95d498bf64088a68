// The record chains of the quadric shapes: the main surface, its end caps
// and the faces of a sector or chord cut, each clipped to the object.
#ifndef VORN_REN_SETUP_QUADRIC_RECORDS_H
#define VORN_REN_SETUP_QUADRIC_RECORDS_H

#include <cstdint>

struct RenderContext;
struct RenderNode;
struct RenderRecord;

// Each answers 0 done or 3 out of memory.
int BuildCylinderRecords(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                         uint32_t flags);
int BuildEllipticCylinderRecords(RenderContext *context, RenderNode *node, RenderRecord **first,
                                 RenderRecord **last, uint32_t flags);
int BuildConeRecords(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                     uint32_t flags);
int BuildEllipticConeRecords(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                             uint32_t flags);
int BuildSphereRecords(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                       uint32_t flags);
int BuildSpheroidRecords(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                         uint32_t flags);
int BuildEllipsoidRecords(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                          uint32_t flags);
int BuildHyperboloidRecords(RenderContext *context, RenderNode *node, RenderRecord **first, RenderRecord **last,
                            uint32_t flags);
int BuildGeneralHyperboloidRecords(RenderContext *context, RenderNode *node, RenderRecord **first,
                                   RenderRecord **last, uint32_t flags);

#endif
