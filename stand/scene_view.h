// The camera from the scene's viewpoint and aimpoint objects, and the
// clearing of the scene after a queue entry.
#ifndef VORN_STAND_SCENE_VIEW_H
#define VORN_STAND_SCENE_VIEW_H

#include <cstdint>

struct ObjectNode;

// The first object of the type (36 viewpoint, 37 aimpoint), children
// before their parent, for the current view name; null when none.
ObjectNode *FindViewObject(uint16_t type);
// Takes the camera of the settings from the view objects; always 1.
int SetupViewFromObjects(void *host);
// Frees the scene tree and the materials and unpins the view name.
void SceneClear();

#endif
