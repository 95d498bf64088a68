// The preparers of the shape families, called by PrepareObject with the
// node's bound points already allocated. Each returns the node's screen
// class when it projects (so class 0, no memory for the outline, fails the
// preparation) and 1 otherwise, or 0 when memory ran out.
#ifndef VORN_REN_SETUP_PREPARE_SHAPES_H
#define VORN_REN_SETUP_PREPARE_SHAPES_H

#include <cstdint>

struct ObjectNode;
struct RenderContext;
struct RenderNode;

int PrepareRectangle(RenderContext *context, ObjectNode *object, RenderNode *node, uint32_t walkFlags);
int PreparePolygon(RenderContext *context, ObjectNode *object, RenderNode *node, uint32_t walkFlags);
int PrepareEllipse(RenderContext *context, ObjectNode *object, RenderNode *node, uint32_t walkFlags);
int PreparePolyhedral(RenderContext *context, ObjectNode *object, RenderNode *node);
int PrepareMesh(RenderContext *context, ObjectNode *object, RenderNode *node);
int PrepareTriset(RenderContext *context, ObjectNode *object, RenderNode *node);
int PrepareLine(RenderContext *context, ObjectNode *object, RenderNode *node);
int PrepareEllipsoid(RenderContext *context, ObjectNode *object, RenderNode *node);
int PrepareCylinder(RenderContext *context, ObjectNode *object, RenderNode *node);
int PrepareCone(RenderContext *context, ObjectNode *object, RenderNode *node);
int PrepareCutCone(RenderContext *context, ObjectNode *object, RenderNode *node);
int PrepareHyperboloid(RenderContext *context, ObjectNode *object, RenderNode *node);

#endif
