// The force methods and the integrator: DIRECTED FORCE pushes its objects
// along the direction of a field path, RADIAL FORCE pulls them toward (or
// pushes them from) a field point, TANGENT FORCE drives them round a field
// line, FRICTION damps velocity and spin, and PROCESSOR finally moves and
// turns every object by its velocity ("VVEL") and spin ("VSPI") over the
// time step. The field is the method node's first child.
#include "anim/gp_appliers.h"

#include "anim/gp_bridge.h"
#include "anim/gp_builders.h"
#include "anim/gp_error.h"
#include "anim/gp_eval.h"
#include "anim/gp_helpers.h"
#include "core/vector_ops.h"
#include "model/mod_record.h"
#include "model/obj_props.h"
#include "model/object_tree.h"

#include <cmath>

namespace {

constexpr uint32_t kTagForc = TagId("FORC");
constexpr uint32_t kTagItra = TagId("ITRA");
constexpr int32_t kOrbitCorrection = 0x1;

// The field's point and the unit direction of its tangent at the time.
int FieldPointAndDirection(V3 *point, V3 *direction, ObjectNode *field, const V3 *c)
{
    EvalRequest request{};
    request.parameter = *c;
    Axes frame;
    if (!GpEvalPathPoint(point, field, c) || !GpDerivFrame(&frame, field, &request))
        return 0;
    *direction = frame.x;
    return 1;
}

// What one object brings to a force law and its texts.
struct Body {
    ObjectNode *object;
    V3 *velocity;
    V3 *spin;
    ObjProps props;
};

// The variables every force text sees; the method's own ones are set by the
// caller. `field` is the field's size and mass.
void PutBody(const Body &b, double dt, double f, const V3 *c, double fieldSize)
{
    GpPutTriple(GPV_X, &b.props.centre);
    GpPutTriple(GPV_A, b.velocity);
    GpPutTriple(GPV_I, b.spin);
    GpPutTriple(GPV_T, c);
    GpPutScalar(GpVar(GPV_D), b.props.size);
    GpPutScalar(GpVar(GPV_D1), b.props.size);
    GpPutScalar(GpVar(GPV_D2), fieldSize);
    GpPutScalar(GpVar(GPV_M1), b.props.mass);
    GpPutScalar(GpVar(GPV_DT), dt);
    GpPutScalar(GpVar(GPV_E), VecLength(b.velocity) + VecLength(b.spin));
    GpPutScalar(GpVar(GPV_F), f);
    GpPutInteger(GpVar(GPV_O1), reinterpret_cast<VnlCell>(b.object));
}

// Runs the texts; afterwards the body's tags are fetched again (the texts may
// have replaced them) and read back. 0 on a failing text; *gone set when the
// object left the tree.
int RunBodyTexts(ObjectNode *node, Body *b, bool *gone)
{
    TagItem *formula, *vnl;
    GpFormulaTags(node, &formula, &vnl);
    if (!GpRunFormula(node, formula, vnl))
        return 0;
    *gone = !GpStillInTree(b->object);
    if (*gone)
        return 1;
    if (!GpMotionTags(&b->velocity, &b->spin, b->object))
        return 0;
    GpGetTriple(b->velocity, GPV_A);
    GpGetTriple(b->spin, GPV_I);
    return 1;
}

// Runs step(body) for every object of the method with its motion tags and
// the properties asked for; 0 as soon as a tag cannot be had or a step
// gives 0.
template <typename Step>
int ForEachBody(ObjectNode *level, ObjectNode *node, int32_t flags, Step step)
{
    GpObjectCursor cursor;
    GpStartObjects(&cursor, level, node);
    while (ObjectNode *object = GpNextObject(&cursor)) {
        Body b{object, nullptr, nullptr, {}};
        if (!GpMotionTags(&b.velocity, &b.spin, object))
            return 0;
        b.props = ObjPropsOf(object, flags);
        if (!step(b))
            return 0;
    }
    return 1;
}

// velocity += direction x (f / m x dt)
void Accelerate(V3 *velocity, const V3 *direction, double f, double mass, double dt)
{
    V3 push = *direction;
    VecScaleBy(&push, f / GpUsableMass(mass) * dt);
    VecAddTo(velocity, &push);
}

// f / denominator, 0 when the denominator is 0.
double Ratio(double f, double denominator) { return denominator == 0.0 ? 0.0 : f / denominator; }

}  // namespace

