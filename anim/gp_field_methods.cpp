// Three methods that act by reference objects: NOISE shakes the velocity
// and spin of its objects with fractal noise taken at their place in the
// field's frame, ATTRIBUTES gives its objects the flag word of its first or
// second child, by whether the incoming time lies in its window, and SHRINK
// MAP projects a source shape onto a target into each object.
#include "anim/gp_appliers.h"

#include "anim/gp_bridge.h"
#include "anim/gp_error.h"
#include "anim/gp_helpers.h"
#include "core/vector_ops.h"
#include "anim/gp_eval.h"
#include "model/mod_record.h"
#include "model/obj_props.h"
#include "model/object_tree.h"
#include "ren/setup/random_noise.h"

namespace {

constexpr uint32_t kTagIoct = TagId("IOCT");
constexpr uint32_t kTagForc = TagId("FORC");
constexpr int32_t kNoiseVelocity = 0x40000;
constexpr int32_t kNoiseSpin = 0x80000;
constexpr uint32_t kAttributeFlags = 0x3FFFFFF;
constexpr uint32_t kTagItra = TagId("ITRA");
constexpr uint32_t kTagFdis = TagId("FDIS");
constexpr uint32_t kTagIsws = TagId("ISWS");

V3 TagVector(ObjectNode *node, uint32_t id, V3 fallback)
{
    TagGet(node->tags, id, &fallback, 0);
    return fallback;
}

// amplitude (per axis) x noise x factor, from the frame's axes to world.
void AddNoise(V3 *target, const V3 &noise, const V3 &amplitude, double factor, const Axes &axes)
{
    // The amplitude works along the frame's own axes, so it must be multiplied in before the turn
    // to world; afterwards an amplitude of (1, 0, 0) would act on world x instead.
    V3 local = noise, world;
    VecMulElemBy(&local, &amplitude);
    VecScaleBy(&local, factor);
    VecFromLocal(&world, &local, &axes);
    VecAddTo(target, &world);
}

}  // namespace

int GpApplyNoise(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    double dt = GpTimeStep(prev, c);
    ObjectNode *c0 = GpChildAt(node, 0);
    if (!c0)
        return GpError(2158, level, node, __FILE__, __LINE__);
    const int32_t octaves = GpTagInt(node, kTagIoct, 4);
    const int32_t flags = GpTagInt(node, kTagIflg, kNoiseVelocity | kNoiseSpin);
    V3 spinAmplitude = TagVector(node, kTagVspi, V3{1, 1, 1});
    V3 velocityAmplitude = TagVector(node, kTagVvel, V3{1, 1, 1});
    const double F0 = GpTagDouble(node, kTagForc, 1000.0);
    VecScaleBy(&velocityAmplitude, dt);
    VecScaleBy(&spinAmplitude, dt * kFullTurn);
    ObjProps field = ObjPropsOf(c0, kPropCentre | kPropSize | kPropAxes | kPropMass);
    // The noise is taken in units of the field's size; a field of size 0
    // counts as size 1.
    const double unit = field.size == 0.0 ? 1.0 : field.size;
    // The scaled copy serves only to find the sample place: with a field of size 10, an offset of
    // 5 along its x axis is read at 0.5. The unscaled axes stay in use for turning the push back
    // to world.
    Axes scaled = field.axes;
    VecDivBy(&scaled.x, unit);
    VecDivBy(&scaled.y, unit);
    VecDivBy(&scaled.z, unit);
    const bool texts = GpHasTexts(node);
    GpObjectCursor cursor;
    GpStartObjects(&cursor, level, node);
    while (ObjectNode *object = GpNextObject(&cursor)) {
        V3 *velocity, *spin;
        if (!GpMotionTags(&velocity, &spin, object))
            return 0;
        ObjProps props = ObjPropsOf(object, kPropCentre | kPropSize | kPropMass);
        V3 r, q, n;
        VecSub(&r, &field.centre, &props.centre);
        const double s = VecLength(&r);
        VecToLocal(&q, &r, &scaled);
        VectorFractalNoise(&n, &q, 0.0, 1.0, 1.0, octaves);
        // Shifted so that a noise value of 0.5 gives no push; unshifted, values between 0 and 1
        // would push only toward the positive axes.
        n.x -= 0.5;
        n.y -= 0.5;
        n.z -= 0.5;
        double f = F0;
        if (texts) {
            GpPutTriple(GPV_X, &q);
            GpPutTriple(GPV_A, velocity);
            GpPutTriple(GPV_I, spin);
            GpPutTriple(GPV_FX, &n);
            GpPutTriple(GPV_T, c);
            GpPutScalar(GpVar(GPV_D), props.size);
            GpPutScalar(GpVar(GPV_D1), props.size);
            GpPutScalar(GpVar(GPV_D2), field.size);
            GpPutScalar(GpVar(GPV_M1), props.mass);
            GpPutScalar(GpVar(GPV_M2), field.mass);
            GpPutScalar(GpVar(GPV_DT), dt);
            GpPutScalar(GpVar(GPV_E), VecLength(velocity) + VecLength(spin));
            GpPutScalar(GpVar(GPV_F), f);
            GpPutScalar(GpVar(GPV_S), s);
            GpPutInteger(GpVar(GPV_O1), reinterpret_cast<VnlCell>(object));
            if (!GpRunTexts(node))
                return 0;
            if (!GpStillInTree(object))
                continue;
            // The texts may have replaced the tags and left the old pointers stale, so both are
            // fetched again before the results are stored through them.
            if (!GpMotionTags(&velocity, &spin, object))
                return 0;
            GpGetScalar(&f, GpVar(GPV_F));
            GpGetTriple(&n, GPV_FX);
            GpGetTriple(velocity, GPV_A);
            GpGetTriple(spin, GPV_I);
        }
        const double factor = f / GpUsableMass(props.mass) * dt;
        if (flags & kNoiseVelocity)
            AddNoise(velocity, n, velocityAmplitude, factor, field.axes);
        if (flags & kNoiseSpin)
            AddNoise(spin, n, spinAmplitude, factor, field.axes);
    }
    return 1;
}

