// Inverse kinematics on joint chains: the two angles of a bone in the frame
// of the bone before it, their limits, the bend of two bones towards a
// goal, the solve of a segment of joints in up to 20 weighted passes and
// the solve of a whole chain with its parent and the chains hanging on it.
#include "model/joint_chain.h"

#include "core/vector_ops.h"
#include "model/description.h"
#include "model/skeleton_class.h"

#include <cfloat>
#include <cmath>

namespace {

// SolveIkChain bends joints 0 to k with SolveIkSegment, passes a miss on to the parent chain,
// solves the remaining joints back to the old end and then recurses into the sub-chains. A segment
// of several bones is solved by repeated TwoBoneStep calls, a single bone is simply aimed. Limits
// are applied by GetAngles, clamping and SetAngles, so those two must stay exact inverses. Joint
// positions change in place, which makes the order of copies and frames matter. VecSub(out, a, b)
// gives b minus a throughout.
constexpr double kReached = 0.0001;
constexpr int kPasses = 20;

// The point's coordinates in f1 become its coordinates in f2.
void FrameTransfer(V3 *p, const CoordFrame *f1, const CoordFrame *f2)
{
    // The point keeps its coordinates along the axes while the frame under it changes, so f1 has
    // to be built before the joints that define it are moved.
    V3 d, local;
    VecSub(&d, &f1->origin, p);
    VecToLocal(&local, &d, &f1->axes);
    VecFromLocal(p, &local, &f2->axes);
    VecAddTo(p, &f2->origin);
}

void KeepDistance(V3 *p, const V3 *centre, double d)
{
    V3 u;
    VecSub(&u, centre, p);
    VecNormalize(&u);
    VecScaleBy(&u, d);
    VecAdd(p, centre, &u);
}

double Clamp(double v, double lo, double hi, bool *clamped)
{
    if (v < lo) {
        *clamped = true;
        return lo;
    }
    if (v > hi) {
        *clamped = true;
        return hi;
    }
    return v;
}

// Sum over the bones r ... end of each bone's reach along the line from
// r to the end.
double ProjectedReach(const Joint *r, const Joint *end)
{
    V3 u;
    VecSub(&u, &r->pos, &end->pos);
    VecNormalizeKeepZero(&u);
    double reach = 0.0;
    for (const Joint *j = r; j < end; ++j) {
        V3 bone;
        VecSub(&bone, &j->pos, &(j + 1)->pos);
        VecNormalizeKeepZero(&bone);
        // For bones of 3 and 4 at a right angle the end is 5 away and the sum is 3 * 0.6 + 4 * 0.8
        // = 5. A bone pointing backwards counts negative.
        reach += j->length * VecDot(&bone, &u);
    }
    return reach;
}

void Translate(Joint *joints, int from, int to, const V3 *by)
{
    for (int i = from; i <= to; ++i)
        VecAddTo(&joints[i].pos, by);
}

// Angle check of the bone b -> c after a -> b: when outside the joint's
// ranges, c is set back within them at the length.
bool CheckAngles(const V3 *a, const V3 *b, V3 *c, const V3 *up, const Joint *ranges, double length)
{
    double first, second;
    if (AnglesInRange(&first, &second, a, b, c, up, ranges))
        return false;
    SetAngles(first, second, a, b, c, up, length);
    return true;
}

}  // namespace

int GetAngles(double *first, double *second, const V3 *a, const V3 *b, const V3 *c, const V3 *up)
{
    if (!c) {
        VornRequest("ERROR", "Last joint in GetAngles");
        *first = 0.0;
        *second = 0.0;
        return 0;
    }
    CoordFrame frame;
    JointFrameBuild(&frame, a, b, up);
    V3 direction;
    VecSub(&direction, b, c);
    VecNormalizeKeepZero(&direction);
    JointAngles(first, second, &direction, &ZeroV3, &frame);
    *second += kHalfTurn;
    // A raw angle of 0.75 turn becomes 1.25 and wraps to 0.25; SetAngles takes 0.25 to -0.25 and
    // back to 0.75. The joint's bMin and bMax apply to the shifted value.
    if (*second > kFullTurn)
        *second -= kFullTurn;
    return 1;
}

