// Class "RenOut" (id 152): the base of every picture output: the row chain. Registered at start-up in its
// place of the class order; until it has operations of its own it passes
// every message on to its superclass.
#include "pictures/output_classes.h"

#include "core/class_calls.h"

namespace {

intptr_t RenOutDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    return VnInherit(cls, object, message, argument);
}

}  // namespace

int RegisterRenOutClass()
{
    return ClCreateTags(0, CLTAG_DISPATCHER, &RenOutDispatch, CLTAG_NAME, "RenOut", CLTAG_ID, 152, CLTAG_SIZE,
                        sizeof(VnNode), 0) != nullptr;
}
