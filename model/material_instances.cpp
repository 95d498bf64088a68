// The per-render instances of the materials: one for every material of the
// list, made and set up by the material's own class, kept in the render's
// instance list and freed by that class again when the render ends.
#include "model/material.h"

#include "model/material_instance.h"
#include "model/message_id.h"

int CreateMaterialInstances(RenderContext *context, VnList *instances, VnList *materials)
{
    VnNewList(instances);
    for (VnNode *m = materials->head; m->succ; m = m->succ) {
        auto *instance = reinterpret_cast<MaterialInstance *>(VnSendMsg(m, MSG_ALLOC_INSTANCE, 0));
        if (!instance)
            return 0;
        instance->context = context;
        // The class id lets the instance's own class free it, also when the
        // set-up below fails before giving it.
        instance->node.type = m->type;
        intptr_t ok = VnSendMsg(m, MSG_SETUP_INSTANCE, reinterpret_cast<intptr_t>(instance));
        // Listed even when the set-up failed, so that it is freed with the rest.
        VnAddHead(instances, &instance->node);
        if (!ok)
            return 0;
    }
    return 1;
}

void FreeMaterialInstances(VnList *instances)
{
    if (!instances->head)
        return;
    VnNode *node = instances->head;
    while (node->succ) {
        VnNode *next = node->succ;
        VnRemove(node);
        VnSendMsg(node, MSG_FREE_INSTANCE, reinterpret_cast<intptr_t>(node));
        node = next;
    }
}
