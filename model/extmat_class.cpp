// Class ExtMat: a Material with five programmable channels, eight stored
// words and an owned tag list. Everything else comes from Material.
#include "model/material.h"

#include "core/checked_alloc.h"
#include "core/class_calls.h"
#include "core/tag_list.h"
#include "model/class_system.h"
#include "model/material_channels.h"
#include "model/material_instance.h"
#include "model/material_parts.h"
#include "model/material_stack.h"
#include "model/message_id.h"
#include "ren/trace/image_map.h"
#include "ren/trace/material_channel_eval.h"

#include <cstddef>
#include <cstring>

namespace {

constexpr const char *kModule = "clmat\\clmatstd";

// The ExtMat part after the Material.
constexpr size_t kExtOffset = offsetof(ExtMat, channel);

// The class record found through the node's type tells whether the object is large enough to hold
// the ExtMat part. A plain Material has a smaller instance, and reading the ExtMat fields from it
// would run past its end. Null and unknown types give false.
bool IsExtMat(const void *object)
{
    if (!object)
        return false;
    const ClassRecord *of = VnFindClass(static_cast<const VnNode *>(object)->type);
    return of && of->instanceSize >= sizeof(ExtMat);
}

// Clearing the pointer makes a second call harmless, so delete, copy and defaults can each call
// this without knowing whether a list exists.
void FreeTags(ExtMat *m)
{
    if (m->tags) {
        TagListFree(m->tags);
        m->tags = nullptr;
    }
}

// Copies the ExtMat part of `source`; the tag list is cloned, not shared.
bool CopyExtPart(ExtMat *m, const ExtMat *source)
{
    // Copying onto itself must stop here, since freeing the target's tags would free the source's
    // list as well.
    if (source == m)
        return true;
    FreeTags(m);
    std::memcpy(reinterpret_cast<char *>(m) + kExtOffset, reinterpret_cast<const char *>(source) + kExtOffset,
                sizeof(ExtMat) - kExtOffset);
    // The block copy also brought over the source's tag pointer. It is cleared before cloning so
    // that an empty list or a failed clone leaves null here, not a list with two owners.
    m->tags = nullptr;
    if (source->tags && TagListCount(source->tags) > 0) {
        m->tags = TagListClone(source->tags);
        return m->tags != nullptr;
    }
    return true;
}

}  // namespace

intptr_t ExtMatDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    auto *m = static_cast<ExtMat *>(object);
    auto *request = reinterpret_cast<ControlValueRequest *>(argument);
    auto *stream = reinterpret_cast<FILE *>(argument);
    switch (message) {
    case MSG_DELETE:
        // The tags go first, while the object still exists; the break then passes the message on
        // to Material for the rest.
        if (m)
            FreeTags(m);
        break;
    case MSG_SET: {
        intptr_t result = VnInherit(cls, object, message, argument);
        if (!result)
            return 0;
        auto *source = reinterpret_cast<const ExtMat *>(argument);
        // Material has already copied its own part. A source that is only a Material leaves the
        // channels, words and tags of this object as they were.
        if (IsExtMat(source) && !CopyExtPart(m, source))
            return 0;
        return result;
    }
    case MSG_WRITE:
        // The Material part precedes the ExtMat part in the stream, and MSG_READ has to take them
        // in the same order.
        if (!VnInherit(cls, object, message, argument) || !ExtMatWriteStream(m, stream))
            return 0;
        return reinterpret_cast<intptr_t>(m);
    case MSG_READ:
        if (!VnInherit(cls, object, message, argument) || !ExtMatReadStream(m, stream))
            return 0;
        return reinterpret_cast<intptr_t>(m);
    case MSG_GET_CONTROL:
        // Pages that ExtMatGetPage does not accept fall through to Material, as with
        // MSG_SET_CONTROL below.
        if (request && ExtMatGetPage(m, request->index, &request->value))
            return argument;
        break;
    case MSG_COUNT_CONTROLS: {
        // Four pages are added to those of Material, so 3 inherited ones give 7. The total
        // replaces any count Material stored in the request, which may be null.
        intptr_t count = VnInherit(cls, object, message, argument) + 4;
        if (request)
            request->count = static_cast<int32_t>(count);
        return count;
    }
    case MSG_SET_CONTROL:
        if (request && ExtMatSetPage(m, request->index, request->value))
            return reinterpret_cast<intptr_t>(m);
        break;
    case MSG_FROM_STACK:
        return ExtMatFromStack(m, reinterpret_cast<VnlContext *>(argument));
    case MSG_DEFAULTS: {
        intptr_t result = VnInherit(cls, object, message, argument);
        // The list must be freed before the memset, which would wipe the only pointer to it.
        FreeTags(m);
        std::memset(reinterpret_cast<char *>(m) + kExtOffset, 0, sizeof(ExtMat) - kExtOffset);
        return result;
    }
    case MSG_SETUP_INSTANCE:
        // The Material set-up first, then the channels on top of it.
        if (!argument || !VnInherit(cls, object, message, argument))
            return 0;
        return reinterpret_cast<intptr_t>(SetupMaterialChannels(m, reinterpret_cast<ExtMatInstance *>(argument)));
    case MSG_EVAL_INSTANCE: {
        // The coordinate channel moves the point the picture is read at;
        // coverage, bump and colour work on what the material delivered.
        auto *instance = reinterpret_cast<ExtMatInstance *>(argument);
        // Without the flag, or without an instance, the message goes to Material alone and no
        // channel runs.
        if (!instance || !(instance->base.props.evalFlags & EVAL_RUN_CHANNELS))
            break;
        EvalCoordinateChannel(instance);
        const intptr_t covered = VnInherit(cls, object, message, argument);
        // A result of zero or less is handed back unchanged, and the remaining channels are
        // skipped.
        return covered <= 0 ? covered : EvalMaterialChannels(instance);
    }
    case MSG_FREE_INSTANCE:
        if (argument) {
            // The pyramid is released while the instance that leads to it is still valid. The
            // message ends here because Material must not receive a freed block.
            FreeImagePyramid(reinterpret_cast<MaterialInstance *>(argument));
            VnFree(kModule, __LINE__, reinterpret_cast<void *>(argument), sizeof(ExtMatInstance));
        }
        return 0;
    case MSG_ALLOC_INSTANCE:
        // The block has room for the channel data behind the Material instance, and its size must
        // equal the one given to VnFree in MSG_FREE_INSTANCE.
        return reinterpret_cast<intptr_t>(CheckedAlloc(kModule, __LINE__, sizeof(ExtMatInstance), 1));
    default:
        break;
    }
    return VnInherit(cls, object, message, argument);
}

int RegisterExtMatClass()
{
    // The tag and value pairs end with 0; the result is 1 when a class record was created,
    // otherwise 0.
    return ClCreateTags(CLASS_MATERIAL, CLTAG_DISPATCHER, &ExtMatDispatch, CLTAG_NAME, "ExtMat", CLTAG_ID,
                        CLASS_EXTMAT, CLTAG_SIZE, sizeof(ExtMat), 0) != nullptr;
}
