// WAVE: a wave runs through the points of the method's objects. In sine
// mode every mesh point is set on a sine across the reference frame c0; in
// profile mode each point moves, along c0's direction, by how much the
// profile curve c1 changed between the two times at the point's
// coordinates in c0.
#include "anim/gp_wave.h"

#include "anim/gp_appliers.h"
#include "anim/gp_bridge.h"
#include "anim/gp_error.h"
#include "anim/gp_eval.h"
#include "anim/gp_helpers.h"
#include "core/error.h"
#include "core/vector_ops.h"
#include "model/description.h"
#include "model/mod_parts.h"
#include "model/mod_record.h"
#include "model/mod_vec.h"
#include "model/obj_props.h"
#include "model/object_tree.h"

#include <cmath>
#include <initializer_list>
#include <utility>

namespace {

// One unit of time, or one unit of distance along the frame's x axis, makes about one full turn of
// the sine.
constexpr double kWaveTurn = 6.28;

// ShowError's result goes up as the caller's own failure value. Since __LINE__ expands in here,
// each 2060 raised through this helper carries the same position.
int Fail2060()
{
    SetErrorPos(__FILE__, __LINE__);
    return ShowError(2060);
}

// i / (n - 1), 0 for a single row, column or point.
double Fraction(size_t i, size_t n) { return n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0; }

bool IsType(const ObjectNode *node, ObjectType type) { return node->type == TypeId(type); }

}  // namespace

int GpWaveCoords(V3 *direction, V3 *coords, const V3 *point, ObjectNode *c0)
{
    void *dsc = mod_parts::Dsc(c0);
    if (IsType(c0, ObjectType::Coordsys) && dsc) {
        auto *cs = static_cast<const CoordsysDsc *>(dsc);
        V3 r;
        VecSub(&r, &cs->origin, point);
        double k[3];
        for (int i = 0; i < 3; ++i) {
            const double l2 = VecLengthSq(&cs->axis[i]);
            if (l2 == 0.0)
                return Fail2060();
            // Dividing by the squared length gives the coordinate in units of the axis: 3 along an
            // axis of length 2 gives a dot product of 6, and 6 / 4 = 1.5. Each axis is projected
            // on by itself, so the three numbers describe the point fully when the axes are
            // perpendicular.
            k[i] = VecDot(&r, &cs->axis[i]) / l2;
        }
        *coords = V3{k[0], k[1], k[2]};
        *direction = cs->axis[2];
        VecNormalizeKeepZero(direction);
        return 1;
    }
    if (IsType(c0, ObjectType::Line) && dsc) {
        auto *l = static_cast<const LineDsc *>(dsc);
        if (!l->points || l->count < 2)
            return Fail2060();
        V3 d, r;
        VecSub(&d, &l->points[0], &l->points[1]);
        const double L = VecLength(&d);
        if (L == 0.0)
            return Fail2060();
        VecDivBy(&d, L);
        VecSub(&r, &l->points[0], point);
        const double along = VecDot(&r, &d);
        V3 across;
        // d has unit length by now and across is what is left of r beside it, so their dot product
        // with r gives a distance and a squared distance. For a line from (0,0,0) to (4,0,0) and
        // the point (1,3,0), across is (0,3,0) and the coordinates are (9, 0.25, 1).
        VecReject(&across, &r, &d);
        *coords = V3{VecDot(&r, &across), along / L, along};
        *direction = d;
        return 1;
    }
    SetErrorPos(__FILE__, __LINE__);
    return ShowError(2078, c0->name);
}

int GpWaveSine(ObjectNode *object, ObjectNode *c0, const V3 *c)
{
    auto *cs = static_cast<const CoordsysDsc *>(mod_parts::Dsc(c0));
    if (!IsType(object, ObjectType::Mesh) || !cs || !IsType(c0, ObjectType::Coordsys))
        return 1;
    size_t count = 0;
    V3 *points = mod_parts::PointArray(object, &count);
    V3 x = cs->axis[0], y = cs->axis[1], z = cs->axis[2];
    // The length of the y axis is the amplitude, taken before the axis becomes a unit vector. The
    // lengths of x and z are dropped, so e and f are plain distances, not units of the axes as in
    // GpWaveCoords.
    const double A = VecNormalizeKeepZero(&y);
    VecNormalizeKeepZero(&x);
    VecNormalizeKeepZero(&z);
    for (size_t i = 0; points && i < count; ++i) {
        V3 r;
        VecSub(&r, &cs->origin, &points[i]);
        const double e = VecDot(&r, &x), f = VecDot(&r, &z);
        // The point's own height along y does not enter; h replaces it. With unit x and z, a y
        // axis of length 2, the origin at zero and c->x = 0, the point (0.25, 5, 3) gets h = 2 *
        // sin(1.57) and lands at about (0.25, 2, 3).
        const double h = A * std::sin((c->x + e) * kWaveTurn);
        V3 p = cs->origin;
        for (const auto &[axis, k] : {std::pair{&x, e}, std::pair{&y, h}, std::pair{&z, f}}) {
            V3 part = *axis;
            VecScaleBy(&part, k);
            VecAddTo(&p, &part);
        }
        points[i] = p;
    }
    return 1;
}

