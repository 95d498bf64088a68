// Class Object: the class of scene nodes. It sets and reads a node's name
// and method through the first pair of an argument list; the object stream
// writes nodes itself, so message 8 writes nothing.
#include "model/class_system.h"

#include "anim/gp_context.h"
#include "core/class_calls.h"
#include "core/engine_globals.h"
#include "core/tag_list.h"
#include "model/message_id.h"
#include "model/object_node.h"
#include "model/object_tags.h"

#include <cstring>

namespace {

const ArgTag *FirstPair(intptr_t argument)
{
    return reinterpret_cast<const ArgTag *>(argument);
}

}  // namespace

intptr_t ObjectDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    auto *node = static_cast<ObjectNode *>(object);
    switch (message) {
    case MSG_SET: {
        const ArgTag *pair = FirstPair(argument);
        if (!pair || !node)
            break;
        if (pair->tag == OBJTAG_NAME) {
            // Cut to 15 characters so that the name keeps its ending zero.
            std::memset(node->name, 0, sizeof node->name);
            if (const char *text = reinterpret_cast<const char *>(pair->value))
                std::memcpy(node->name, text, strnlen(text, sizeof node->name - 1));
            return reinterpret_cast<intptr_t>(node);
        }
        if (pair->tag == OBJTAG_METHOD) {
            // With an id that no method has, "SMTH" is left as it is.
            node->tool = static_cast<int16_t>(pair->value);
            char method[16];
            if (GpMethodNameOfId(method, node->tool) &&
                !TagSet(&node->tags, kTagSmth, reinterpret_cast<uintptr_t>(method)))
                return 0;
            return reinterpret_cast<intptr_t>(node);
        }
        break;
    }
    case MSG_GET: {
        const ArgTag *pair = FirstPair(argument);
        if (!pair || !node)
            break;
        if (pair->tag == OBJTAG_NAME) {
            std::memcpy(reinterpret_cast<char *>(pair->value), node->name, sizeof node->name);
            return reinterpret_cast<intptr_t>(node);
        }
        if (pair->tag == OBJTAG_METHOD) {
            GpMethodNameOfId(reinterpret_cast<char *>(pair->value), node->tool);
            return reinterpret_cast<intptr_t>(node);
        }
        break;
    }
    case MSG_WRITE:
        return reinterpret_cast<intptr_t>(object);
    default:
        break;
    }
    return VnInherit(cls, object, message, argument);
}

int RegisterObjectClass()
{
    return ClCreateTags(CLASS_ROOT, CLTAG_DISPATCHER, &ObjectDispatch, CLTAG_NAME, "Object", CLTAG_ID,
                        CLASS_OBJECT, CLTAG_SIZE, sizeof(ObjectNode), CLTAG_CLASSVAR,
                        g_vorn ? &g_vorn->sceneRoot : nullptr, 0) != nullptr;
}
