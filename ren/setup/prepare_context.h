// The render set-up sequence: turns the scene copy into a complete
// RenderContext for one picture in a fixed order of steps (camera, grid,
// render tree, records, hierarchies, buffers), with the camera maths that
// move the scene into render space and the coarse screen grid.
#ifndef VORN_REN_SETUP_PREPARE_CONTEXT_H
#define VORN_REN_SETUP_PREPARE_CONTEXT_H

struct ObjectNode;
struct RenderContext;

// 0 done, 1 aborted, 2 output refused or settings refused, 3 out of memory.
int PrepareRenderContext(RenderContext *context, ObjectNode *scene);
// Moves (and for parallel projection turns) the scene into render space
// and fills the camera block; 0 with a message for an aim point on the
// camera or a degenerate picture.
int SetupCamera(RenderContext *context, ObjectNode *scene);
// Picture-plane steps, grid, frustum, row buffers and outline work arrays;
// 1, or 0 when memory fails.
int SetupCameraGrid(RenderContext *context, ObjectNode *scene);
int AllocRowBuffers(RenderContext *context);
// The frame's background gradient and second-background flags (and, once
// loaded pictures carry their size, the background and environment
// pictures with their scales).
void FindFramePictures(RenderContext *context);
void ComputeLightScale(RenderContext *context, ObjectNode *scene);
// Adds the light colours of the list (and below levels) to the sums; 1
// when a light was found.
int SumLightColors(ObjectNode *first, double sums[3]);
int BuildLightSummary(RenderContext *context);

#endif
