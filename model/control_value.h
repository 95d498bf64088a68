// ControlValueRequest: the argument of messages 14 (get control value k),
// 15 (count control values) and 16 (set control value k) that the animation
// kernel sends to materials and skeletons.
#ifndef VORN_MODEL_CONTROL_VALUE_H
#define VORN_MODEL_CONTROL_VALUE_H

#include "core/vector.h"

#include <cstdint>

struct ObjectNode;

enum : uint32_t {
    CV_COUNT_CHANGED = 0x4,  // set by a receiver whose count changed
};

struct ControlValueRequest {
    uint32_t flags;
    int32_t count;       // written by message 15
    int32_t index;       // the page k
    V3 value;            // written by 14, read by 16
    ObjectNode *object;  // the scene object whose chains message 16 solves
};

#endif