void SetAngles(double first, double second, const V3 *a, const V3 *b, V3 *c, const V3 *up, double length)
{
    if (!c) {
        VornRequest("OK", "ERROR, last joint in SetAngles");
        return;
    }
    second -= kHalfTurn;
    if (second < 0.0)
        second += 2 * kHalfTurn;
    CoordFrame frame;
    JointFrameBuild(&frame, a, b, up);
    V3 direction;
    JointFromAngles(&direction, first, second, &ZeroV3, &frame.axes);
    VecScaleBy(&direction, length);
    VecAdd(c, b, &direction);
}

bool AnglesInRange(double *first, double *second, const V3 *a, const V3 *b, const V3 *c, const V3 *up,
                   const Joint *joint)
{
    GetAngles(first, second, a, b, c, up);
    bool clamped = false;
    *first = Clamp(*first, joint->aMin, joint->aMax, &clamped);
    *second = Clamp(*second, joint->bMin, joint->bMax, &clamped);
    return !clamped;
}

// s stays where it is. The new places of r, end and h are worked out in local copies and stored
// last, so both early returns leave the joints untouched. `a` is null when no bone leads to s.
int TwoBoneStep(const Joint *a, Joint *s, Joint *r, Joint *end, const V3 *goal, double weight, double reach,
                Joint *h)
{
    if (PointDistance(&end->pos, goal) < DBL_MIN)
        return 1;
    V3 g, toGoal;
    VecSub(&toGoal, &end->pos, goal);
    VecScale(&g, weight, &toGoal);
    VecAddTo(&g, &end->pos);
    V3 u;
    VecSub(&u, &s->pos, &g);
    const double F = VecLength(&u);
    if (F < DBL_MIN)
        return 0;
    VecScaleBy(&u, 1.0 / F);

    V3 n, v, fromR, rs;
    VecSub(&fromR, &r->pos, goal);
    VecCross(&n, &u, &fromR);
    if (VecLengthSq(&n) == 0.0)
        n = s->axis;
    VecCross(&v, &n, &u);
    VecNormalizeKeepZero(&v);
    VecSub(&rs, &s->pos, &r->pos);
    // v is turned to the side on which r lies now, so a step does not flip the bend over.
    if (VecDot(&v, &rs) < 0.0)
        VecNegate(&v);

    const double B = s->length, G = reach;
    // Law of cosines: H is how far along u the new r lies. B = 3, G = 4, F = 5 give H = 1.8 and a
    // sideways offset of sqrt(9 - 3.24) = 2.4, from where g is again 4 away.
    const double H = (B * B + F * F - G * G) / (2 * F);
    V3 r2, end2, t;
    if (B * B - H * H > 0.0) {
        VecScale(&r2, H, &u);
        VecScale(&t, std::sqrt(B * B - H * H), &v);
        VecAddTo(&r2, &t);
        VecAddTo(&r2, &s->pos);
        VecScale(&end2, F, &u);
        VecAddTo(&end2, &s->pos);
    } else {
        // No triangle has these sides, so r goes straight along u. With B = 3, G = 4, F = 10 the
        // end stops at 7, short of g; with B = 5, G = 2, F = 1 it folds back to 3.
        VecScale(&r2, B, &u);
        VecAddTo(&r2, &s->pos);
        if (F <= B + G) {
            VecScale(&t, -G, &u);
            VecAdd(&end2, &r2, &t);
        } else {
            VecScale(&end2, B + G, &u);
            VecAddTo(&end2, &s->pos);
        }
    }
    CoordFrame f1, f2;
    V3 h2 = h->pos;
    JointFrameBuild(&f1, &r->pos, &end->pos, &r->axis);
    JointFrameBuild(&f2, &r2, &end2, &r->axis);
    FrameTransfer(&h2, &f1, &f2);

    // The bend at r within r's ranges: h set back, the end carried along.
    auto limitR = [&](bool keep) {
        const V3 before = h2;
        if (!CheckAngles(&s->pos, &r2, &h2, &s->axis, r, r->length))
            return;
        CoordFrame from, to;
        JointFrameBuild(&from, &r2, &before, &r->axis);
        JointFrameBuild(&to, &r2, &h2, &r->axis);
        FrameTransfer(&end2, &from, &to);
        if (keep) {
            KeepDistance(&end2, &r2, G);
            KeepDistance(&h2, &r2, r->length);
        }
    };
    limitR(true);

    // The bend at s within s's ranges: r set back, h and the end carried
    // along, the end aimed at the goal again.
    const V3 rBefore = r2;
    if (CheckAngles(a ? &a->pos : nullptr, &s->pos, &r2, a ? &a->axis : &ZeroV3, s, s->length)) {
        CoordFrame from, to;
        JointFrameBuild(&from, &s->pos, &rBefore, &s->axis);
        JointFrameBuild(&to, &s->pos, &r2, &s->axis);
        FrameTransfer(&h2, &from, &to);
        FrameTransfer(&end2, &from, &to);
        KeepDistance(&h2, &r2, r->length);
        KeepDistance(&end2, &r2, G);
        // Setting r back has swung the end away, so it is aimed from the new r at the full goal,
        // not at the weighted g. That changes the bend at r, whose ranges are therefore checked
        // once more.
        const V3 endBefore = end2;
        V3 aim;
        VecSub(&aim, &r2, goal);
        VecNormalize(&aim);
        VecScale(&end2, G, &aim);
        VecAddTo(&end2, &r2);
        JointFrameBuild(&from, &r2, &endBefore, &r->axis);
        JointFrameBuild(&to, &r2, &end2, &r->axis);
        FrameTransfer(&h2, &from, &to);
        limitR(false);
    }
    KeepDistance(&r2, &s->pos, B);
    KeepDistance(&end2, &r2, G);
    KeepDistance(&h2, &r2, r->length);
    r->pos = r2;
    end->pos = end2;
    // When r is the last joint before the end, h and end are the same joint and this store
    // decides; reach is then r->length, so both results lie equally far from r.
    h->pos = h2;
    return 0;
}

