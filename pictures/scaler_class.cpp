// Class "Scaler" (id 154): the filter that scales the picture. Registered at start-up in its
// place of the class order; until it has operations of its own it passes
// every message on to its superclass.
#include "pictures/output_classes.h"

#include "core/class_calls.h"
#include "model/class_system.h"
#include "pictures/post_processor.h"

namespace {

intptr_t ScalerDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    return VnInherit(cls, object, message, argument);
}

}  // namespace

int RegisterScalerClass()
{
    return ClCreateTags(CLASS_POSTPROCESSOR, CLTAG_DISPATCHER, &ScalerDispatch, CLTAG_NAME, "Scaler",
                        CLTAG_ID, CLASS_SCALER, CLTAG_SIZE, sizeof(PostProcessor), 0) != nullptr;
}
