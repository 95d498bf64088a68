// The global material list: lookup by name and the release of every
// material (unlink, then delete, as every deletion does).
#include "model/material.h"

#include "core/engine_globals.h"
#include "model/message_id.h"

Material *FindMaterial(const char *name)
{
    if (!g_vorn || !g_vorn->materials.head)
        return nullptr;
    return reinterpret_cast<Material *>(VnFindName(&g_vorn->materials, name));
}

int MaterialIsListed(const void *m)
{
    if (!g_vorn || !g_vorn->materials.head || !m)
        return 0;
    for (VnNode *n = g_vorn->materials.head; n->succ; n = n->succ)
        if (n == m)
            return 1;
    return 0;
}

void DeleteMaterials()
{
    if (!g_vorn || !g_vorn->materials.head)
        return;
    VnList *list = &g_vorn->materials;
    while (!VnIsListEmpty(list)) {
        VnNode *material = list->head;
        VnSendMsg(material, MSG_UNLINK, 0);
        // A class that does not unlink itself must not make this loop spin.
        if (list->head == material)
            VnRemove(material);
        VnSendMsg(material, MSG_DELETE, 0);
    }
}
