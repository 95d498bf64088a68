// Primitive nodes: scene objects with a PrimRecord, made from a creation
// record and a description template, copied and freed with their geometry.
#ifndef VORN_MODEL_PRIM_NODES_H
#define VORN_MODEL_PRIM_NODES_H

#include <cstdint>

struct ObjectNode;
struct ObjTemplate;
struct PrimRecord;

// A cleared node with a cleared PrimRecord; null when memory fails.
ObjectNode *AllocPrimitiveNode();
// Name, flags, colour, method id and tag list from the template into the
// node; the tag list moves (the template's pointer becomes null).
void NodeFromTemplate(ObjectNode *node, ObjTemplate *templ);
// A node of the type filled from the template, with its description made
// from `dsc` when one is given; null on failure, nothing left allocated
// (the template keeps its tags then).
ObjectNode *CreatePrimitiveNode(uint16_t type, ObjTemplate *templ, const void *dsc);
// A new PrimRecord with the node's colour and a deep copy of its
// description; null when memory fails, nothing left allocated.
PrimRecord *CopyNodePrimitive(ObjectNode *node);
// Frees the node's description and PrimRecord; the pointer becomes null.
void FreeNodePrimitive(ObjectNode *node);
// FreeNodePrimitive, then the node itself with its tags.
void FreePrimitiveNode(ObjectNode *node);

#endif
