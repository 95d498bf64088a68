// An ExtMat filled from the VNL stack (its message 13, sent by MAT_CREATE).
#ifndef VORN_MODEL_MATERIAL_STACK_H
#define VORN_MODEL_MATERIAL_STACK_H

#include <cstdint>

struct ExtMat;
struct VnlContext;

// Pops the material's items (the name deepest, the tag list on top); the
// material, or 0 after a VNL error (reported, the interpreter's error flag
// set; the caller unwinds once the message has returned).
intptr_t ExtMatFromStack(ExtMat *material, VnlContext *ctx);

#endif
