// Inserting a new node into the scene: the one way the project reader and
// the creation words link what they made below the current object.
#ifndef VORN_MODEL_SCENE_INSERT_H
#define VORN_MODEL_SCENE_INSERT_H

struct ObjectNode;

// With a scene root and a parent: the node becomes a child of the parent in
// front of `before` (appended when `before` is null or not a child). Without
// a root the node becomes the root. A new level or root becomes the current
// object.
void SceneInsertNode(ObjectNode *parent, ObjectNode *before, ObjectNode *node);

#endif
