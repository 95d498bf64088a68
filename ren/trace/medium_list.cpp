// Placeholder definitions so that the tracer builds while this module is
// written; every one answers the failure or empty value.
#include "ren/trace/medium_list.h"

int InitMediumCells(RenderContext *) { return 0; }
MediumCell *TakeMediumCell(RenderContext *) { return nullptr; }
void GiveMediumCell(RenderContext *, MediumCell *) {}
void FreeMediumList(RenderContext *, MediumCell *) {}
void CopyMediumList(RenderContext *, MediumCell *, MediumCell **copy) { *copy = nullptr; }
int BuildMediumList(RenderContext *, const V3 &, RenderNode *, MediumCell **, int) { return 0; }
int AddContainingMedia(RenderContext *, const V3 &, RenderNode *, MediumCell **, int) { return 0; }
void RemoveRecordMedia(RenderContext *, MediumCell **, RenderRecord *) {}
int AddRecordMedia(RenderContext *, MediumCell **, RenderRecord *) { return 0; }
int NodeWithin(RenderNode *, RenderNode *) { return 0; }
int NodeWithinList(RenderNode *, RenderNode *) { return 0; }
int CompareNodeOrder(RenderNode *, RenderNode *, RenderNode *) { return 0; }
int CompareNodeOrderAt(RenderNode *, RenderNode *, RenderNode *) { return 0; }
int SameMaterial(RenderNode *, RenderNode *) { return 0; }
