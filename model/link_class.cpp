// Class Link: an object that stands for another. It has no description;
// modifications sent to it act on its target.
#include "model/class_system.h"

#include "core/class_calls.h"
#include "model/message_id.h"

intptr_t LinkDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    switch (message) {
    case MSG_CREATE_DSC:
    case MSG_FREE_DSC:
    case MSG_DUP_DSC:
        return 1;
    case MSG_MIRROR:
    case MSG_MOVE:
    case MSG_ROTATE:
    case MSG_EXTEND:
    case MSG_SIZE2D:
    case MSG_SIZE3D:
    case MSG_STRETCH:
    case MSG_SHEAR:
        // Handed to the target's modification handler once the
        // modification requests exist; the link itself never changes.
        return 0;
    default:
        return VnInherit(cls, object, message, argument);
    }
}

int RegisterLinkClass()
{
    return ClCreateTags(CLASS_PRIMITIVE, CLTAG_DISPATCHER, &LinkDispatch, CLTAG_NAME, "Link", CLTAG_ID,
                        CLASS_LINK, CLTAG_SIZE, 0, 0) != nullptr;
}
