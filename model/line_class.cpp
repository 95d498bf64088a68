// Class Line: its description has a layout of the engine's own, so the
// class passes every message on.
#include "model/class_system.h"

#include "core/class_calls.h"
#include "model/description.h"

namespace {

intptr_t LineDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    return VnInherit(cls, object, message, argument);
}

}  // namespace

int RegisterLineClass()
{
    return ClCreateTags(CLASS_PRIMITIVE, CLTAG_DISPATCHER, &LineDispatch, CLTAG_NAME, "Line", CLTAG_ID,
                        CLASS_LINE, CLTAG_SIZE, sizeof(LineDsc), 0) != nullptr;
}