int SolveIkSegment(Joint *j, const V3 *goal, int n, const Joint *before)
{
    if (n < 1)
        return PointDistance(&j[0].pos, goal) < kReached;
    if (n == 1) {
        if (PointDistance(&j[0].pos, goal) < kReached)
            return 0;
        V3 u;
        VecSub(&u, &j[0].pos, goal);
        VecNormalize(&u);
        VecScaleBy(&u, j[0].length);
        VecAdd(&j[1].pos, &j[0].pos, &u);
        CheckAngles(before ? &before->pos : nullptr, before ? &(before + 1)->pos : &j[0].pos, &j[1].pos,
                    before ? &before->axis : &ZeroV3, &j[0], j[0].length);
        return PointDistance(&j[1].pos, goal) < kReached;
    }
    for (int p = 0; p < kPasses; ++p) {
        // m falls from 1 in pass 0 to 80/99 in pass 19, so stiff joints loosen slowly. With
        // stiffness 0.5 at r and 0 at its neighbours, w grows from 0.25 to about 0.36.
        const double m = (99 - p) * 0.010101010101010102;
        for (int i = n - 1; i >= 1; --i) {
            Joint *r = &j[i];
            CoordFrame f1, f2;
            // Built before TwoBoneStep moves r, j[i + 1] and j[n]; the joints between those last
            // two are carried over afterwards from f1 to f2.
            JointFrameBuild(&f1, &r->pos, &j[n].pos, &r->axis);
            const double reach = ProjectedReach(r, &j[n]);
            const double w = (1 - m * j[i - 1].stiffness) * (1 - m * r->stiffness) * (1 - m * r->stiffness) *
                             (1 - m * j[i + 1].stiffness);
            TwoBoneStep(i >= 2 ? &j[i - 2] : before, &j[i - 1], r, &j[n], goal, w, reach, &j[i + 1]);
            JointFrameBuild(&f2, &r->pos, &j[n].pos, &r->axis);
            for (int k = i + 2; k <= n - 1; ++k)
                FrameTransfer(&j[k].pos, &f1, &f2);
        }
        if (PointDistance(&j[n].pos, goal) < kReached)
            return 1;
    }
    if (!before) {
        // Turn the whole segment about its first joint towards the goal.
        auto frame = [&](CoordFrame *f, const V3 *towards) {
            f->origin = j[0].pos;
            VecSub(&f->axes.x, &j[0].pos, towards);
            VecNormalize(&f->axes.x);
            VecRejectDir(&f->axes.y, &j[0].axis, &f->axes.x);
            VecNormalize(&f->axes.y);
            VecCross(&f->axes.z, &f->axes.x, &f->axes.y);
        };
        // Both frames sit on j[0], so the turn keeps the bone lengths and bends. It only brings
        // the end onto the line to the goal; the distance may still differ.
        CoordFrame g1, g2;
        frame(&g1, &j[n].pos);
        frame(&g2, goal);
        for (int k = 1; k <= n; ++k)
            FrameTransfer(&j[k].pos, &g1, &g2);
    }
    return PointDistance(&j[n].pos, goal) < kReached;
}

