// Copying and freeing lists of post-processor objects.
#include "pictures/post_processor_list.h"

#include "core/class_calls.h"

namespace {

// Creation tag of every copy: 16-bit 3 in the low half, 30 in the high half.
constexpr uint32_t kCopyTag = 51;
constexpr uint32_t kCopyTagValue = 0x001E0003;

}  // namespace

void FreePostProcessorList(VnList *list)
{
    while (!VnIsListEmpty(list)) {
        VnNode *object = list->head;
        VnSendMsg(object, 19, 0);
        // A class that does not unlink itself must not make this loop spin.
        if (list->head == object)
            VnRemove(object);
        VnSendMsg(object, 2, 0);
    }
}

int ClonePostProcessorList(VnList *source, VnList *target)
{
    for (VnNode *node = source->head; node && node->succ; node = node->succ) {
        auto *copy = static_cast<VnNode *>(ObjCreateTags(node->type, kCopyTag, kCopyTagValue, 0));
        if (!copy)
            return 0;
        VnSendMsg(copy, 4, reinterpret_cast<intptr_t>(node));
        VnAddTail(target, copy);
    }
    return 1;
}
