// Small helpers that build scene trees for the model tests.
#ifndef VORN_TESTS_MODEL_SCENE_BUILDER_H
#define VORN_TESTS_MODEL_SCENE_BUILDER_H

#include "core/engine_globals.h"
#include "core/tag_list.h"
#include "model/description.h"
#include "model/object_tags.h"
#include "model/object_tree.h"

#include "platform/vorn/vorn.h"

#include <algorithm>
#include <cstring>

// A node of the type and name, appended below the parent when there is one.
inline ObjectNode *AddNode(ObjectNode *parent, uint16_t type, const char *name)
{
    ObjectNode *node = ObjNew(type, nullptr);
    std::memset(node->name, 0, sizeof node->name);
    std::memcpy(node->name, name, std::min(std::strlen(name), sizeof node->name - 1));
    if (parent)
        ObjInsert(parent, nullptr, node);
    return node;
}

// Gives the node a PrimRecord (with no description yet).
inline PrimRecord *GivePrim(ObjectNode *node)
{
    node->prim = static_cast<PrimRecord *>(AllocMem(sizeof(PrimRecord), VN_MEM_CLEAR));
    return node->prim;
}

// The description of a ball: an ellipsoid with three equal axes along x, y, z.
inline EllipsoidDsc BallDsc(V3 centre, double r) { return EllipsoidDsc{centre, {r, 0, 0}, {0, r, 0}, {0, 0, r}, 0, 0}; }

inline void SetText(ObjectNode *node, uint32_t id, const char *text)
{
    TagSet(&node->tags, id, reinterpret_cast<uintptr_t>(text));
}

#endif
