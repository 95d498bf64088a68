// Vector words: a vector is three floats x y z on the stack, z on top.
#include "vnl/vnl_internal.h"

#include <cmath>
#include <cfloat>

namespace {

struct Vec {
    double x, y, z;
};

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
    Vec w = PopVec(c), u = PopVec(c);
    PushVec(c, {u.x + w.x, u.y + w.y, u.z + w.z});
}

void VnlVSubWord(VnlContext *c)
{
    Vec w = PopVec(c), u = PopVec(c);
    PushVec(c, {u.x - w.x, u.y - w.y, u.z - w.z});
}

void VnlVMulWord(VnlContext *c)
{
    double p = VnlPopFloat(c);
    Vec u = PopVec(c);
    PushVec(c, {u.x * p, u.y * p, u.z * p});
}

void VnlVDotProductWord(VnlContext *c)
{
    Vec w = PopVec(c), u = PopVec(c);
    PushVec(c, {u.x * w.x, u.y * w.y, u.z * w.z});
}

void VnlVCrossWord(VnlContext *c)
{
    Vec w = PopVec(c), u = PopVec(c);
    PushVec(c, {u.y * w.z - u.z * w.y, u.z * w.x - u.x * w.z, u.x * w.y - u.y * w.x});
}

void VnlVLenWord(VnlContext *c)
{
    Vec u = PopVec(c);
    VnlPushFloat(c, std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z));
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
    double len = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
    if (!(len > DBL_MIN))
        PushVec(c, {1.0, 0.0, 0.0});
    else
        PushVec(c, {u.x / len, u.y / len, u.z / len});
}

void VnlVDropWord(VnlContext *c) { PopVec(c); }
