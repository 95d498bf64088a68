// Primitive nodes for the creation words, the classes that make objects
// and the project reader.
#include "model/prim_nodes.h"

#include "core/checked_alloc.h"
#include "core/tag_list.h"
#include "model/description.h"
#include "model/obj_template.h"
#include "model/object_tree.h"

#include <cstring>

namespace {

// Makes and releases single nodes that come with a PrimRecord. CreatePrimitiveNode allocates the
// pair, builds the description and fills in the template's values last, so a failed call leaves
// the template's tag list with the template. The copy and free functions treat the record and its
// description as one unit.
constexpr const char *kModule = "stand\\rmiprims";

}  // namespace

// Gives both blocks or neither. They are requested cleared, so the description and tag pointers
// start out null and the node can be released at any later step.
ObjectNode *AllocPrimitiveNode()
{
    auto *node = static_cast<ObjectNode *>(CheckedAlloc(kModule, __LINE__, sizeof(ObjectNode), 1));
    if (!node)
        return nullptr;
    node->prim = static_cast<PrimRecord *>(CheckedAlloc(kModule, __LINE__, sizeof(PrimRecord), 1));
    if (!node->prim) {
        VnFree(kModule, __LINE__, node, sizeof(ObjectNode));
        return nullptr;
    }
    return node;
}

// Expects a node without tags of its own, since `tags` is overwritten. The name is zeroed first
// because the node may already carry a longer one.
void NodeFromTemplate(ObjectNode *node, ObjTemplate *templ)
{
    std::memset(node->name, 0, sizeof node->name);
    std::memcpy(node->name, templ->name, strnlen(templ->name, sizeof node->name - 1));
    node->flag = templ->flags;
    if (node->prim) {
        node->prim->r = templ->r;
        node->prim->g = templ->g;
        node->prim->b = templ->b;
        node->prim->a = templ->a;
    }
    node->tool = static_cast<int16_t>(templ->tool);
    node->tags = templ->tags;
    templ->tags = nullptr;
}

ObjectNode *CreatePrimitiveNode(uint16_t type, ObjTemplate *templ, const void *dsc)
{
    ObjectNode *node = AllocPrimitiveNode();
    if (!node)
        return nullptr;
    node->type = type;
    // The type must be set before this call, as the description depends on it. A null `dsc` gives
    // a node without a description.
    if (dsc && !CreateDescription(node, dsc)) {
        FreePrimitiveNode(node);
        return nullptr;
    }
    // The tags move only once nothing can fail any more.
    NodeFromTemplate(node, templ);
    return node;
}

// The result belongs to the caller. Null means either that the node has no record or that memory
// failed.
PrimRecord *CopyNodePrimitive(ObjectNode *node)
{
    if (!node->prim)
        return nullptr;
    auto *copy = static_cast<PrimRecord *>(CheckedAlloc(kModule, __LINE__, sizeof(PrimRecord), 1));
    if (!copy)
        return nullptr;
    *copy = *node->prim;
    // Drops the pointer shared with the source before a duplicate is made.
    copy->dsc = nullptr;
    if (node->prim->dsc) {
        copy->dsc = DuplicateDescription(node);
        if (!copy->dsc) {
            VnFree(kModule, __LINE__, copy, sizeof(PrimRecord));
            return nullptr;
        }
    }
    return copy;
}

void FreeNodePrimitive(ObjectNode *node)
{
    if (!node || !node->prim)
        return;
    FreeDescription(node);
    VnFree(kModule, __LINE__, node->prim, sizeof(PrimRecord));
    node->prim = nullptr;
}

// Unlike ObjFree, this does not release children, so it suits nodes that have none.
void FreePrimitiveNode(ObjectNode *node)
{
    if (!node)
        return;
    FreeNodePrimitive(node);
    TagListFree(node->tags);
    node->tags = nullptr;
    VnFree(kModule, __LINE__, node, sizeof(ObjectNode));
}
