// Key times and the blend of key values: the repair of the keys' "FKNO"
// times, the search for the keys around a time (open, or closed so that the
// keys repeat with period 1), the set-ups of MORPHING and KEYFRAME, the
// blend itself and KEYFRAME's four channels.
#include "anim/gp_keys.h"

#include "anim/gp_eval.h"
#include "core/error.h"
#include "core/vector_ops.h"
#include "model/geom/bspline.h"
#include "model/object_node.h"

namespace {

// Finds the keys around a time and blends their values. An applier first calls one of the two
// set-ups, which fill in missing key times, wrap the time and leave four keys, their times and the
// position s in the KeyInterp. After that any number of quantities can be blended from the same
// record: the four value slots are filled and GpBlendPoints combines them. The channel functions
// do both steps for one tag.
constexpr uint32_t kTagVmov = TagId("VMOV");
constexpr uint32_t kTagVrot = TagId("VROT");
constexpr uint32_t kTagVsca = TagId("VSCA");
constexpr uint32_t kTagVshe = TagId("VSHE");

int CountSiblings(const ObjectNode *first)
{
    int n = 0;
    for (; first; first = first->next)
        ++n;
    return n;
}

// The key search over the list: `better` says whether a key time beats the
// best so far.
template <typename Better>
int FindKey(ObjectNode *first, double start, double *time, ObjectNode **key, Better better)
{
    // The start value doubles as the "none found" time, so key times must lie strictly between
    // -100 and 100. Of keys with equal times the first in the list wins, since both tests compare
    // strictly with the best. The whole list is searched, so its order does not matter here.
    double best = start;
    *key = nullptr;
    for (ObjectNode *k = first; k; k = k->next) {
        double f;
        if (!TagGet(k->tags, kTagFkno, &f, 0)) {
            SetErrorPos(__FILE__, __LINE__);
            return ShowError(2176, k->name);
        }
        if (better(f, best)) {
            best = f;
            *key = k;
        }
    }
    *time = best;
    return 1;
}

int TooFewKeys(const ObjectNode *first)
{
    SetErrorPos(__FILE__, __LINE__);
    return ShowError(2270, first ? first->name : "");
}

// s becomes the position between k1 and k2.
void Position(KeyInterp *r)
{
    const double width = r->times[2] - r->times[1];
    // Coinciding times would divide by zero and count as having reached k2. Otherwise s runs from
    // 0 at k1 to 1 at k2; for times 0.5 and 1.0 the time 0.75 gives 0.5.
    r->s = width == 0.0 ? 1.0 : (r->s - r->times[1]) / width;
}

// The set-up shared by MORPHING and KEYFRAME once the keys are known.
int FindKeys(ObjectNode *first, int n, double s, KeyInterp *r)
{
    // Comes first because the searches below refuse a key without a time. The times it fills in or
    // raises stay in the keys' tags.
    if (!GpAssignKeyTimes(first, n, r))
        return 0;
    r->s = s;
    if (r->kind < kKeyLinear || r->kind > kKeyStep) {
        SetErrorPos(__FILE__, __LINE__);
        return ShowError(2180);
    }
    return (r->control.flags & KEY_CLOSED) ? GpKeysClosed(first, r) : GpKeysOpen(first, r);
}

V3 *BlendTag(V3 *out, KeyInterp *r, uint32_t id, const V3 &fallback)
{
    // A key that lacks the tag contributes the fallback. The slots of missing keys are overwritten
    // by the extrapolation in GpBlendPoints.
    for (int i = 0; i < 4; ++i) {
        r->values[i] = fallback;
        if (r->keys[i])
            TagGet(r->keys[i]->tags, id, &r->values[i], 0);
    }
    return GpBlendPoints(out, r->s, r);
}

}  // namespace

