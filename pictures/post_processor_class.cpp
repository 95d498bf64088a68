// Class "PostProcessor" (id 153): the base of the filters between the render and the file writer. Registered at start-up in its
// place of the class order; until it has operations of its own it passes
// every message on to its superclass.
#include "pictures/output_classes.h"

#include "core/class_calls.h"

namespace {

intptr_t PostProcessorDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    return VnInherit(cls, object, message, argument);
}

}  // namespace

int RegisterPostProcessorClass()
{
    return ClCreateTags(152, CLTAG_DISPATCHER, &PostProcessorDispatch, CLTAG_NAME, "PostProcessor", CLTAG_ID, 153, CLTAG_SIZE,
                        sizeof(VnNode), 0) != nullptr;
}
