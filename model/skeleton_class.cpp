// Class Skeleton: joint chains. Until the class has its own operations it
// passes every message on to Primitive.
#include "model/skeleton_class.h"

#include "core/class_calls.h"
#include "model/class_system.h"
#include "model/description.h"

intptr_t SkeletonDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    return VnInherit(cls, object, message, argument);
}

int RegisterSkeletonClass()
{
    return ClCreateTags(CLASS_PRIMITIVE, CLTAG_DISPATCHER, &SkeletonDispatch, CLTAG_NAME, "Skeleton", CLTAG_ID,
                        CLASS_SKELETON, CLTAG_SIZE, sizeof(SkeletonDsc), 0) != nullptr;
}
