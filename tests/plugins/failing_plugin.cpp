// A class library whose entry point fails; it is still told to finish.
#include "platform/vorn/global_context.h"
#include "platform/vorn/vorn.h"

extern "C" __attribute__((visibility("default"))) int VnExtClInit(GlobalContext *)
{
    return 0;
}

extern "C" __attribute__((visibility("default"))) void VnExtClFree(void)
{
    VornRequest("plug-in", "failing_plugin finished");
}
