// Medium cells and medium lists: which solids contain a point, in the
// order of the render tree (the first one is the dominant medium whose
// colour and density a ray passes through). Every list is made of the
// render's fixed cells, so tracing never allocates; a list that would need
// more cells than are free simply misses the nodes that did not fit.
#ifndef VORN_REN_TRACE_MEDIUM_LIST_H
#define VORN_REN_TRACE_MEDIUM_LIST_H

#include "core/vector.h"

struct RenderContext;
struct RenderNode;
struct RenderRecord;
struct MaterialInstance;

struct MediumCell {
    MediumCell *next;      // next cell of its medium list
    RenderNode *node;
    MediumCell *freeNext;  // next cell of the free list
};

// The cells of one picture.
constexpr int kMediumCellCount = 100;

// Makes the cells from the main pool and links them into the free list;
// 0 when the pool is exhausted.
int InitMediumCells(RenderContext *context);
// A free cell with a cleared list link, or null when none is left.
MediumCell *TakeMediumCell(RenderContext *context);
void GiveMediumCell(RenderContext *context, MediumCell *cell);
// Gives back every cell of the list.
void FreeMediumList(RenderContext *context, MediumCell *list);
// Copies the list in order; when the cells run out the copy stops short.
void CopyMediumList(RenderContext *context, MediumCell *list, MediumCell **copy);
// Appends the media containing the point, for the node and its visible
// siblings after it (BuildMediumList) or for the node alone
// (AddContainingMedia); parity 1 counts the point as inside where the
// tests say outside. 0 when out of cells.
int BuildMediumList(RenderContext *context, const V3 &point, RenderNode *first, MediumCell **list, int parity);
int AddContainingMedia(RenderContext *context, const V3 &point, RenderNode *node, MediumCell **list, int parity);
// The ray leaves the record's object: its media go from the list.
void RemoveRecordMedia(RenderContext *context, MediumCell **list, RenderRecord *record);
// The ray enters the record's object at the best hit: its media join the
// list in tree order. 0 when out of cells.
int AddRecordMedia(RenderContext *context, MediumCell **list, RenderRecord *record);
// As AddRecordMedia, but when the cells run out the list's last media (the
// weakest) give up their cells until the record's media fit, so that the
// object entered is never the one left out. 0 when they do not fit even
// into an empty list.
int EnterRecordMedia(RenderContext *context, MediumCell **list, RenderRecord *record);
// Whether the node is the solid q stands for (q a level: one of its
// deciding members).
int NodeWithin(RenderNode *node, RenderNode *q);
int NodeWithinList(RenderNode *node, RenderNode *first);
// 1 when a comes before b in the tree from `first` on, -1 when b comes
// first, 0 when neither is met.
int CompareNodeOrder(RenderNode *a, RenderNode *b, RenderNode *first);
int CompareNodeOrderAt(RenderNode *a, RenderNode *b, RenderNode *node);
// The material instance of the node's first layer, or null when the node
// has no layers.
const MaterialInstance *FirstLayerInstance(const RenderNode *node);
// Whether the node is a medium with a density (its first layer's
// turbulence is not 0).
bool IsDenseMedium(const RenderNode *node);
// 1 when both nodes' first layers share one material instance, or neither
// node has layers.
int SameMaterial(RenderNode *a, RenderNode *b);

#endif
