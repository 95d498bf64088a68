// Coverage masks: one bit per cell of the coarse picture grid. The context
// holds the band mask of the whole grid; every outline, every union with
// its own outline and every group of the primary-ray hierarchy holds a mask
// of the active band of grid rows, so that the primary-ray search skips
// whole objects and groups with one bit test. This module owns the mask
// record, the band height chosen under the memory budget, the polygon fill,
// the bit operations, the CSG combination of masks and the group hierarchy.
#ifndef VORN_REN_SETUP_COVERAGE_MASK_H
#define VORN_REN_SETUP_COVERAGE_MASK_H

#include <cstddef>
#include <cstdint>

struct RenderContext;
struct RenderNode;
struct RenderItem;
struct ScreenOutline;

struct CoverageMask {
    int32_t planes;
    int32_t width, height;   // grid cells and rows
    int32_t rowBytes;        // the width rounded up to 16 bits, in bytes
    uint8_t *buffer;         // rowBytes x height, from the budget
    int32_t bandBytes;       // bytes of the active band
    uint8_t *bandStart;      // its first row in the buffer
};

// One group of the primary-ray hierarchy (band mask) or of a light's
// hierarchy (sector map).
struct GroupNode {
    GroupNode *next;
    void *firstChild;        // a GroupNode, or a RenderItem when itemChildren is 1
    uint8_t itemChildren;
    uint16_t count;
    void *map;               // band mask (bytes) or sector map (32-bit words)
};

// The first items of a sorted chain: the next link comes first.
struct RenderItemLink {
    RenderItem *next;
};

enum : int { HIERARCHY_PRIMARY = 0, HIERARCHY_LIGHT = 1 };

void InitCoverageMask(CoverageMask *mask, int planes, int width, int height);
// 1 when filled (or fewer than three vertices), 0 when a vertex lies outside
// the mask, which is then covered everywhere.
int FillCoveragePolygon(CoverageMask *mask, int n, const uint8_t *vertices);
// Fills only the grid rows from..to-1 of the polygon into `base`, whose
// first row is grid row `from` (the band fill; no range check).
void FillPolygonRows(const CoverageMask *mask, uint8_t *base, int n, const uint8_t *vertices, int from, int to);
// The index of the first vertex of least y, with the ranges.
int PolygonYRange(const uint8_t *vertices, int n, int *minY, int *maxY, int *minX, int *maxX);
// n is a multiple of 4.
void BitsCopy(uint8_t *target, const uint8_t *source, size_t n);
void BitsOr(const uint8_t *source, uint8_t *target, size_t n);
void BitsAnd(const uint8_t *source, uint8_t *target, size_t n);

// The band height, or 0 when none fits the budget.
int AllocMaskBands(RenderContext *context);
void FreeMaskBands(RenderContext *context);
void GetTreeScreenBounds(const RenderNode *list, int16_t *minX, int16_t *minY, int16_t *maxX, int16_t *maxY);
// The band masks of the nodes: 1, or 0 on abort.
int ComputeNodeMasks(RenderContext *context, RenderNode *list);

GroupNode *NewGroupNode(RenderContext *context, int hierarchy);
// 0, 1 aborted, 3 memory.
int BuildGroupHierarchy(RenderContext *context);
// The first group of the first level over a chain of items, or null.
GroupNode *GroupOutlinedItems(RenderContext *context, RenderItem *first, int hierarchy);
// The root over a level of groups, or null.
GroupNode *GroupGroupNodes(RenderContext *context, GroupNode *first, int hierarchy);
// 1, or 0 on abort.
int ComputeGroupMasks(RenderContext *context, GroupNode *group);

// The band coverage of the context (the grid mask itself) and one
// outline's fill into the active band.
int AllocCoverageMask(RenderContext *context);
void FreeCoverageMask(RenderContext *context);
int SetCoverageBand(RenderContext *context, int firstRow);
int FillObjectCoverage(RenderContext *context, ScreenOutline *outline);
// The abort poll of the long set-up loops that share one byte counter (the
// band fills, the group masks, the mesh and triset builders): every 256th
// call polls, the first one included; 1 when the user asked to stop.
int CountedAbortPoll(RenderContext *context);

#endif
