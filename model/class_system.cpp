// Start-up of the class registry: VnInit, then every built-in class in its
// fixed order, superclasses before subclasses. A failure leaves no class
// behind.
#include "model/class_system.h"

#include "core/engine_globals.h"
#include "core/error.h"
#include "model/material.h"
#include "model/skeleton_class.h"
#include "pictures/output_classes.h"
#include "ren/render_class.h"

#include "platform/vorn/vorn.h"

namespace {

int RegisterRoot()
{
    return RegisterRootClass(g_vorn);
}

// The registration order; it is fixed.
int (*const kRegistrations[])() = {
    RegisterRoot,
    RegisterObjectClass,
    RegisterPrimitiveClass,
    RegisterLinkClass,
    RegisterSkeletonClass,
    RegisterLineClass,
    RegisterGroupClass,
    RegisterMaterialClass,
    RegisterExtMatClass,
    RegisterRenderClass,
    RegisterRenOutClass,
    RegisterPostProcessorClass,
    RegisterScalerClass,
    RegisterDepthOfFieldClass,
    RegisterIffClass,
    RegisterTgaClass,
    RegisterRawClass,
    RegisterBmpClass,
    RegisterPpmClass,
    RegisterJpegClass,
    RegisterForegroundBlendClass,
    RegisterPcx8Class,
    RegisterBmp8Class,
};

}  // namespace

int RegisterBuiltinClasses()
{
    for (auto registration : kRegistrations)
        if (!registration())
            return 0;
    return 1;
}

int InitClassSystem()
{
    if (!VnInit(g_vorn)) {
        SetErrorPos("oops\\builtin", __LINE__);
        ShowError(2060);
        return 0;
    }
    if (!RegisterBuiltinClasses()) {
        VnClFree();
        return 0;
    }
    return 1;
}
