// Class "Depth of Field" (id 158): the depth-of-field filter. Registered at start-up in its
// place of the class order; until it has operations of its own it passes
// every message on to its superclass.
#include "pictures/output_classes.h"

#include "core/class_calls.h"
#include "pictures/post_processor.h"

namespace {

intptr_t DepthOfFieldDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    return VnInherit(cls, object, message, argument);
}

}  // namespace

int RegisterDepthOfFieldClass()
{
    return ClCreateTags(153, CLTAG_DISPATCHER, &DepthOfFieldDispatch, CLTAG_NAME, "Depth of Field", CLTAG_ID, 158, CLTAG_SIZE,
                        sizeof(PostProcessor), 0) != nullptr;
}
