// The path and transform methods: objects ride along a path (PATH), turn at
// a rate (ROTATION), follow one reference and face another (SWEEP), grow
// with a distance (SIZE), stretch with a frame (STRETCH), move and turn with
// a tangent frame (DIRECTION, MOVE & DIR) or after two control curves
// (CONTROL CURVES); TRANSFORM reshapes the time the methods after it see.
// The reference objects are the method node's children: c0 the first, c1
// the second.
//
// The snap runs once per method node: from then on each object's parameter
// on the path is its local time plus the phase the snap gave it, so an
// object beside a path moves along it from where it stood.
#include "anim/gp_appliers.h"

#include "anim/gp_bridge.h"
#include "anim/gp_builders.h"
#include "anim/gp_error.h"
#include "anim/gp_eval.h"
#include "anim/gp_helpers.h"
#include "core/checked_alloc.h"
#include "core/vector_ops.h"
#include "model/description.h"
#include "model/mod_parts.h"
#include "model/mod_record.h"
#include "model/obj_props.h"
#include "model/object_tree.h"

#include <cstring>

namespace {

constexpr uint32_t kTagIske = TagId("ISKE");
constexpr uint32_t kTagItra = TagId("ITRA");
constexpr int32_t kSnapDone = 0x2;

VnlCell Handle(ObjectNode *node) { return reinterpret_cast<VnlCell>(node); }

// The variable l: set before a formula, read back after it.
void PutL(int32_t l) { GpPutInteger(GpVar(GPV_L), l); }
uint32_t GetL(int32_t fallback)
{
    VnlCell l = fallback;
    GpGetInteger(&l, GpVar(GPV_L));
    return static_cast<uint32_t>(l);
}

// Both reference children, or 2158 for the method node.
int References(ObjectNode **c0, ObjectNode **c1, ObjectNode *level, ObjectNode *node)
{
    *c0 = GpChildAt(node, 0);
    if (c1)
        *c1 = GpChildAt(node, 1);
    if (!*c0 || (c1 && !*c1))
        return GpError(2158, level, node, __FILE__, __LINE__);
    return 1;
}

ModRecord MoveRecord(const V3 &offset)
{
    ModRecord move{};
    move.method = MOD_MOVE;
    move.flags = MODF_PROTECTED_TOO;
    move.geo.vec1 = offset;
    return move;
}

// Fetches the properties the record asks for, then applies it.
void Apply(ModHandler handler, ObjectNode *object, ModRecord *record)
{
    GpRecordProps(record, object);
    VisitObject(handler, object, record);
}

// Runs step(object, prev', c') for every object of the method, its phase
// added to both times; 0 as soon as a step gives 0.
template <typename Step>
int ForEachObject(ObjectNode *level, ObjectNode *node, const V3 *prev, const V3 *c, Step step)
{
    GpObjectCursor cursor;
    GpStartObjects(&cursor, level, node);
    while (ObjectNode *object = GpNextObject(&cursor)) {
        V3 pp, cc;
        GpPhaseTimes(&pp, &cc, prev, c, object);
        if (!step(object, &pp, &cc))
            return 0;
    }
    return 1;
}

// The move, then the turn with the given flags and the object's centre
// when they ask for its properties.
void MoveThenTurn(ObjectNode *object, ModRecord *move, ModRecord *turn, uint32_t turnFlags)
{
    ObjProps props{};
    props.flags = kPropCentre;
    turn->props = &props;
    turn->flags = turnFlags;
    VisitObject(ModMove, object, move);
    Apply(ModRotate, object, turn);
    turn->props = nullptr;
}

// The per-point phases of a mesh, triset or line, the array made cleared
// when the description has none; null when the object has no points or
// memory fails. `count` gets the number of points.
PointExtra *PointPhases(ObjectNode *object, size_t *count)
{
    V3 *points = mod_parts::PointArray(object, count);
    void *dsc = mod_parts::Dsc(object);
    if (!points || *count == 0)
        return nullptr;
    PointExtra **extra = nullptr;
    uint32_t *flags32 = nullptr;
    uint16_t *flags16 = nullptr;
    switch (TypeOf(object)) {
    case ObjectType::Mesh:
        extra = &static_cast<MeshDsc *>(dsc)->extra;
        flags16 = &static_cast<MeshDsc *>(dsc)->flags;
        break;
    case ObjectType::Triset:
        extra = &static_cast<TrisetDsc *>(dsc)->extra;
        flags32 = &static_cast<TrisetDsc *>(dsc)->flags;
        break;
    default:
        extra = &static_cast<LineDsc *>(dsc)->extra;
        flags16 = &static_cast<LineDsc *>(dsc)->flags;
        break;
    }
    if (!*extra) {
        *extra = static_cast<PointExtra *>(CheckedAlloc(__FILE__, __LINE__, *count * sizeof(PointExtra), 1));
        if (!*extra)
            return nullptr;
        if (flags16)
            *flags16 |= DSC_EXTRA;
        else
            *flags32 |= DSC_EXTRA;
    }
    return *extra;
}

// The types whose points come from rules here rather than from a class or
// a link: evaluated twice at one time, they give the same point.
bool HasOwnRule(const ObjectNode *object)
{
    switch (TypeOf(object)) {
    case ObjectType::Offset:
    case ObjectType::Coordsys:
    case ObjectType::Ellipse:
    case ObjectType::Line:
    case ObjectType::Mesh:
        return true;
    default:
        return false;
    }
}

bool HasPoints(const ObjectNode *object)
{
    return object->type == TypeId(ObjectType::Mesh) || object->type == TypeId(ObjectType::Triset) ||
           object->type == TypeId(ObjectType::Line);
}

int SnapObject(GpCurveSamples *samples, ObjectNode *object, ObjectNode *c0, const V3 *c)
{
    if (HasPoints(object)) {
        size_t count = 0;
        PointExtra *phases = PointPhases(object, &count);
        V3 *points = mod_parts::PointArray(object, &count);
        if (!phases)
            return count == 0 ? 1 : 0;
        for (size_t i = 0; i < count; ++i) {
            V3 point, q = ZeroV3;
            if (!GpSnapToSampled(samples, &point, &q, c0, &points[i]))
                return 0;
            VecSub(&phases[i].snap, c, &q);
        }
        return 1;
    }
    V3 centre, point, q = ZeroV3;
    ObjGetCentre(&centre, object);
    if (!GpSnapToSampled(samples, &point, &q, c0, &centre))
        return 0;
    V3 phase;
    VecSub(&phase, c, &q);
    return TagSetMany(&object->tags, kTagVphs, &phase, 0);
}

}  // namespace

