// The CS_ words: moves, stretches and turns given in the user coordinate
// system, which CS_DEFINE sets for the rest of the run (at start the world
// axes about the origin).
#include "core/vector_ops.h"
#include "model/geom/geometry.h"
#include "model/mod_record.h"
#include "model/mod_vec.h"
#include "model/obj_props.h"
#include "vnl/stack_readers.h"
#include "vnl/vnl_internal.h"
#include "vnl/words_modify.h"

namespace {

CoordFrame g_userFrame = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}};

V3 Unit(V3 v)
{
    VecNormalizeKeepZero(&v);
    return v;
}

// The three vectors mapped by the request's matrix about the zero point.
void MapAxes(ModRecord *out, const ModRecord &matrix, const V3 source[3])
{
    V3 *targets[3] = {&out->geo.vec1, &out->geo.vec2, &out->geo.vec3};
    for (int i = 0; i < 3; ++i) {
        V3 p = source[i];
        ModVecMatrix(&p, &matrix);
        *targets[i] = p;
    }
}

}  // namespace

void VnlCsDefineWord(VnlContext *c)
{
    CoordFrame f;
    f.axes.x = VnlPopVector(c);
    f.axes.y = VnlPopVector(c);
    f.axes.z = VnlPopVector(c);
    f.origin = VnlPopVector(c);
    g_userFrame = f;
}

void VnlCsTranslateWord(VnlContext *c)
{
    const V3 d = VnlPopVector(c);
    ModRecord r{};
    r.method = MOD_MOVE;
    VecFromLocal(&r.geo.vec1, &d, &g_userFrame.axes);
    VnlModifyStackObjects(c, &r, GetModifyHandler(&r));
}

void VnlCsScaleWord(VnlContext *c)
{
    const V3 s = VnlPopVector(c);
    const Axes &a = g_userFrame.axes;
    ModRecord r{};
    r.method = MOD_STRETCH;
    r.centre = g_userFrame.origin;
    r.geo.vec1 = a.x;
    r.geo.vec2 = a.y;
    r.geo.vec3 = a.z;
    VecScale(&r.geo.vec4, s.x - 1, &a.x);
    VecScale(&r.geo.vec5, s.y - 1, &a.y);
    VecScale(&r.geo.vec6, s.z - 1, &a.z);
    VnlModifyStackObjects(c, &r, GetModifyHandler(&r));
}

void VnlCsRotateWord(VnlContext *c)
{
    const double angle = VnlPopFloat(c) * 0.017453292522222223;
    const V3 userAxis = VnlPopVector(c);
    V3 axis;
    VecFromLocal(&axis, &userAxis, &g_userFrame.axes);
    // A frame whose z axis is the turning axis.
    Axes frame;
    frame.z = Unit(axis);
    PerpendicularPair(&frame.z, &frame.x, &frame.y);
    frame.x = Unit(frame.x);
    frame.y = Unit(frame.y);
    // The world axes in that frame, the frame turned about its z axis, and
    // the world axes mapped with the turned frame as a matrix.
    const V3 world[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    V3 local[3];
    for (int i = 0; i < 3; ++i)
        VecToLocal(&local[i], &world[i], &frame);
    const V3 angles = {0, 0, angle};
    AxesRotate(&frame, &angles);
    ModRecord matrix{};
    matrix.geo.vec1 = frame.x;
    matrix.geo.vec2 = frame.y;
    matrix.geo.vec3 = frame.z;
    ModRecord r{};
    r.method = MOD_ROTATE;
    r.centre = g_userFrame.origin;
    MapAxes(&r, matrix, local);
    VnlModifyStackObjects(c, &r, GetModifyHandler(&r));
}

void VnlCsTransfAbsWord(VnlContext *c)
{
    ModRecord userMatrix{};
    userMatrix.geo.vec1 = g_userFrame.axes.x;
    userMatrix.geo.vec2 = g_userFrame.axes.y;
    userMatrix.geo.vec3 = g_userFrame.axes.z;
    const V3 world[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    while (ObjectNode *object = VnlPopObject(c)) {
        Axes a;
        V3 centre;
        ObjGetAxes(&a, object);
        ObjGetCentre(&centre, object);
        V3 local[3];
        for (int i = 0; i < 3; ++i)
            VecToLocal(&local[i], &world[i], &a);
        ModRecord rotate{};
        rotate.method = MOD_ROTATE;
        rotate.centre = centre;
        MapAxes(&rotate, userMatrix, local);
        ModRecord move{};
        move.method = MOD_MOVE;
        VecSub(&move.geo.vec1, &centre, &g_userFrame.origin);
        VisitObject(ModRotate, object, &rotate);
        VisitObject(ModMove, object, &move);
    }
}
