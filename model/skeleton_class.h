// Class Skeleton (id 32, superclass Primitive).
#ifndef VORN_MODEL_SKELETON_CLASS_H
#define VORN_MODEL_SKELETON_CLASS_H

#include "platform/vorn/vorn.h"

intptr_t SkeletonDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument);
int RegisterSkeletonClass();

#endif
