// RenderEntry: one picture from a scene copy. It creates the Render object,
// frees the scene copy, runs the picture loop and closes the render, then
// reports the result: 2038 when an output refused (also a refused close of
// an otherwise good picture), 2058 when memory ran out, 2060 for anything
// else that is not a success or a user abort.
#include "ren/render_entry.h"

#include "core/class_calls.h"
#include "core/error.h"
#include "model/class_system.h"
#include "model/message_id.h"
#include "model/object_tree.h"
#include "model/render_settings.h"
#include "ren/render_context.h"

namespace {

constexpr const char *kModule = "ren\\renent";

}  // namespace

int RenderEntry(RenderSettings *settings, ObjectNode *scene)
{
    if (!scene) {
        SetErrorPos(kModule, __LINE__);
        return ShowError(2018);
    }
    int32_t result = 0;
    void *render = ObjCreateTags(CLASS_RENDER, RENDER_TAG_HOST, settings->hostWindow, RENDER_TAG_SETTINGS,
                                 settings, RENDER_TAG_SCENE, scene, RENDER_TAG_RESULT, &result, 0);
    ObjFree(scene);
    int r = result;
    if (render) {
        r = static_cast<int>(VnSendMsg(render, MSG_RENDER, 0));
        if (r == RENDER_NO_MEMORY)
            r = RENDER_REFUSED;
        // A writer that refuses to close has not written the picture.
        if (VnSendMsg(render, MSG_DELETE, r) == RENDER_REFUSED && r == RENDER_DONE)
            r = RENDER_REFUSED;
    } else if (r == RENDER_DONE) {
        // No object and no code: the class is not there to make one.
        r = -1;
    }
    SetErrorPos(kModule, __LINE__);
    if (r < 0 || r > 3)
        ShowError(2060);
    else if (r == RENDER_REFUSED)
        ShowError(2038);
    else if (r == RENDER_NO_MEMORY)
        ShowError(2058);
    return r == RENDER_DONE;
}
