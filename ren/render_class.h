// Class Render (id 150, superclass Root): one picture being made. Its
// instance data is the RenderContext.
#ifndef VORN_REN_RENDER_CLASS_H
#define VORN_REN_RENDER_CLASS_H

#include "platform/vorn/vorn.h"

intptr_t RenderDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument);
int RegisterRenderClass();

#endif
