// Class "PCX8 file" (id 166): the 8-bit PCX picture writer. Registered at start-up in its
// place of the class order; until it has operations of its own it passes
// every message on to its superclass.
#include "pictures/output_classes.h"

#include "core/class_calls.h"
#include "model/class_system.h"
#include "pictures/ren_out.h"

namespace {

intptr_t Pcx8Dispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    return VnInherit(cls, object, message, argument);
}

}  // namespace

int RegisterPcx8Class()
{
    return ClCreateTags(CLASS_RENOUT, CLTAG_DISPATCHER, &Pcx8Dispatch, CLTAG_NAME, "PCX8 file",
                        CLTAG_ID, CLASS_PCX8_FILE, CLTAG_SIZE, sizeof(RenOut), 0) != nullptr;
}
