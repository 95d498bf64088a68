// Class "Foregr. blend" (id 171): the foreground blend filter. Registered at start-up in its
// place of the class order; until it has operations of its own it passes
// every message on to its superclass.
#include "pictures/output_classes.h"

#include "core/class_calls.h"
#include "pictures/post_processor.h"

namespace {

intptr_t ForegroundBlendDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    return VnInherit(cls, object, message, argument);
}

}  // namespace

int RegisterForegroundBlendClass()
{
    return ClCreateTags(153, CLTAG_DISPATCHER, &ForegroundBlendDispatch, CLTAG_NAME, "Foregr. blend", CLTAG_ID, 171, CLTAG_SIZE,
                        sizeof(PostProcessor), 0) != nullptr;
}
