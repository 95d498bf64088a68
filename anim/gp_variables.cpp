// The VNL variables shared between the animation methods and scripts: the
// prelude that defines them in the main interpreter and the addresses the
// kernel keeps of them.
#include "anim/gp_context.h"

#include "core/engine_globals.h"

namespace {

const char kPrelude[] =
    "FVARIABLE a FVARIABLE b FVARIABLE c FVARIABLE i FVARIABLE j FVARIABLE k FVARIABLE x FVARIABLE y "
    "FVARIABLE z FVARIABLE t FVARIABLE u FVARIABLE v FVARIABLE m1 FVARIABLE m2 FVARIABLE d FVARIABLE d1 "
    "FVARIABLE d2 FVARIABLE f FVARIABLE g FVARIABLE rnd VARIABLE o1 VARIABLE o2 VARIABLE l FVARIABLE fx "
    "FVARIABLE fy FVARIABLE fz FVARIABLE s FVARIABLE dt FVARIABLE e VARIABLE p1 VARIABLE p2 FVARIABLE T "
    "VARIABLE Res VARIABLE Frm VARIABLE Smp FVARIABLE Sec a b c i j k x y z t u v m1 m2 d d1 d2 f g rnd "
    "o1 o2 l fx fy fz s dt e p1 p2 T Res Frm Smp Sec";

// The slots of the names in the order the prelude pushes their addresses.
const GpVariable kPushOrder[GPV_COUNT] = {
    GPV_A, GPV_B, GPV_C, GPV_I, GPV_J, GPV_K, GPV_X, GPV_Y, GPV_Z, GPV_T, GPV_U, GPV_V,
    GPV_M1, GPV_M2, GPV_D, GPV_D1, GPV_D2, GPV_F, GPV_G, GPV_RND, GPV_O1, GPV_O2, GPV_L,
    GPV_FX, GPV_FY, GPV_FZ, GPV_S, GPV_DT, GPV_E, GPV_P1, GPV_P2, GPV_TIME, GPV_RES, GPV_FRM,
    GPV_SMP, GPV_SEC,
};

}  // namespace

int GpDefineVariables()
{
    GpContext *gp = g_vorn ? g_vorn->gp : nullptr;
    if (!gp || !gp->interpreter)
        return 0;
    VnlContext *vnl = gp->interpreter;
    if (!VnlInterpret(vnl, kPrelude))
        return 0;
    for (int k = GPV_COUNT - 1; k >= 0; --k)
        gp->variables[kPushOrder[k]] = reinterpret_cast<void *>(VnlPopInt(vnl));
    return vnl->errorFlag ? 0 : 1;
}