double GpRadialForce(int law, double s, double m, double d, double S, double F0, double M)
{
    switch (law) {
    case 0: return Ratio(m, s * s + d + S) * F0 * M;
    case 1: return -(Ratio(m, s * s + d + S) * F0 * M);
    case 2: return Ratio(m, s + d + S) * F0 * M;
    case 3: return -(Ratio(m, s + d + S) * F0 * M);
    case 4: return Ratio(std::sin(s * (S + 0.1)), s + d + S) * m * F0 * M;
    default: return m * F0 * M;
    }
}

int GpApplyDirectedForce(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    ObjectNode *c0 = GpChildAt(node, 0);
    V3 P, D;
    if (!c0 || !FieldPointAndDirection(&P, &D, c0, c))
        return GpError(2158, level, node, __FILE__, __LINE__);
    VecNormalizeKeepZero(&D);
    const double S = ObjPropsOf(c0, kPropSize).size;
    const int32_t law = GpTagInt(node, kTagItra, 0);
    const double F0 = GpTagDouble(node, kTagForc, 1000.0);
    double dt = GpTimeStep(prev, c);
    const bool texts = GpHasTexts(node);
    // The distance is wanted by law 1 and the texts, the size by the texts.
    const bool distance = law == 1 || texts;
    const int32_t wanted = kPropMass | (distance ? kPropCentre : 0) | (texts ? kPropSize : 0);
    return ForEachBody(level, node, wanted, [&](Body &b) {
        const double s = distance ? PointDistance(&P, &b.props.centre) : 0.0;
        double f = law == 1 ? F0 / (s + 1.0) : F0;
        V3 direction = D;
        double m = b.props.mass;
        if (texts) {
            PutBody(b, dt, f, c, S);
            GpPutTriple(GPV_FX, &direction);
            GpPutScalar(GpVar(GPV_S), s);
            GpPutScalar(GpVar(GPV_G), F0);
            bool gone = false;
            if (!RunBodyTexts(node, &b, &gone))
                return 0;
            if (gone)
                return 1;
            GpGetScalar(&f, GpVar(GPV_F));
            GpGetTriple(&direction, GPV_FX);
            GpGetScalar(&dt, GpVar(GPV_DT));
            GpGetScalar(&m, GpVar(GPV_M1));
        }
        Accelerate(b.velocity, &direction, f, m, dt);
        return 1;
    });
}

int GpApplyRadialForce(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    ObjectNode *c0 = GpChildAt(node, 0);
    V3 P;
    if (!c0 || !GpEvalPathPoint(&P, c0, c))
        return 0;
    const ObjProps field = ObjPropsOf(c0, kPropSize | kPropMass);
    const int32_t law = GpTagInt(node, kTagItra, 0);
    const double F0 = GpTagDouble(node, kTagForc, 1.0);
    double dt = GpTimeStep(prev, c);
    const bool texts = GpHasTexts(node);
    return ForEachBody(level, node, kPropCentre | kPropSize | kPropMass, [&](Body &b) {
        V3 D;
        VecSub(&D, &b.props.centre, &P);
        const double s = VecLength(&D);
        VecNormalizeKeepZero(&D);
        double m = b.props.mass;
        double f = GpRadialForce(law, s, m, b.props.size, field.size, F0, field.mass);
        if (texts) {
            PutBody(b, dt, f, c, field.size);
            GpPutScalar(GpVar(GPV_M2), field.mass);
            GpPutTriple(GPV_FX, &D);
            GpPutScalar(GpVar(GPV_S), s);
            bool gone = false;
            if (!RunBodyTexts(node, &b, &gone))
                return 0;
            if (gone)
                return 1;
            GpGetScalar(&f, GpVar(GPV_F));
            GpGetScalar(&dt, GpVar(GPV_DT));
            GpGetScalar(&m, GpVar(GPV_M1));
            GpGetTriple(&D, GPV_FX);
        }
        Accelerate(b.velocity, &D, f, m, dt);
        return 1;
    });
}

