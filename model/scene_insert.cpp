// SceneInsertNode (see scene_insert.h).
#include "model/scene_insert.h"

#include "core/engine_globals.h"
#include "model/object_tree.h"

void SceneInsertNode(ObjectNode *parent, ObjectNode *before, ObjectNode *node)
{
    if (!node)
        return;
    if (g_vorn->sceneRoot && parent) {
        ObjInsert(parent, before, node);
        if (!ObjIsLevel(node))
            return;
    } else if (g_vorn->sceneRoot) {
        // A root is there but no parent was given: the node joins the top
        // list rather than taking the root's place and losing its tree.
        ObjectNode *last = g_vorn->sceneRoot;
        while (last->next)
            last = last->next;
        last->next = node;
        node->next = nullptr;
    } else {
        node->next = nullptr;
        g_vorn->sceneRoot = node;
    }
    // A new level or root is where the next created objects go.
    if (!ObjSetCurrent(node) || g_vorn->currentObject != node)
        g_vorn->currentObject = node;
}
