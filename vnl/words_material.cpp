// The material words: MAT_CREATE makes an ExtMat from the stack and puts it
// into the material list, MAT_FIND looks a material up by name, MAT_DELETE
// takes one of the list out and frees it.
#include "core/class_calls.h"
#include "model/class_system.h"
#include "model/material.h"
#include "model/message_id.h"
#include "vnl/stack_readers.h"
#include "vnl/vnl_internal.h"

void VnlMatCreateWord(VnlContext *c)
{
    void *m = ObjCreateTags(CLASS_EXTMAT);
    if (!m) {
        VnlError(c, 2058);
        return;
    }
    // The material reads its name with its other items; it joins the list
    // only then, so the list stays in name order.
    if (!VnSendMsg(m, MSG_FROM_STACK, reinterpret_cast<intptr_t>(c))) {
        VnSendMsg(m, MSG_DELETE, 0);
        if (!c->errorFlag)
            VnlError(c, 2060);
        VnlAbort(c);
        return;
    }
    VnSendMsg(m, MSG_INSERT, 0);
    VnlPushInt(c, reinterpret_cast<intptr_t>(m));
}

void VnlMatFindWord(VnlContext *c)
{
    const char *name = VnlPopText(c);
    VnlPushInt(c, reinterpret_cast<intptr_t>(FindMaterial(name)));
}

void VnlMatDeleteWord(VnlContext *c)
{
    auto address = static_cast<VnlCell>(VnlPopInt(c));
    if (address == 0)
        return;
    // Only a material of the list: anything else is never sent a message.
    void *m = reinterpret_cast<void *>(address);
    if (!MaterialIsListed(m)) {
        VnlError(c, 2060);
        return;
    }
    VnSendMsg(m, MSG_UNLINK, 0);
    VnSendMsg(m, MSG_DELETE, 0);
}