int GpSnapToPath(ObjectNode *level, ObjectNode *node, const V3 *c)
{
    int32_t snapped = 0;
    TagGet(node->tags, kTagIske, &snapped, 0);
    if (snapped & kSnapDone)
        return 1;
    ObjectNode *c0;
    if (!References(&c0, nullptr, level, node))
        return 0;
    // No text runs while the objects snap, so c0 stays as it is and its
    // samples serve them all.
    GpCurveSamples samples;
    GpObjectCursor cursor;
    GpStartObjects(&cursor, level, node);
    while (ObjectNode *object = GpNextObject(&cursor))
        if (!SnapObject(&samples, object, c0, c))
            return 0;
    return TagSetMany(&node->tags, kTagIske, snapped | kSnapDone, 0);
}

void GpPhaseTimes(V3 *prevOut, V3 *cOut, const V3 *prev, const V3 *c, ObjectNode *object)
{
    *prevOut = *prev;
    *cOut = *c;
    V3 phase;
    if (TagGet(object->tags, kTagVphs, &phase, 0)) {
        VecAddTo(prevOut, &phase);
        VecAddTo(cOut, &phase);
    }
}

int GpApplyPath(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    ObjectNode *c0;
    if (!GpSnapToPath(level, node, c) || !References(&c0, nullptr, level, node))
        return 0;
    GpPutInteger(GpVar(GPV_O2), Handle(node));
    // One move record for all: a visit reads its request, never changes it.
    ModRecord record = MoveRecord(ZeroV3);
    return ForEachObject(level, node, prev, c, [&](ObjectNode *object, const V3 *pp, const V3 *cc) {
        V3 p0, p1, move;
        if (!GpEvalPathPoint(&p0, c0, pp))
            return 0;
        if (std::memcmp(pp, cc, sizeof *cc) == 0 && HasOwnRule(c0) && !GpHasTexts(c0))
            p1 = p0;  // a step of 0 on a reference without texts: the same point
        else if (!GpEvalPathPoint(&p1, c0, cc))
            return 0;
        VecSub(&move, &p0, &p1);
        if (GpHasTexts(node)) {
            ObjProps props = ObjPropsOf(object, kPropCentre | kPropSize | kPropMass);
            GpPutInteger(GpVar(GPV_O1), Handle(object));
            GpPutTriple(GPV_A, &move);
            GpPutTriple(GPV_T, c);
            GpPutTriple(GPV_X, &props.centre);
            GpPutTriple(GPV_FX, &p1);
            GpPutTriple(GPV_I, &p0);
            GpPutScalar(GpVar(GPV_D1), props.size);
            GpPutScalar(GpVar(GPV_M1), props.mass);
            if (!GpRunTexts(node))
                return 0;
            if (!GpStillInTree(object))
                return 1;
            GpGetTriple(&move, GPV_A);
        }
        record.geo.vec1 = move;
        VisitObject(ModMove, object, &record);
        return 1;
    });
}

