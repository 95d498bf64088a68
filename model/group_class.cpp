// Class Group (point groups): its description has a layout of the engine's
// own, so the class passes every message on.
#include "model/class_system.h"

#include "core/class_calls.h"
#include "model/description.h"

namespace {

intptr_t GroupDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    return VnInherit(cls, object, message, argument);
}

}  // namespace

int RegisterGroupClass()
{
    return ClCreateTags(CLASS_PRIMITIVE, CLTAG_DISPATCHER, &GroupDispatch, CLTAG_NAME, "Group", CLTAG_ID,
                        CLASS_GROUP, CLTAG_SIZE, sizeof(GroupDsc), 0) != nullptr;
}