int GpApplyTangentForce(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    ObjectNode *c0 = GpChildAt(node, 0);
    V3 P, T;
    if (!c0 || !FieldPointAndDirection(&P, &T, c0, c))
        return GpError(2158, level, node, __FILE__, __LINE__);
    const ObjProps field = ObjPropsOf(c0, kPropSize | kPropMass);
    const int32_t law = GpTagInt(node, kTagItra, 2);
    const double F0 = GpTagDouble(node, kTagForc, 1000.0);
    const int32_t flags = GpMethodFlags(node);
    const double dt = GpTimeStep(prev, c);
    const bool texts = GpHasTexts(node);
    return ForEachBody(level, node, kPropCentre | kPropSize | kPropMass | kPropAxes, [&](Body &b) {
        const V3 &Q = b.props.centre;
        V3 U;
        VecSub(&U, &Q, &P);
        const double s = VecLength(&U);
        VecNormalizeKeepZero(&U);
        double f = law == 0 ? F0 : law == 1 ? F0 / (s + 1.0) : F0 / (s * s + 1.0);
        V3 G;
        VecCross(&G, &U, &T);
        VecNormalizeKeepZero(&G);
        VecScaleBy(&G, s);
        if (flags & kOrbitCorrection) {
            // Keep the push on the circle of radius s about P: aim from P at
            // where the push would carry the object, at the same distance,
            // and push by the difference to where the object stands.
            V3 ahead, fromP;
            VecAdd(&ahead, &Q, &G);
            VecSubFrom(&ahead, &P);
            VecNormalizeKeepZero(&ahead);
            VecScaleBy(&ahead, s);
            VecSub(&fromP, &P, &Q);
            VecSub(&G, &fromP, &ahead);
        }
        if (texts) {
            PutBody(b, dt, f, c, field.size);
            GpPutScalar(GpVar(GPV_M2), field.mass);
            GpPutTriple(GPV_FX, &G);
            GpPutScalar(GpVar(GPV_S), s);
            bool gone = false;
            if (!RunBodyTexts(node, &b, &gone))
                return 0;
            if (gone)
                return 1;
            GpGetScalar(&f, GpVar(GPV_F));
            GpGetTriple(&G, GPV_FX);
        }
        Accelerate(b.velocity, &G, f, b.props.mass, dt);
        const Axes &A = b.props.axes;
        b.spin->x += VecDot(&T, &A.x) * dt;
        b.spin->y += VecDot(&T, &A.y) * dt;
        b.spin->z += VecDot(&T, &A.z) * dt;
        return 1;
    });
}

int GpApplyFriction(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    const int32_t law = GpTagInt(node, kTagItra, 0);
    const double F0 = GpTagDouble(node, kTagForc, 0.5);
    const double dt = GpTimeStep(prev, c);
    const bool texts = GpHasTexts(node);
    // Law 0 without texts needs none of the properties.
    const int32_t wanted = texts ? kPropCentre | kPropSize | kPropMass : law == 1 ? kPropSize | kPropMass : 0;
    return ForEachBody(level, node, wanted, [&](Body &b) {
        double f = F0;
        if (law == 1) {
            const double e = VecLength(b.velocity) + VecLength(b.spin);
            const double d = b.props.size, m = b.props.mass;
            const double k = Ratio(100.0 * e * F0 * d, (1.0 + d) * (m + 100.0) * (1.0 + e));
            f = k * k;
        }
        if (texts) {
            PutBody(b, dt, f, c, 0.0);
            GpPutScalar(GpVar(GPV_G), F0);
            bool gone = false;
            if (!RunBodyTexts(node, &b, &gone))
                return 0;
            if (gone)
                return 1;
            GpGetScalar(&f, GpVar(GPV_F));
        }
        VecScaleBy(b.velocity, 1.0 - f);
        VecScaleBy(b.spin, 1.0 - f);
        return 1;
    });
}

int GpApplyProcessor(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    const double dt = GpTimeStep(prev, c);
    // One move record for all: a visit reads its request, never changes it.
    ModRecord move{};
    move.method = MOD_MOVE;
    move.flags = MODF_PROTECTED_TOO;
    GpObjectCursor cursor;
    GpStartObjects(&cursor, level, node);
    while (ObjectNode *object = GpNextObject(&cursor)) {
        // The move changes the values of point and direction tags, never
        // which items the list holds.
        TagItem *velocity, *spin;
        TagFindTwo(object->tags, kTagVvel, kTagVspi, &velocity, &spin);
        if (TagItem *item = velocity) {
            move.geo.vec1 = *reinterpret_cast<const V3 *>(item->value);
            VecScaleBy(&move.geo.vec1, dt);
            VisitObject(ModMove, object, &move);
        }
        if (TagItem *item = spin) {
            // Angles in full turns from 0 to the step's spin.
            V3 turns = *reinterpret_cast<const V3 *>(item->value);
            VecScaleBy(&turns, dt / kFullTurn);
            if (turns.x == 0.0 && turns.y == 0.0 && turns.z == 0.0)
                continue;
            ObjProps props = ObjPropsOf(object, kPropCentre | kPropAxes);
            ModRecord turn{};
            turn.method = MOD_ROTATE;
            turn.flags = MODF_PROTECTED_TOO;
            GpBuildAngleTurn(&turn, &props.axes, &props.centre, &turns, &ZeroV3);
            VisitObject(ModRotate, object, &turn);
        }
    }
    return 1;
}