int GpApplyRotation(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    ObjectNode *c0;
    if (!References(&c0, nullptr, level, node))
        return 0;
    const int32_t wanted = kPropCentre | kPropSize | kPropAxes | kPropMass;
    ObjProps reference = ObjPropsOf(c0, wanted);
    int32_t l = GpMethodFlags(node);
    // The turn is the same for every object while no text runs: it is built
    // again only after texts.
    ModRecord turn{};
    ObjProps turnProps{};
    bool turnBuilt = false;
    GpObjectCursor cursor;
    GpStartObjects(&cursor, level, node);
    while (ObjectNode *object = GpNextObject(&cursor)) {
        V3 angles{kFullTurn, 0.0, 0.0};
        GpPutInteger(GpVar(GPV_O2), Handle(node));
        PutL(l);
        const bool texts = GpHasTexts(node);
        if (texts) {
            // Only the texts read the object's properties.
            ObjProps props = ObjPropsOf(object, wanted);
            GpPutTriple(GPV_I, &angles);
            GpPutTriple(GPV_X, &props.centre);
            GpPutTriple(GPV_FX, &reference.centre);
            GpPutScalar(GpVar(GPV_D1), props.size);
            GpPutScalar(GpVar(GPV_M1), props.mass);
            GpPutScalar(GpVar(GPV_D2), reference.size);
            GpPutScalar(GpVar(GPV_M2), reference.mass);
            GpPutInteger(GpVar(GPV_O1), Handle(object));
            GpPutTriple(GPV_T, c);
            if (!GpRunTexts(node))
                return 0;
            if (!GpStillInTree(object))
                continue;
            GpGetTriple(&angles, GPV_I);
        } else if (turnBuilt) {
            Apply(ModRotate, object, &turn);
            continue;
        }
        // Turn rates in radians per unit of local time.
        VecScaleBy(&angles, (c->x - prev->x) * 0.15915494307111402);
        turn = ModRecord{};
        turn.method = MOD_ROTATE;
        Axes frame = reference.axes;
        GpBuildAngleTurn(&turn, &frame, &reference.centre, &ZeroV3, &angles);
        turn.flags = GetL(l) | MODF_PROTECTED_TOO;
        turnProps = ObjProps{};
        turnProps.flags = kPropCentre | kPropAxes;
        turn.props = &turnProps;
        turnBuilt = !texts;
        Apply(ModRotate, object, &turn);
    }
    return 1;
}

int GpApplySweep(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    ObjectNode *c0, *c1;
    if (!References(&c0, &c1, level, node))
        return 0;
    GpPutInteger(GpVar(GPV_O2), Handle(node));
    return ForEachObject(level, node, prev, c, [&](ObjectNode *object, const V3 *pp, const V3 *cc) {
        ModRecord move{}, turnA{}, turnB{};
        if (!GpBuildMoveTurn(&move, &turnA, &turnB, c0, c1, pp, cc))
            return 0;
        GpPutInteger(GpVar(GPV_O1), Handle(object));
        int32_t l = GpMethodFlags(node);
        PutL(l);
        V3 time = *cc;
        if (!GpMethodFormula(node, &time))
            return 0;
        if (!GpStillInTree(object))
            return 1;
        turnA.flags = turnB.flags = GetL(l) | MODF_PROTECTED_TOO;
        ObjProps propsA{}, propsB{};
        propsA.flags = propsB.flags = kPropCentre | kPropAxes;
        turnA.props = &propsA;
        turnB.props = &propsB;
        VisitObject(ModMove, object, &move);
        Apply(ModRotate, object, &turnA);
        Apply(ModRotate, object, &turnB);
        return 1;
    });
}

