// The affine point maps of the modifications: translate, set, scale about
// the centre, the sums of one to three weighted directions (size in two
// directions, extend, stretch), the matrix of axis images (rotate), mirror
// and shear. Each reads d = p - c before the point changes.
#include "model/mod_vec.h"

#include "core/vector_ops.h"

namespace {

V3 Offset(const V3 *p, const ModRecord *r)
{
    V3 d;
    return *VecSub(&d, &r->centre, p);  // p - c
}

// p + (d . b) a
void AddWeighted(V3 *p, const V3 &d, const V3 &a, const V3 &b)
{
    V3 step;
    VecScale(&step, VecDot(&d, &b), &a);
    VecAddTo(p, &step);
}

}  // namespace

V3 *ModVecTranslate(V3 *p, const ModRecord *r) { return VecAddTo(p, &r->geo.vec1); }

V3 *ModVecSet(V3 *p, const ModRecord *r)
{
    *p = r->geo.vec1;
    return p;
}

V3 *ModVecScale(V3 *p, const ModRecord *r)
{
    V3 d = Offset(p, r);
    VecScaleBy(&d, r->geo.vec1.x);
    return VecAdd(p, &r->centre, &d);
}

V3 *ModVecAffine1(V3 *p, const ModRecord *r)
{
    const V3 d = Offset(p, r);
    AddWeighted(p, d, r->geo.vec1, r->geo.vec4);
    return p;
}

V3 *ModVecAffine2(V3 *p, const ModRecord *r)
{
    const V3 d = Offset(p, r);
    AddWeighted(p, d, r->geo.vec1, r->geo.vec4);
    AddWeighted(p, d, r->geo.vec2, r->geo.vec5);
    return p;
}

V3 *ModVecAffine3(V3 *p, const ModRecord *r)
{
    const V3 d = Offset(p, r);
    AddWeighted(p, d, r->geo.vec1, r->geo.vec4);
    AddWeighted(p, d, r->geo.vec2, r->geo.vec5);
    AddWeighted(p, d, r->geo.vec3, r->geo.vec6);
    return p;
}

V3 *ModVecMatrix(V3 *p, const ModRecord *r)
{
    const V3 d = Offset(p, r);
    const Axes columns{r->geo.vec1, r->geo.vec2, r->geo.vec3};
    V3 image;
    VecFromLocal(&image, &d, &columns);
    return VecAdd(p, &r->centre, &image);
}

V3 *ModVecMirror(V3 *p, const ModRecord *r)
{
    V3 n = r->geo.vec1;
    VecNormalize(&n);
    return VecMirrorInPlane(p, p, &r->centre, &n);
}

V3 *ModVecShear(V3 *p, const ModRecord *r)
{
    const V3 d = Offset(p, r);
    V3 step;
    VecScale(&step, r->geo.vec3.x * VecDot(&d, &r->geo.vec2), &r->geo.vec1);
    return VecAddTo(p, &step);
}