int GpWavePoint(V3 *point, const GpWave &w, double u, double v)
{
    V3 direction, coords;
    if (!GpWaveCoords(&direction, &coords, point, w.c0))
        return 0;
    V3 a, b, q0, q1;
    VecAdd(&a, w.prev, &coords);
    VecAdd(&b, w.c, &coords);
    if (!GpEvalPathPoint(&q0, w.c1, &a) || !GpEvalPathPoint(&q1, w.c1, &b))
        return 0;
    V3 change;
    VecSub(&change, &q0, &q1);
    // move refers into the shared record, so the caller must apply it before the next call
    // overwrites it. Just the part of the curve's change along direction counts: a change of (0,
    // 3, 4) with direction (0, 0, 1) gives (0, 0, 4).
    V3 &move = w.record->geo.vec1;
    move = direction;
    VecScaleBy(&move, VecDot(&change, &direction));
    if (w.texts) {
        const V3 uv{u, v, 0.0};
        GpPutTriple(GPV_X, point);
        GpPutTriple(GPV_A, &move);
        GpPutTriple(GPV_I, &uv);
        GpPutScalar(GpVar(GPV_DT), GpTimeStep(w.prev, w.c));
        GpPutTriple(GPV_T, w.c);
        TagItem *formula, *vnl;
        GpFormulaTags(w.node, &formula, &vnl);
        // The texts may rewrite both the point (X) and its move (A). Both are read back after a
        // successful run, so a failure leaves *point as it was.
        if (!GpRunFormula(w.node, formula, vnl))
            return 0;
        GpGetTriple(point, GPV_X);
        GpGetTriple(&move, GPV_A);
    }
    return 1;
}

int GpWaveObject(ObjectNode *object, const GpWave &w)
{
    void *dsc = mod_parts::Dsc(object);
    auto movePoint = [&w](V3 *p, double u, double v) {
        if (!GpWavePoint(p, w, u, v))
            return 0;
        ModVecTranslate(p, w.record);
        return 1;
    };
    if (IsType(object, ObjectType::Mesh) && dsc) {
        auto *m = static_cast<MeshDsc *>(dsc);
        for (size_t i = 0; m->points && i < m->nv; ++i)
            for (size_t j = 0; j < m->nu; ++j)
                if (!movePoint(&m->points[i * m->nu + j], Fraction(j, m->nu), Fraction(i, m->nv)))
                    return 0;
        return 1;
    }
    if (IsType(object, ObjectType::Group)) {
        if (!GroupBindTarget(object))
            return 1;
        auto *g = static_cast<GroupDsc *>(mod_parts::Dsc(object));
        ObjectNode *target = g ? g->target : nullptr;
        if (!target || !(IsType(target, ObjectType::Mesh) || IsType(target, ObjectType::Triset) ||
                         IsType(target, ObjectType::Line)))
            return Fail2060();
        size_t count = 0;
        V3 *points = mod_parts::PointArray(target, &count);
        // The points moved are the target's own. u follows the place in the index list, not the
        // target's numbering, and an index listed twice is moved twice, the second time from its
        // new place.
        for (size_t i = 0; points && g->index && i < g->count; ++i) {
            const int32_t k = g->index[i];
            // An index past the target's points is passed over.
            if (k < 0 || static_cast<size_t>(k) >= count)
                continue;
            if (!movePoint(&points[k], Fraction(i, g->count), 0.0))
                return 0;
        }
        return 1;
    }
    if ((IsType(object, ObjectType::Triset) || IsType(object, ObjectType::Line)) && dsc) {
        size_t count = 0;
        V3 *points = mod_parts::PointArray(object, &count);
        for (size_t i = 0; points && i < count; ++i)
            if (!movePoint(&points[i], Fraction(i, count), 0.0))
                return 0;
        return 1;
    }
    // Other types, and a mesh, triset or line without a description, move as a whole by the move
    // found at their centre. centre is a local copy, so a text that changes X does not shift the
    // object; a change to A does.
    V3 centre;
    ObjGetCentre(&centre, object);
    if (!GpWavePoint(&centre, w, 0.0, 0.0))
        return 0;
    VisitObject(ModMove, object, w.record);
    return 1;
}

int GpApplyWave(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    ModRecord record{};
    record.method = MOD_MOVE;
    record.flags = MODF_PROTECTED_TOO;
    const bool sine = GpTagInt(node, kTagItrf, 0) != 0;
    ObjectNode *c0 = GpChildAt(node, 0), *c1 = GpChildAt(node, 1);
    if (!c0 || (!sine && !c1))
        return GpError(2158, level, node, __FILE__, __LINE__);
    if (!IsType(c0, ObjectType::Coordsys) && !IsType(c0, ObjectType::Line))
        return GpError(2154, level, node, __FILE__, __LINE__);
    TagItem *formula, *vnl;
    GpFormulaTags(node, &formula, &vnl);
    const GpWave wave{c0, c1, node, prev, c, formula || vnl, &record};
    GpObjectCursor cursor;
    GpStartObjects(&cursor, level, node);
    while (ObjectNode *object = GpNextObject(&cursor)) {
        // A failure inside one object leaves that object; the walk goes on.
        if (sine)
            GpWaveSine(object, c0, c);
        else
            GpWaveObject(object, wave);
    }
    return 1;
}
