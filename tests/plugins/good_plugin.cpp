// A plug-in class library that registers one object class (id 4000,
// superclass Primitive): its descriptions are 48-byte blocks that Primitive
// copies, and it answers message 2000 itself.
#include "platform/vorn/global_context.h"
#include "platform/vorn/vorn.h"

namespace {

intptr_t ShapeDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    if (message == 2000)
        return 1000 + argument;
    return VnInherit(cls, object, message, argument);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int VnExtClInit(GlobalContext *context)
{
    if (!context || !context->classTable)
        return 0;
    ArgTag tags[] = {{CLTAG_DISPATCHER, reinterpret_cast<uintptr_t>(&ShapeDispatch)},
                     {CLTAG_NAME, reinterpret_cast<uintptr_t>("TestShape")},
                     {CLTAG_ID, 4000},
                     {CLTAG_SIZE, 48},
                     {0, 0}};
    return VnClCreate(104, tags) != nullptr;
}

extern "C" __attribute__((visibility("default"))) void VnExtClFree(void)
{
    VornRequest("plug-in", "good_plugin finished");
}
