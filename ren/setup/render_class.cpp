// Class Render: registered at start-up in its place of the class order.
// Until the render set-up exists it passes every message on to Root.
#include "ren/setup/render_class.h"

#include "core/class_calls.h"

intptr_t RenderDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    return VnInherit(cls, object, message, argument);
}

int RegisterRenderClass()
{
    return ClCreateTags(0, CLTAG_DISPATCHER, &RenderDispatch, CLTAG_NAME, "Render", CLTAG_ID, 150, CLTAG_SIZE,
                        sizeof(VnNode), 0) != nullptr;
}