int SolveIkChain(JointChain *chain, const V3 *goal, int32_t k, const V3 *offset)
{
    // Parent and child chains call each other, and the busy flag ends that recursion by returning
    // at once. A root record drops out here through its null object.
    if (!chain || (chain->busy & CHAIN_BUSY) || !chain->object || !chain->joints || k < 0 || k >= chain->count)
        return 1;
    Joint *j = chain->joints;
    const int last = chain->count - 1;
    V3 target;
    VecAdd(&target, goal, offset);
    const V3 L = j[last].pos, D = j[k].pos;
    JointChain *parent = chain->parent && chain->parent->object ? chain->parent : nullptr;
    const bool attached = parent && chain->attach >= 0 && chain->attach < parent->count;
    const Joint *before = attached && chain->attach != 0 ? &parent->joints[chain->attach - 1] : nullptr;

    bool reached = false;
    // Joint 0 has no bone before it to bend. With a parent it is put on the target directly, but
    // `reached` stays false, so the branch below that involves the parent still runs.
    if (k != 0)
        reached = SolveIkSegment(j, &target, k, before) != 0;
    else if (parent)
        j[0].pos = target;
    if (!reached) {
        V3 by;
        if (chain->mode == 1) {
            VecSub(&by, &j[k].pos, &target);
            Translate(j, 0, k, &by);
            if (attached) {
                chain->busy |= CHAIN_BUSY;
                SolveIkChain(parent, &j[0].pos, chain->attach, &chain->offset);
                chain->busy &= ~CHAIN_BUSY;
            }
        } else if (attached) {
            const V3 A = parent->joints[chain->attach].pos;
            V3 aim;
            VecSub(&aim, &j[k].pos, &target);
            VecAddTo(&aim, &A);
            chain->busy |= CHAIN_BUSY;
            SolveIkChain(parent, &aim, chain->attach, &chain->offset);
            chain->busy &= ~CHAIN_BUSY;
            // The chain follows by the distance the parent's joint really moved. The parent's own
            // loop over its sub-chains has skipped this chain as busy, so the shift has to be made
            // here.
            VecSub(&by, &A, &parent->joints[chain->attach].pos);
            Translate(j, 0, k, &by);
        }
        target = j[k].pos;
    }
    // The tail moves along with joint k and is then solved back to the old end L. With 5 joints
    // and k = 2, joints 3 and 4 are shifted and a segment with n = 2 starts at joint 2.
    V3 by;
    VecSub(&by, &D, &target);
    Translate(j, k + 1, last, &by);
    if (k != 0)
        before = &j[k - 1];
    if (chain->count - k > 1)
        SolveIkSegment(&j[k], &L, chain->count - k - 1, before);

    chain->busy |= CHAIN_BUSY;
    for (VnNode *n = chain->subChains.head; n && n->succ; n = n->succ) {
        auto *s = reinterpret_cast<JointChain *>(n);
        if (s->attach < 0 || s->attach >= chain->count)
            continue;
        V3 back;
        // offset leads from the sub-chain's first joint to the joint it hangs on, so adding its
        // negative to that joint gives the place for the sub-chain's joint 0.
        VecNegateTo(&back, &s->offset);
        SolveIkChain(s, &j[s->attach].pos, 0, &back);
    }
    chain->busy &= ~CHAIN_BUSY;
    return 1;
}