int GpAssignKeyTimes(ObjectNode *first, int n, KeyInterp *record)
{
    // Closed keys leave room for the first one to come round again at 1. Four keys without times
    // get 0, 0.25, 0.5 and 0.75 when closed, but 0, 1/3, 2/3 and 1 when open.
    const int spread = (record->control.flags & KEY_CLOSED) ? n : n - 1;
    double prev = 0.0;
    int i = 0;
    for (ObjectNode *key = first; key && i < n; key = key->next, ++i) {
        double f;
        if (TagGet(key->tags, kTagFkno, &f, 0)) {
            if (f < prev) {
                f = prev;
                if (!TagSet(&key->tags, kTagFkno, &f))
                    return 0;
            }
        } else {
            // The time follows from the key's index, not from its neighbours, and is then raised
            // if needed: of three open keys the second would get 0.5, but gets 0.8 after a key at
            // 0.8.
            f = spread > 0 ? static_cast<double>(i) / spread : 0.0;
            if (f < prev)
                f = prev;
            if (!TagListAdd(&key->tags, kTagFkno, &f, 0))
                return 0;
        }
        prev = f;
    }
    return 1;
}

int GpNextKey(ObjectNode *first, double t, double *time, ObjectNode **key)
{
    return FindKey(first, 100.0, time, key, [t](double f, double best) { return f > t && f < best; });
}

int GpPrevKey(ObjectNode *first, double t, double *time, ObjectNode **key)
{
    return FindKey(first, -100.0, time, key, [t](double f, double best) { return f <= t && f > best; });
}

int GpKeysOpen(ObjectNode *first, KeyInterp *r)
{
    ObjectNode **k = r->keys;
    double *T = r->times;
    // These two are searched for only when their inner neighbour exists, so they must be cleared
    // beforehand; the other two are set by their searches in any case.
    k[0] = k[3] = nullptr;
    if (!GpPrevKey(first, r->s, &T[1], &k[1]))
        return 0;
    // Stepping back slightly makes the search pass over the keys at T[1] itself, which it would
    // otherwise find again.
    if (k[1] && !GpPrevKey(first, T[1] - 1e-6, &T[0], &k[0]))
        return 0;
    if (!GpNextKey(first, r->s, &T[2], &k[2]))
        return 0;
    if (k[2] && !GpNextKey(first, T[2], &T[3], &k[3]))
        return 0;
    // The extrapolation below needs two real keys, which are then always neighbouring slots.
    if ((k[0] != nullptr) + (k[1] != nullptr) + (k[2] != nullptr) + (k[3] != nullptr) < 2)
        return TooFewKeys(first);
    // The inner times are completed before the outer ones, which are derived from them. With the
    // last keys at 0.5 and 1.0 and the time at 1.0, T[2] becomes 1.5 and T[3] becomes 2.0. Before
    // the first key or after the last, s may fall outside 0 ... 1.
    if (!k[1])
        T[1] = 2.0 * T[2] - T[3];
    if (!k[2])
        T[2] = 2.0 * T[1] - T[0];
    if (!k[0])
        T[0] = 2.0 * T[1] - T[2];
    if (!k[3])
        T[3] = 2.0 * T[2] - T[1];
    Position(r);
    return 1;
}

int GpKeysClosed(ObjectNode *first, KeyInterp *r)
{
    ObjectNode **k = r->keys;
    double *T = r->times;
    if (!GpPrevKey(first, r->s, &T[1], &k[1]))
        return 0;
    if (k[1]) {
        if (!GpPrevKey(first, T[1] - 1e-6, &T[0], &k[0]))
            return 0;
        if (!k[0]) {
            // No key lies before k1, so the last one of the previous round stands in, its time one
            // period earlier.
            if (!GpPrevKey(first, 1.0, &T[0], &k[0]))
                return 0;
            T[0] -= 1.0;
        }
    } else {
        // The time lies before the first key, so both k1 and k0 come from the previous round. With
        // keys at 0.1 and 0.6 and the time 0.05 they lie at -0.4 and -0.9, and s becomes 0.45 /
        // 0.5 = 0.9.
        if (!GpPrevKey(first, 1.0, &T[1], &k[1]))
            return 0;
        if (!k[1])
            return TooFewKeys(first);
        if (!GpPrevKey(first, T[1] - 1e-6, &T[0], &k[0]))
            return 0;
        if (!k[0])
            return TooFewKeys(first);
        T[1] -= 1.0;
        T[0] -= 1.0;
    }
    if (!GpNextKey(first, r->s, &T[2], &k[2]))
        return 0;
    if (k[2]) {
        if (!GpNextKey(first, T[2], &T[3], &k[3]))
            return 0;
        if (!k[3]) {
            // The search takes only times above its limit, so it starts just below 0 to include a
            // key at exactly 0.
            if (!GpNextKey(first, -1e-6, &T[3], &k[3]))
                return 0;
            T[3] += 1.0;
        }
    } else {
        if (!GpNextKey(first, -1e-6, &T[2], &k[2]) || !GpNextKey(first, T[2], &T[3], &k[3]))
            return 0;
        T[2] += 1.0;
        T[3] += 1.0;
    }
    Position(r);
    return 1;
}

