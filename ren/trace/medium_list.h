// Medium cells and medium lists: which media (solids whose material has a
// density) contain a point, kept in order along a ray.
#ifndef VORN_REN_TRACE_MEDIUM_LIST_H
#define VORN_REN_TRACE_MEDIUM_LIST_H

#include "core/vector.h"

struct RenderContext;
struct RenderNode;
struct RenderRecord;

struct MediumCell {
    MediumCell *next;
    RenderNode *node;
};

// 0 when the main pool is exhausted.
int InitMediumCells(RenderContext *context);
MediumCell *TakeMediumCell(RenderContext *context);
void GiveMediumCell(RenderContext *context, MediumCell *cell);
void FreeMediumList(RenderContext *context, MediumCell *list);
void CopyMediumList(RenderContext *context, MediumCell *list, MediumCell **copy);
// 0 when out of cells.
int BuildMediumList(RenderContext *context, const V3 &point, RenderNode *first, MediumCell **list, int parity);
int AddContainingMedia(RenderContext *context, const V3 &point, RenderNode *node, MediumCell **list, int parity);
void RemoveRecordMedia(RenderContext *context, MediumCell **list, RenderRecord *record);
int AddRecordMedia(RenderContext *context, MediumCell **list, RenderRecord *record);
int NodeWithin(RenderNode *node, RenderNode *q);
int NodeWithinList(RenderNode *node, RenderNode *first);
int CompareNodeOrder(RenderNode *a, RenderNode *b, RenderNode *first);
int CompareNodeOrderAt(RenderNode *a, RenderNode *b, RenderNode *node);
int SameMaterial(RenderNode *a, RenderNode *b);

#endif