namespace {

// SIZE and STRETCH: one record for every object of the level.
template <typename Build, typename ApplyAll>
int ScaleObjects(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c, Build build, ApplyAll applyAll)
{
    ObjectNode *c0, *c1;
    if (!References(&c0, &c1, level, node))
        return 0;
    ModRecord record{};
    if (!build(&record, c0, c1, prev, c))
        return 0;
    int32_t l = GpMethodFlags(node);
    PutL(l);
    V3 time = *c;
    if (!GpMethodFormula(node, &time))
        return 0;
    record.flags = GetL(l) | MODF_PROTECTED_TOO;
    ObjProps props{};
    props.flags = kPropCentre | kPropAxes;
    record.props = &props;
    return applyAll(level, &record);
}

}  // namespace

int GpApplySize(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    return ScaleObjects(level, node, prev, c, GpBuildSize, GpSizeObjects);
}

int GpApplyStretch(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    return ScaleObjects(level, node, prev, c, GpBuildStretch, GpStretchObjects);
}

namespace {

// DIRECTION and MOVE & DIR: a move and a turn per object. MOVE & DIR takes
// the turn from a second curve and starts l at 0 instead of the method's
// flags.
template <typename Build>
int MoveAndTurn(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c, bool twoCurves, Build build)
{
    if (!GpSnapToPath(level, node, c))
        return 0;
    ObjectNode *c0, *c1 = nullptr;
    if (!References(&c0, twoCurves ? &c1 : nullptr, level, node))
        return 0;
    return ForEachObject(level, node, prev, c, [&](ObjectNode *object, const V3 *pp, const V3 *cc) {
        ModRecord move{}, turn{};
        if (!build(&move, &turn, c0, c1, pp, cc))
            return 0;
        int32_t l = twoCurves ? 0 : GpMethodFlags(node);
        PutL(l);
        V3 time = *cc;
        if (!GpMethodFormula(node, &time))
            return 0;
        if (GpStillInTree(object))
            MoveThenTurn(object, &move, &turn, GetL(l) | MODF_PROTECTED_TOO);
        return 1;
    });
}

}  // namespace

int GpApplyDirection(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    return MoveAndTurn(level, node, prev, c, false,
                       [](ModRecord *move, ModRecord *turn, ObjectNode *c0, ObjectNode *, const V3 *a, const V3 *b) {
                           return GpBuildPathMove(move, turn, c0, a, b);
                       });
}

int GpApplyMoveDir(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    return MoveAndTurn(level, node, prev, c, true, GpBuildMoveDir);
}

int GpApplyControlCurves(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    int32_t kind = kGpTurnUniform;
    TagGet(node->tags, kTagItra, &kind, 0);
    if (!GpSnapToPath(level, node, c))
        return 0;
    ObjectNode *c0, *c1;
    if (!References(&c0, &c1, level, node))
        return 0;
    return ForEachObject(level, node, prev, c, [&](ObjectNode *object, const V3 *pp, const V3 *cc) {
        // The texts may change the time before the records are built.
        V3 time = *cc;
        if (!GpMethodFormula(node, &time))
            return 0;
        if (!GpStillInTree(object))
            return 1;
        ModRecord move{}, turn{};
        if (!GpBuildTwoPathMove(&move, &turn, c0, c1, pp, &time, kind))
            return 0;
        MoveThenTurn(object, &move, &turn, MODF_PROTECTED_TOO);
        return 1;
    });
}

int GpApplyTransform(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    (void)level;
    if (ObjectNode *c0 = GpChildAt(node, 0)) {
        ObjectNode *c1 = GpChildAt(node, 1);
        V3 before = *prev;
        if (!c1 || !GpFrameCoords(c0, c1, &before, c))
            return 0;
    }
    return GpMethodFormula(node, c);
}
