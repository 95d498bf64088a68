// Vector words: a vector is three floats x y z on the stack, z on top.
#include "vnl/vnl_internal.h"

#include "core/vector_ops.h"

#include <cmath>
#include <cfloat>

namespace {

using Vec = V3;

// Popping runs z, y, x because z is on top.
Vec PopVec(VnlContext *c)
{
    Vec v;
    v.z = VnlPopFloat(c);
    v.y = VnlPopFloat(c);
    v.x = VnlPopFloat(c);
    return v;
}

void PushVec(VnlContext *c, const Vec &v)
{
    VnlPushFloat(c, v.x);
    VnlPushFloat(c, v.y);
    VnlPushFloat(c, v.z);
}

}  // namespace

void VnlVAddWord(VnlContext *c)
{
    // Declarators initialise left to right, so w takes the top vector and u the one beneath;
    // swapping them would reverse the operands.
    Vec w = PopVec(c), u = PopVec(c), r;
    PushVec(c, *VecAdd(&r, &u, &w));
}

void VnlVSubWord(VnlContext *c)
{
    Vec w = PopVec(c), u = PopVec(c), r;
    PushVec(c, *VecSub(&r, &w, &u));  // from w to u
}

void VnlVMulWord(VnlContext *c)
{
    // The scalar lies above the vector, so it must come off first.
    double p = VnlPopFloat(c);
    Vec u = PopVec(c), r;
    PushVec(c, *VecScale(&r, p, &u));
}

// Leaves three componentwise products, not a single sum: 1 2 3 and 4 5 6 give 4 10 18.
void VnlVDotProductWord(VnlContext *c)
{
    Vec w = PopVec(c), u = PopVec(c);
    PushVec(c, {u.x * w.x, u.y * w.y, u.z * w.z});
}

void VnlVCrossWord(VnlContext *c)
{
    Vec w = PopVec(c), u = PopVec(c), r;
    PushVec(c, *VecCross(&r, &u, &w));
}

void VnlVLenWord(VnlContext *c)
{
    Vec u = PopVec(c);
    VnlPushFloat(c, VecLength(&u));
}

void VnlVDupWord(VnlContext *c)
{
    Vec u = PopVec(c);
    PushVec(c, u);
    PushVec(c, u);
}

void VnlVNormWord(VnlContext *c)
{
    Vec u = PopVec(c);
    double len = VecLength(&u);
    // The negated test also catches a NaN length, so zero, tiny and NaN vectors all become the x
    // unit vector instead of being divided.
    if (!(len > DBL_MIN))
        PushVec(c, {1.0, 0.0, 0.0});
    else
        PushVec(c, {u.x / len, u.y / len, u.z / len});
}

void VnlVDropWord(VnlContext *c) { PopVec(c); }
