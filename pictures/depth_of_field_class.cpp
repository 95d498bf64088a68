// Class "Depth of Field" (id 158): the depth-of-field filter. Registered at start-up in its
// place of the class order; until it has operations of its own it passes
// every message on to its superclass.
#include "pictures/output_classes.h"

#include "core/class_calls.h"
#include "model/class_system.h"
#include "pictures/post_processor.h"

namespace {

intptr_t DepthOfFieldDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    return VnInherit(cls, object, message, argument);
}

}  // namespace

int RegisterDepthOfFieldClass()
{
    return ClCreateTags(CLASS_POSTPROCESSOR, CLTAG_DISPATCHER, &DepthOfFieldDispatch, CLTAG_NAME, "Depth of Field",
                        CLTAG_ID, CLASS_DEPTH_OF_FIELD, CLTAG_SIZE, sizeof(PostProcessor), 0) != nullptr;
}
