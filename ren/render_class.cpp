// Class Render: message 1 builds the RenderContext (or frees the instance
// again and leaves the result code in the creation's result cell), message
// 700 renders the picture and message 2 closes the outputs and frees the
// render. Every other message goes to Root.
#include "ren/render_class.h"

#include "core/class_calls.h"
#include "model/class_system.h"
#include "model/message_id.h"
#include "ren/render_context.h"
#include "ren/render_entry.h"

namespace {

void WriteResult(const ArgTag *tags, int code)
{
    uintptr_t cell = 0;
    if (TagVal(tags, RENDER_TAG_RESULT, &cell) && cell)
        *reinterpret_cast<int32_t *>(cell) = code;
}

}  // namespace

intptr_t RenderDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    switch (message) {
    case MSG_NEW: {
        const auto *tags = reinterpret_cast<const ArgTag *>(argument);
        auto *context = reinterpret_cast<RenderContext *>(VnInherit(cls, object, message, argument));
        if (!context) {
            // The core library could not make the instance: no memory.
            WriteResult(tags, RENDER_NO_MEMORY);
            return 0;
        }
        const int code = RenderCreate(context, tags);
        if (code == RENDER_DONE)
            return reinterpret_cast<intptr_t>(context);
        WriteResult(tags, code);
        CloseRender(context, code);
        VnInherit(cls, context, MSG_DELETE, 0);
        return 0;
    }
    case MSG_DELETE: {
        auto *context = static_cast<RenderContext *>(object);
        const int answer = CloseRender(context, static_cast<int>(argument));
        VnInherit(cls, object, MSG_DELETE, 0);
        return answer;
    }
    case MSG_RENDER:
        return RenderFrame(static_cast<RenderContext *>(object));
    default:
        return VnInherit(cls, object, message, argument);
    }
}

int RegisterRenderClass()
{
    return ClCreateTags(0, CLTAG_DISPATCHER, &RenderDispatch, CLTAG_NAME, "Render", CLTAG_ID, CLASS_RENDER,
                        CLTAG_SIZE, sizeof(RenderContext), 0) != nullptr;
}
