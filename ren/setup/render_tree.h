// The render tree: one RenderNode for every object that takes part in the
// picture and for every CSG level that has to stay a level. It is built in
// one walk over the scene copy (already in render space) that also makes
// the light records, the material-mapping layers, the fade levels and the
// tag copies the outputs asked for; afterwards the visible nodes are
// linked, the CSG levels' screen classes resolved and the content bits
// ORed up.
#ifndef VORN_REN_SETUP_RENDER_TREE_H
#define VORN_REN_SETUP_RENDER_TREE_H

#include "core/vector.h"

#include <cstdint>

struct RenderContext;
struct RenderNode;
struct ObjectNode;
struct TagItem;

// CSG bits of the walk.
enum : uint32_t { CSG_IN_INTERSECTION = 4, CSG_QUERY = 0x40 };

// One object's tags copied for the outputs.
struct OutputTagRecord {
    OutputTagRecord *next;
    V3 centre;
    uint8_t colour[4];
    TagItem *tags;   // room for as many items as ids were requested
    int32_t count;   // items copied
};

// 0 done, 1 aborted, 3 memory. A null root answers 0 with no tree.
int BuildRenderTree(RenderContext *context, ObjectNode *root);
// The tree of a ray-query or point-inside context: 1, or 0 when memory fails.
int BuildQueryTree(RenderContext *context, ObjectNode *subtree, RenderNode **first, RenderNode **last,
                   uint32_t csgBits, int parentType, uint32_t inherited);
void LinkVisibleNodes(RenderContext *context);
// 0 memory, 1 all off the screen, 2 some node without outline, 3 otherwise.
int ResolveCsgVisibility(RenderContext *context, RenderNode *list);
uint16_t ComputeNodeBits(RenderNode *list, uint16_t bits, uint32_t csgState);
RenderNode *NewRenderNode(RenderContext *context, ObjectNode *object);
int CopyOutputTags(RenderContext *context, ObjectNode *object);
// Gives a level's chain of mapping layers to every node of the list: object
// nodes get it at the end of their layer list unless it is there already;
// levels pass it to their members instead.
void AppendMappingLayers(struct LayerCell *chain, RenderNode *list);
// Frees the owned values of the tag copies (before the arenas go).
void FreeOutputTags(RenderContext *context);

#endif
