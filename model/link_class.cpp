// Class Link: an object that stands for another. It has no description;
// modifications sent to it act on its target through the handler of the
// same kind, and the link itself never changes.
#include "model/class_system.h"

#include "core/class_calls.h"
#include "model/message_id.h"
#include "model/mod_record.h"
#include "model/object_node.h"
#include "model/object_tree.h"

namespace {

// Links that stand for links are followed this deep; links that stand for
// one another would otherwise pass a request round for ever.
constexpr int kMaxLinkDepth = 32;
int g_linkDepth = 0;

ModHandler HandlerOfMessage(uint32_t message)
{
    switch (message) {
    case MSG_MIRROR: return &ModMirror;
    case MSG_MOVE: return &ModMove;
    case MSG_ROTATE: return &ModRotate;
    case MSG_EXTEND: return &ModExtend;
    case MSG_SIZE2D: return &ModSize2D;
    case MSG_SIZE3D: return &ModSize3D;
    case MSG_STRETCH: return &ModStretch;
    case MSG_SHEAR: return &ModShear;
    default: return nullptr;
    }
}

// Applies the modification to the link's target when the request may
// change it; always 0.
intptr_t ModifyTarget(void *object, ModHandler handler, intptr_t argument)
{
    auto *request = reinterpret_cast<ModRecord *>(argument);
    ObjectNode *target = object ? ObjFindRef(static_cast<ObjectNode *>(object)) : nullptr;
    if (!request || !target || !VisitAllowed(target, request) || g_linkDepth >= kMaxLinkDepth)
        return 0;
    ++g_linkDepth;
    handler(target, request);
    --g_linkDepth;
    return 0;
}

}  // namespace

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
        return ModifyTarget(object, HandlerOfMessage(message), argument);
    default:
        return VnInherit(cls, object, message, argument);
    }
}

int RegisterLinkClass()
{
    return ClCreateTags(CLASS_PRIMITIVE, CLTAG_DISPATCHER, &LinkDispatch, CLTAG_NAME, "Link", CLTAG_ID,
                        CLASS_LINK, CLTAG_SIZE, 0, 0) != nullptr;
}
