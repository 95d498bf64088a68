// Class Primitive: the class of every object with geometry. For its
// subclasses a description is one block of the class's instance size, which
// messages 102 to 104 copy and free; message 106 frees a point list.
#include "model/class_system.h"

#include "core/checked_alloc.h"
#include "core/class_calls.h"
#include "model/message_id.h"
#include "model/object_node.h"

#include <cstring>

namespace {

constexpr const char *kModule = "clobj\\clprim";

uint32_t DescriptionBytes(const ObjectNode *node)
{
    const ClassRecord *of = VnFindClass(node->type);
    return of ? of->instanceSize : 0;
}

intptr_t CopyBlock(const ObjectNode *node, const void *source)
{
    uint32_t size = DescriptionBytes(node);
    if (!source || size == 0)
        return 0;
    void *block = CheckedAlloc(kModule, __LINE__, size, 0);
    if (!block)
        return 0;
    std::memcpy(block, source, size);
    return reinterpret_cast<intptr_t>(block);
}

void FreePointList(const ObjectNode *node, PointListRecord *list)
{
    if (!list)
        return;
    if ((node->flag & OF_INDEX_ARRAY) && list->indices) {
        VnFree(kModule, __LINE__, list->indices, list->indexCount * sizeof(int16_t));
        list->indexCount = 0;
    }
    if (!(node->flag & OF_POINTS_NOT_OWNED) && list->points) {
        VnFree(kModule, __LINE__, list->points, list->pointCount * sizeof(V3));
        list->pointCount = 0;
    }
    list->indices = nullptr;
    list->points = nullptr;
}

}  // namespace

intptr_t PrimitiveDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    auto *node = static_cast<ObjectNode *>(object);
    switch (message) {
    case MSG_CREATE_DSC:
    case MSG_DUP_DSC:
        return node ? CopyBlock(node, reinterpret_cast<const void *>(argument)) : 0;
    case MSG_FREE_DSC: {
        if (!node)
            return 0;
        // The block comes as the argument: FreeDescription has already
        // cleared the node's pointer to it.
        void *block = reinterpret_cast<void *>(argument);
        if (!block && node->prim) {
            block = node->prim->dsc;
            node->prim->dsc = nullptr;
        }
        if (block)
            VnFree(kModule, __LINE__, block, DescriptionBytes(node));
        return 0;
    }
    case MSG_FREE_POINTS:
        if (node)
            FreePointList(node, reinterpret_cast<PointListRecord *>(argument));
        return 0;
    default:
        return cls->superclass ? cls->superclass->dispatcher(cls->superclass, object, message, argument) : 0;
    }
}

int RegisterPrimitiveClass()
{
    return ClCreateTags(CLASS_OBJECT, CLTAG_DISPATCHER, &PrimitiveDispatch, CLTAG_NAME, "Primitive", CLTAG_ID,
                        CLASS_PRIMITIVE, CLTAG_SIZE, sizeof(PrimRecord), 0) != nullptr;
}