int GpApplyAttributes(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    (void)prev;
    ObjectNode *c0 = GpChildAt(node, 0), *c1 = GpChildAt(node, 1);
    if (!c0 || !c1)
        return GpError(2158, level, node, __FILE__, __LINE__);
    if (!TagFind(node->tags, kTagVtip)) {
        // From now on the walk keeps the incoming time here.
        V3 one{1, 1, 1};
        if (!TagListAdd(&node->tags, kTagVtip, &one, 0))
            return 0;
    }
    const V3 s = TagVector(node, kTagVtis, ZeroV3), e = TagVector(node, kTagVtie, V3{1, 1, 1});
    // On the call that adds the tag the stored time is still 1, so a window of 0.2 to 0.5 picks
    // the second child and the default window of 0 to 1 the first.
    const V3 p = TagVector(node, kTagVtip, V3{1, 1, 1});
    // Only x is compared, and both ends count as inside.
    VnlCell l = s.x <= p.x && p.x <= e.x ? 1 : 0;
    if (GpHasTexts(node)) {
        GpPutInteger(GpVar(GPV_L), l);
        GpPutTriple(GPV_T, c);
        if (!GpRunTexts(node))
            return 0;
        // The texts have the last word on the choice, and any nonzero L picks the first child. A
        // changed T is not read back.
        GpGetInteger(&l, GpVar(GPV_L));
        // The texts may have removed the children.
        c0 = GpChildAt(node, 0);
        c1 = GpChildAt(node, 1);
        if (!c0 || !c1)
            return GpError(2158, level, node, __FILE__, __LINE__);
    }
    const uint32_t flags = (l != 0 ? c0->flag : c1->flag) & kAttributeFlags;
    GpObjectCursor cursor;
    GpStartObjects(&cursor, level, node);
    // The whole word is replaced, not merged: flags the object had of its own are lost, and the
    // bits above the mask become 0.
    while (ObjectNode *object = GpNextObject(&cursor))
        object->flag = flags;
    return 1;
}

// Each object loses its own geometry, takes a copy of the source's and is then projected onto the
// target. The vector between the curve's points at 0 and 1 sets the reach.
int GpApplyShrinkMap(ObjectNode *level, ObjectNode *node, const V3 *prev, V3 *c)
{
    (void)prev;
    (void)c;
    const int32_t code = GpTagInt(node, kTagItra, 50);
    const int32_t feedBack = GpTagInt(node, kTagIflg, 1);
    const double distance = GpTagDouble(node, kTagFdis, 0.01);
    const int32_t samples = GpTagInt(node, kTagIsws, 0);
    const bool aboutCentre = code == 54 || code == 55;
    ModRecord record{};
    // Codes 54 and 55 put a centre in front of the other children: code 50 reads curve, source and
    // target from children 0, 1 and 2, code 54 from 1, 2 and 3.
    const int first = aboutCentre ? 1 : 0;
    ObjectNode *curve = GpChildAt(node, first);
    ObjectNode *source = GpResolveLink(GpChildAt(node, first + 1));
    ObjectNode *target = GpResolveLink(GpChildAt(node, first + 2));
    ObjectNode *centre = aboutCentre ? GpChildAt(node, 0) : nullptr;
    if (!curve || !source || !target || (aboutCentre && !centre))
        return GpError(2158, level, node, __FILE__, __LINE__);
    const V3 zero = ZeroV3, one{1, 1, 1};
    V3 from, to, a;
    if (!GpEvalPathPoint(&from, curve, &zero) || !GpEvalPathPoint(&to, curve, &one))
        return 0;
    VecSub(&a, &from, &to);
    // With a centre, the direction in vec2 is the centre object's x axis; without one it is the
    // unit vector of the path, which stays zero if both ends of the curve coincide.
    if (aboutCentre) {
        if (!GpEvalPathPoint(&record.centre, centre, &zero))
            return 0;
        Axes axes;
        ObjGetAxes(&axes, centre);
        record.geo.vec2 = axes.x;
    } else {
        record.geo.vec2 = a;
        VecNormalizeKeepZero(&record.geo.vec2);
    }
    record.method = code;
    record.geo.vec1 = a;  // its length is how far the points may go
    record.geo.vec3.x = distance;
    record.target = target;
    GpObjectCursor cursor;
    GpStartObjects(&cursor, level, node);
    while (ObjectNode *object = GpNextObject(&cursor)) {
        ObjCopyGeometry(object, source);
        if (!ModProject(object, &record, code, samples))
            return 0;
        // The projected shape goes back into the source, which is then moved by the negated path
        // vector. The next object therefore starts from this result, and the source stays changed
        // after the call. With the flag at 0 the source is left as it was.
        if (feedBack) {
            ObjCopyGeometry(source, object);
            ModRecord move{};
            move.method = MOD_MOVE;
            move.flags = MODF_PROTECTED_TOO;
            move.geo.vec1 = a;
            VecNegate(&move.geo.vec1);
            VisitObject(ModMove, source, &move);
        }
    }
    return 1;
}
