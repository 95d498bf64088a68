// The string tags the object tree reads from scene objects.
#ifndef VORN_MODEL_OBJECT_TAGS_H
#define VORN_MODEL_OBJECT_TAGS_H

#include "core/tag_list.h"
#include "model/object_node.h"

#include <cstdint>

constexpr uint32_t kTagSide = TagId("SIDE");
constexpr uint32_t kTagSobj = TagId("SOBJ");
constexpr uint32_t kTagSmat = TagId("SMAT");
constexpr uint32_t kTagSsid = TagId("SSID");
constexpr uint32_t kTagSmth = TagId("SMTH");

// The text of a string tag of the node, or null when it has none.
const char *ObjTagText(const ObjectNode *node, uint32_t id);

#endif