int GpKeyInterpInit(ObjectNode *node, V3 *work, const V3 *time, KeyInterp *record)
{
    ObjectNode *first = node ? node->child : nullptr;
    const int n = CountSiblings(first);
    if (n < 2)
        return 0;
    *work = *time;
    GpWrapTime(work);
    return FindKeys(first, n, work->x, record);
}

int GpKeyInterpInitLevel(ObjectNode *node, const V3 *time, KeyInterp *record)
{
    record->keys[0] = record->keys[3] = nullptr;
    ObjectNode *base = node ? node->child : nullptr;
    ObjectNode *first = base ? base->next : nullptr;
    if (!first) {
        SetErrorPos(__FILE__, __LINE__);
        return ShowError(2178);
    }
    const int n = CountSiblings(first);
    // A single key fills both inner slots, so each blended value is the same at either end.
    // GpApplyKeyframe returns earlier when there are fewer than two keys and does not come here.
    if (n == 1) {
        double f;
        if (!TagGet(first->tags, kTagFkno, &f, 0))
            return 0;
        record->keys[1] = record->keys[2] = first;
        for (double &t : record->times)
            t = 0.0;
        record->s = 0.0;
        return 1;
    }
    V3 work = *time;
    GpWrapTime(&work);
    return FindKeys(first, n, work.x, record);
}

V3 *GpBlendPoints(V3 *out, double s, KeyInterp *r)
{
    V3 *w = r->values;
    V3 twice;
    // Missing values continue the line through the two nearest slots, in the same order as
    // GpKeysOpen completes the times, because the outer slots build on the inner ones. If k2 and
    // k3 hold 3 and 5, slot 1 becomes 1 and slot 0 becomes -1.
    if (!r->keys[1])
        VecSub(&w[1], &w[3], VecScale(&twice, 2.0, &w[2]));
    if (!r->keys[2])
        VecSub(&w[2], &w[0], VecScale(&twice, 2.0, &w[1]));
    if (!r->keys[0])
        VecSub(&w[0], &w[2], VecScale(&twice, 2.0, &w[1]));
    if (!r->keys[3])
        VecSub(&w[3], &w[1], VecScale(&twice, 2.0, &w[2]));
    switch (r->kind) {
    case kKeyLinear: {
        V3 a, b;
        VecScale(&a, 1.0 - s, &w[1]);
        VecScale(&b, s, &w[2]);
        VecAdd(out, &a, &b);
        break;
    }
    case kKeySpline: {
        // The four values and their times yield one Bezier segment, which is evaluated at s; k0
        // and k3 only shape it.
        V3 bezier[4];
        CurveSegmentHandles(bezier, w, r->times, 0.3);
        BezierCurvePoint(out, bezier, s);
        break;
    }
    case kKeyStep:
        *out = w[1];
        break;
    default:
        break;
    }
    return out;
}

V3 *GpBlendKeyMove(V3 *out, KeyInterp *record) { return BlendTag(out, record, kTagVmov, ZeroV3); }
V3 *GpBlendKeyRotation(V3 *out, KeyInterp *record) { return BlendTag(out, record, kTagVrot, ZeroV3); }
V3 *GpBlendKeyScale(V3 *out, KeyInterp *record) { return BlendTag(out, record, kTagVsca, V3{1.0, 1.0, 1.0}); }
V3 *GpBlendKeyShear(V3 *out, KeyInterp *record) { return BlendTag(out, record, kTagVshe, ZeroV3); }
