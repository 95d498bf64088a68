// Class "PPM file" (id 167): the PPM picture writer. Registered at start-up in its
// place of the class order; until it has operations of its own it passes
// every message on to its superclass.
#include "pictures/output_classes.h"

#include "core/class_calls.h"
#include "model/class_system.h"
#include "pictures/ren_out.h"

namespace {

intptr_t PpmDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    return VnInherit(cls, object, message, argument);
}

}  // namespace

int RegisterPpmClass()
{
    return ClCreateTags(CLASS_RENOUT, CLTAG_DISPATCHER, &PpmDispatch, CLTAG_NAME, "PPM file",
                        CLTAG_ID, CLASS_PPM_FILE, CLTAG_SIZE, sizeof(RenOut), 0) != nullptr;
}
