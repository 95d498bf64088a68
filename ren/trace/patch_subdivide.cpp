// The splits, boxes, box tests, transforms and the four searches of the
// bicubic patch intersection (see patch_subdivide.h). A sub-patch at depth
// d covers 2^-d of the parameter range; at the record's depth its net's
// nine cells, each two triangles, stand for the surface. The leaf step of
// the context is the parameter size of one such cell.
#include "ren/trace/patch_subdivide.h"

#include "core/vector_ops.h"
#include "ren/light_record.h"
#include "ren/render_context.h"
#include "ren/render_record.h"
#include "ren/setup/random_noise.h"
#include "ren/trace/patch_cache.h"
#include "ren/trace/ray_frame.h"
#include "ren/trace/shadow_tests.h"

#include <algorithm>
#include <cmath>

namespace {

inline V3 Mid(const V3 &a, const V3 &b) { return {(a.x + b.x) * 0.5, (a.y + b.y) * 0.5, (a.z + b.z) * 0.5}; }
inline V3 Sub(const V3 &a, const V3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

// The cap keeps both the step table index depth + 1 and the temporary node index in range. A
// sideFlag of 0 or less leaves the patch unsplit, and its own net is intersected.
int MaxDepth(const RenderRecord *record) { return std::min<int>(record->sideFlag, kMaxPatchDepth); }

// The node a level works in: the cached one, or the level's temporary
// node, which is never computed.
PatchNode *WorkNode(RenderContext *context, PatchNode *node, int depth, bool light)
{
    if (node)
        return node;
    // Hit searches use entries 0 to 12 and shadow rays 13 to 25, so the two kinds never share a
    // node. One node a depth suffices, because a search finishes a quadrant before it starts the
    // next at that depth.
    PatchNode *t = &context->patchScratch[(light ? kMaxPatchDepth + 1 : 0) + depth];
    // Sibling quadrants use the same temporary node in turn, so nets left by the one before must
    // not pass for this one's.
    t->computed = 0;
    return t;
}

// Fills the node from its patch's net. The boxes keep the kind asked for here until the node is
// marked not computed again, so a later search that finds it computed gets them whatever its own
// `tight` is.
void ComputeNode(PatchNode *node, const V3 net[16], bool tight)
{
    SplitBezierPatch(net, node->nets);
    for (int q = 0; q < 4; ++q)
        (tight ? PatchBoxTight : PatchBox)(node->nets[q], node->boxes[q][0], node->boxes[q][1]);
    node->computed = 1;
    // The children still hold splits of the nets just overwritten. One level is enough, since each
    // child does the same for its own children when it is refilled.
    for (PatchNode *child : node->children)
        if (child)
            child->computed = 0;
}

// The quadrant origins in the visiting order.
inline void QuadrantOrigin(int q, double pu, double pv, double h, double *u, double *v)
{
    *u = pu + ((q & 1) ? h : 0.0);
    *v = pv + ((q & 2) ? h : 0.0);
}

// The new best hit at (s, t) of a finest net.
void RecordPatchHit(RenderContext *context, HitRecord *hit, const V3 net[16], double pu, double pv, double s,
                    double t)
{
    // s and t count cells from 0 to 3 across the net. At depth 2 a cell is 1/12 of the patch wide,
    // so pu = 0.5 and s = 1.5 give u = 0.625.
    hit->s = s;
    hit->t = t;
    hit->u = pu + s * context->patchStep;
    hit->v = pv + t * context->patchStep;
    StorePatchCornerTangents(hit, net);
}

// The candidate in the scratch hit becomes the best hit when it is nearer
// and the acceptance slot takes it.
bool TakeNearer(RenderContext *context, RenderRecord *record)
{
    // An equal distance keeps the earlier hit, and the acceptance slot is asked only about nearer
    // candidates.
    if (!(context->scratchHit->distance < context->bestHit->distance) || !context->patchAccept(context, record))
        return false;
    // The records change roles by pointer and nothing is copied. Code that runs after this must
    // read context->bestHit again, and the former best record is overwritten by the next
    // candidate.
    HitRecord *won = context->scratchHit;
    context->scratchHit = context->bestHit;
    context->bestHit = won;
    return true;
}

// The corners of the two triangles of cell (r, c): the first (P(r, c),
// P(r, c + 1), P(r + 1, c + 1)), the second (P(r, c), P(r + 1, c),
// P(r + 1, c + 1)); and the position in the net of weights a, b.
struct Cell {
    int i0, i1, i2, i3;  // P(r, c), P(r, c + 1), P(r + 1, c), P(r + 1, c + 1)
};
inline Cell CellAt(int r, int c)
{
    // Rows of the net run along v and columns along u. Cell (1, 2) has the corners 6, 7, 10 and
    // 11; r and c stay at 2 or below, so the last index is 15.
    const int i0 = 4 * r + c;
    return {i0, i0 + 1, i0 + 4, i0 + 5};
}

// The first-hit searches at the finest level: the points transformed a
// row at a time as the cells need them.
int FirstTriangle(RenderContext *context, RenderRecord *record, const V3 net[16], double pu, double pv)
{
    V3 P[16];
    // Row 0 goes first and each pass adds the row below it, so a hit in the first row of cells
    // costs eight transformed points instead of sixteen.
    context->patchTransform(context, P, net, 4);
    for (int r = 0; r < 3; ++r) {
        context->patchTransform(context, P + 4 * (r + 1), net + 4 * (r + 1), 4);
        for (int c = 0; c < 3; ++c) {
            const Cell k = CellAt(r, c);
            double a = 0.0, b = 0.0;
            // a and b weigh the second and third corners. The second lies one cell on in u and the
            // third one on in both u and v, hence s = c + a + b and t = r + b: in cell (1, 2), a =
            // 0.25 and b = 0.5 give s = 2.75 and t = 1.5.
            if (IntersectProjectedTriangle(context, P[k.i0], P[k.i1], P[k.i3], &a, &b)) {
                if (!TakeNearer(context, record))
                    return -1;
                RecordPatchHit(context, context->bestHit, net, pu, pv, c + a + b, r + b);
                return 1;
            }
            // Here the second corner lies one cell on in v, so a counts towards t instead of s:
            // the same weights give s = 2.5 and t = 1.75.
            if (IntersectProjectedTriangle(context, P[k.i0], P[k.i2], P[k.i3], &a, &b)) {
                if (!TakeNearer(context, record))
                    return -1;
                RecordPatchHit(context, context->bestHit, net, pu, pv, c + b, r + a + b);
                return 1;
            }
        }
    }
    return 0;
}

// The first-hit search; `tight` for parallel rays.
int FirstHit(RenderContext *context, RenderRecord *record, const V3 net[16], double pu, double pv, int depth,
             PatchNode *node, bool tight)
{
    if (depth >= MaxDepth(record))
        return FirstTriangle(context, record, net, pu, pv);
    PatchNode *n = WorkNode(context, node, depth, false);
    if (!n->computed)
        ComputeNode(n, net, tight);
    // The parameter width of a child quadrant: 0.5 at depth 0, so the four origins there are 0 or
    // 0.5 in u and v.
    const double h = RenderStepTable[depth + 1];
    for (int q = 0; q < 4; ++q) {
        const double far = context->bestHit->distance;
        // Parallel rays go straight to ParallelBoxTest and do not use the patchBoxTest slot; the
        // patchTransform slot is still used at the finest level.
        const bool may = tight ? ParallelBoxTest(context, n->boxes[q][0], n->boxes[q][1], far)
                               : context->patchBoxTest(context, n->boxes[q][0], n->boxes[q][1], far);
        if (!may)
            continue;
        double u, v;
        QuadrantOrigin(q, pu, pv, h, &u, &v);
        // Both 1 and -1 climb straight out through every level. Quadrants are visited in index
        // order, not by distance, so the triangle that decides need not be the nearest.
        if (int r = FirstHit(context, record, n->nets[q], u, v, depth + 1, n->children[q], tight))
            return r;
    }
    return 0;
}

// One face pair of RayBoxTest: the ray's crossing of the faces at `low`
// and `high` on the axis of direction component dk, inside the box on the
// other two axes.
bool CrossesFace(const RenderContext *context, const V3 &d, const V3 &low, const V3 &high, int axis, double far)
{
    // Indexing from x relies on x, y and z lying next to each other in V3. The ray is taken to
    // start at 0, so callers with another origin shift the box first.
    const double dk = (&d.x)[axis];
    if (dk == 0.0)
        return false;
    const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
    for (double face : {(&low.x)[axis], (&high.x)[axis]}) {
        // A face at 6 with dk = 0.5 is met at t = 12; the other two coordinates at that t must
        // then lie within the box, edges included.
        const double t = face / dk;
        if (!(t > context->primaryMinDistance && t < far))
            continue;
        const double p1 = t * (&d.x)[a1], p2 = t * (&d.x)[a2];
        if (p1 >= (&low.x)[a1] && p1 <= (&high.x)[a1] && p2 >= (&low.x)[a2] && p2 <= (&high.x)[a2])
            return true;
    }
    return false;
}

// The frame coordinates of P - O.
void FrameFrom(const RenderContext *context, const V3 &O, V3 *out, const V3 *in, int n)
{
    // X, Y and d must already belong to the current ray. In this frame the ray runs along z from
    // 0, so a point's z is its distance along the ray, which the searches compare with their
    // limits.
    const V3 &X = context->rayFrameX, &Y = context->rayFrameY, &d = context->ray.direction;
    for (int i = 0; i < n; ++i) {
        const V3 p = Sub(in[i], O);
        out[i] = {Dot(X, p), Dot(Y, p), Dot(d, p)};
    }
}

}  // namespace

void SplitBezierCurve(V3 out[5], const V3 in[4])
{
    // The middle of the two inner points serves both halves but is not handed out. For one
    // coordinate with the values 0, 0, 8, 8 it is 4, and out becomes 0, 2, 4, 6, 8.
    const V3 M = Mid(in[1], in[2]);
    out[0] = Mid(in[0], in[1]);      // A
    out[4] = Mid(in[2], in[3]);      // B
    out[1] = Mid(out[0], M);         // L2
    out[3] = Mid(M, out[4]);         // R1
    out[2] = Mid(out[1], out[3]);    // E
}

void SplitBezierPatch(const V3 in[16], V3 out[4][16])
{
    // Seven points hold both halves of a row, which share the point at index 3; the ends are
    // copied unchanged.
    V3 rows[4][7];  // each row of the net split in u
    for (int r = 0; r < 4; ++r) {
        V3 five[5];
        SplitBezierCurve(five, in + 4 * r);
        rows[r][0] = in[4 * r];
        for (int k = 0; k < 5; ++k)
            rows[r][k + 1] = five[k];
        rows[r][6] = in[4 * r + 3];
    }
    V3 grid[7][7];  // [v][u]
    for (int c = 0; c < 7; ++c) {
        const V3 column[4] = {rows[0][c], rows[1][c], rows[2][c], rows[3][c]};
        V3 five[5];
        SplitBezierCurve(five, column);
        grid[0][c] = column[0];
        for (int k = 0; k < 5; ++k)
            grid[k + 1][c] = five[k];
        grid[6][c] = column[3];
    }
    // Quadrants overlap in row 3 and column 3 of the grid: q = 1 takes columns 3 to 6 of rows 0 to
    // 3. Neighbours thus get identical border points and their nets meet without a gap.
    for (int q = 0; q < 4; ++q) {
        const int u0 = (q & 1) ? 3 : 0, v0 = (q & 2) ? 3 : 0;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                out[q][4 * r + c] = grid[v0 + r][u0 + c];
    }
}

void PatchBox(const V3 net[16], V3 &low, V3 &high)
{
    // A Bezier surface stays within the hull of its control points, so this box holds the surface
    // as well as the triangles of the net and of all finer splits.
    low = high = net[0];
    for (int i = 1; i < 16; ++i) {
        low = {std::fmin(low.x, net[i].x), std::fmin(low.y, net[i].y), std::fmin(low.z, net[i].z)};
        high = {std::fmax(high.x, net[i].x), std::fmax(high.y, net[i].y), std::fmax(high.z, net[i].z)};
    }
}

void PatchBoxTight(const V3 net[16], V3 &low, V3 &high)
{
    // The z range keeps all 16 points; only x and y are narrowed below, so an inner point that
    // reaches beyond the border does not widen the box sideways.
    PatchBox(net, low, high);
    double minX = net[0].x, maxX = net[0].x, minY = net[0].y, maxY = net[0].y;
    for (int i = 1; i < 16; ++i) {
        if (i == 5 || i == 6 || i == 9 || i == 10)
            continue;  // the inner points
        minX = std::fmin(minX, net[i].x), maxX = std::fmax(maxX, net[i].x);
        minY = std::fmin(minY, net[i].y), maxY = std::fmax(maxY, net[i].y);
    }
    low.x = minX, low.y = minY, high.x = maxX, high.y = maxY;
}

void StorePatchCornerTangents(HitRecord *hit, const V3 net[16])
{
    // Entries i and i + 4 belong to the same corner, in the order P0, P3, P12, P15. They are plain
    // differences in the space of the net passed in, not in the ray's frame.
    V3 *t = hit->cornerTangents;
    t[0] = Sub(net[1], net[0]);
    t[1] = Sub(net[3], net[2]);
    t[2] = Sub(net[13], net[12]);
    t[3] = Sub(net[15], net[14]);
    t[4] = Sub(net[4], net[0]);
    t[5] = Sub(net[7], net[3]);
    t[6] = Sub(net[12], net[8]);
    t[7] = Sub(net[15], net[11]);
}

int RayBoxTest(RenderContext *context, const V3 &low, const V3 &high, double far)
{
    const V3 &d = context->ray.direction;
    for (int axis = 0; axis < 3; ++axis)
        if (CrossesFace(context, d, low, high, axis, far))
            return 1;
    // Catches an origin inside the box when no face crossing falls between the two limits, for
    // example when every wall lies beyond far.
    return low.x <= 0.0 && high.x >= 0.0 && low.y <= 0.0 && high.y >= 0.0 && low.z <= 0.0 && high.z >= 0.0;
}

int RayBoxEntryTest(RenderContext *context, const V3 &low, const V3 &high, double far)
{
    const V3 &d = context->ray.direction;
    for (int axis = 0; axis < 3; ++axis) {
        const double dk = (&d.x)[axis];
        if (dk == 0.0)
            continue;
        // A positive component enters by the low face and a negative one by the high face. There
        // is no lower limit on t, so a box around the eye passes with a negative t, and so does
        // one behind it on the ray's line.
        const double t = (dk > 0.0 ? (&low.x)[axis] : (&high.x)[axis]) / dk;
        if (!(t < far))
            continue;
        const int a1 = (axis + 1) % 3, a2 = (axis + 2) % 3;
        const double p1 = t * (&d.x)[a1], p2 = t * (&d.x)[a2];
        if (p1 >= (&low.x)[a1] && p1 <= (&high.x)[a1] && p2 >= (&low.x)[a2] && p2 <= (&high.x)[a2])
            return 1;
    }
    return 0;
}

int ParallelBoxTest(RenderContext *context, const V3 &low, const V3 &high, double far)
{
    const double x = context->parallelOrigin.x, y = context->parallelOrigin.y;
    // Parallel rays run along z, so x and y decide alone and low.z is the nearest distance the box
    // can offer. It has no lower limit.
    return x >= low.x && x <= high.x && y >= low.y && y <= high.y && low.z < far;
}

int RayBoxTestFromOrigin(RenderContext *context, const V3 &low, const V3 &high, double far)
{
    // RayBoxTest takes the ray to start at 0, so the box is moved by -O instead; distances along
    // the ray stay the same.
    const V3 &O = *context->secondaryOrigin;
    return RayBoxTest(context, Sub(low, O), Sub(high, O), far);
}

int RayBoxTestFromLight(RenderContext *context, const V3 &low, const V3 &high, double far)
{
    const V3 &S = context->activeLight->samplePosition;
    return RayBoxTest(context, Sub(low, S), Sub(high, S), far);
}

void TransformToRayFrame(RenderContext *context, V3 *out, const V3 *in, int n)
{
    FrameFrom(context, V3{0.0, 0.0, 0.0}, out, in, n);
}

void TransformToParallelRay(RenderContext *context, V3 *out, const V3 *in, int n)
{
    const double x = context->parallelOrigin.x, y = context->parallelOrigin.y;
    // z is left as it is, so distances here are measured on the same scale as the low.z of
    // ParallelBoxTest.
    for (int i = 0; i < n; ++i)
        out[i] = {in[i].x - x, in[i].y - y, in[i].z};
}

void TransformToRayFrameFromOrigin(RenderContext *context, V3 *out, const V3 *in, int n)
{
    FrameFrom(context, *context->secondaryOrigin, out, in, n);
}

// Unlike the first-hit searches this one visits every quadrant that passes its box test and goes
// on after a hit, so the nearest accepted triangle is left in bestHit.
int PatchSubdivideHit(RenderContext *context, RenderRecord *record, const V3 net[16], double pu, double pv,
                      int depth, PatchNode *node)
{
    if (depth < MaxDepth(record)) {
        PatchNode *n = WorkNode(context, node, depth, false);
        if (!n->computed)
            ComputeNode(n, net, false);
        const double h = RenderStepTable[depth + 1];
        int found = 0;
        for (int q = 0; q < 4; ++q) {
            // The limit is read anew for each quadrant: a hit in an earlier one shortens it, and
            // TakeNearer may have made bestHit point to the other record.
            if (!context->patchBoxTest(context, n->boxes[q][0], n->boxes[q][1], context->bestHit->distance))
                continue;
            double u, v;
            QuadrantOrigin(q, pu, pv, h, &u, &v);
            found |= PatchSubdivideHit(context, record, n->nets[q], u, v, depth + 1, n->children[q]);
        }
        return found;
    }
    V3 P[16];
    context->patchTransform(context, P, net, 16);
    int found = 0;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const Cell k = CellAt(r, c);
            double a = 0.0, b = 0.0;
            double best = context->bestHit->distance;
            // A triangle whose corners all lie at or beyond the best distance cannot give a nearer
            // hit and is skipped. TakeNearer has to stay last in the condition, since it exchanges
            // the hit records.
            if ((P[k.i0].z < best || P[k.i1].z < best || P[k.i3].z < best) &&
                IntersectProjectedTriangle(context, P[k.i0], P[k.i1], P[k.i3], &a, &b) && TakeNearer(context, record)) {
                RecordPatchHit(context, context->bestHit, net, pu, pv, c + a + b, r + b);
                found = 1;
            }
            // The first triangle of the cell may just have become the best hit, so the second is
            // held against the new distance.
            best = context->bestHit->distance;
            if ((P[k.i0].z < best || P[k.i3].z < best || P[k.i2].z < best) &&
                IntersectProjectedTriangle(context, P[k.i0], P[k.i2], P[k.i3], &a, &b) && TakeNearer(context, record)) {
                RecordPatchHit(context, context->bestHit, net, pu, pv, c + b, r + a + b);
                found = 1;
            }
        }
    return found;
}

int PatchSubdivideHitStatus(RenderContext *context, RenderRecord *record, const V3 net[16], double pu, double pv,
                            int depth, PatchNode *node)
{
    return FirstHit(context, record, net, pu, pv, depth, node, false);
}

int PatchSubdivideHitTight(RenderContext *context, RenderRecord *record, const V3 net[16], double pu, double pv,
                           int depth, PatchNode *node)
{
    return FirstHit(context, record, net, pu, pv, depth, node, true);
}

int PrimaryPatchSearch(RenderContext *context, RenderRecord *record, bool oneSided, PatchSearchFn firstHit)
{
    // AllocPatchCache returns before it makes the temporary nodes when RS_TESSELLATE is set;
    // without them no search can run, so the answer is no hit.
    if (!context->patchScratch)
        return 0;
    const V3 *net = static_cast<PatchRecord *>(record)->control;
    PatchNode *tree = PrimaryPatchTree(&context->primaryPatches, record);
    // The comparison with 1 turns the -1 of a first-hit search into no hit.
    const int hit = oneSided ? firstHit(context, record, net, 0.0, 0.0, 0, tree) == 1
                             : PatchSubdivideHit(context, record, net, 0.0, 0.0, 0, tree);
    if (!hit)
        return 0;
    // Only the pointers change places, so a pointer to either record kept from before the call may
    // now name the other role.
    HitRecord *won = context->bestHit;
    context->bestHit = context->scratchHit;
    context->scratchHit = won;
    return 1;
}

// Any blocking occluder settles the answer, so distance order does not matter and the limit L
// stays fixed. The box test and transform are called directly, not through the context's patch
// slots, and the ray frame must already fit this shadow ray.
int PatchSubdivideLight(RenderContext *context, RenderRecord *record, const V3 net[16], double pu, double pv,
                        int depth, PatchNode *node)
{
    const double L = context->lightDistance;
    if (depth < MaxDepth(record)) {
        PatchNode *n = WorkNode(context, node, depth, true);
        if (!n->computed)
            ComputeNode(n, net, false);
        const double h = RenderStepTable[depth + 1];
        for (int q = 0; q < 4; ++q) {
            if (!RayBoxTestFromLight(context, n->boxes[q][0], n->boxes[q][1], L))
                continue;
            double u, v;
            QuadrantOrigin(q, pu, pv, h, &u, &v);
            // A 0 from below ends the whole search at once; 1 only means that this quadrant let
            // the light through.
            if (!PatchSubdivideLight(context, record, n->nets[q], u, v, depth + 1, n->children[q]))
                return 0;
        }
        return 1;
    }
    V3 P[16];
    FrameFrom(context, context->activeLight->samplePosition, P, net, 16);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            const Cell k = CellAt(r, c);
            const int tri[2][3] = {{k.i0, k.i1, k.i3}, {k.i0, k.i2, k.i3}};
            for (int which = 0; which < 2; ++which) {
                const V3 &T0 = P[tri[which][0]], &T1 = P[tri[which][1]], &T2 = P[tri[which][2]];
                // Skips a triangle that lies wholly beyond the light. A corner at exactly L still
                // counts, as does a hit at that distance below.
                if (!(T0.z <= L || T1.z <= L || T2.z <= L))
                    continue;
                double a = 0.0, b = 0.0;
                if (!IntersectProjectedTriangle(context, T0, T1, T2, &a, &b))
                    continue;
                const double t = context->scratchHit->distance;
                if (!(t <= L))
                    continue;
                // The occluder's position is written into the bestHit record without an exchange,
                // so each candidate overwrites the one before. This and candidateDistance are set
                // before HitPointSet and ShadowFilter run.
                if (which == 0)
                    RecordPatchHit(context, context->bestHit, net, pu, pv, c + a + b, r + b);
                else
                    RecordPatchHit(context, context->bestHit, net, pu, pv, c + b, r + a + b);
                context->candidateDistance = t;
                // A non-zero answer from ShadowFilter does not end the search: the light goes on
                // to the remaining triangles, and each one met within L is put to the filter in
                // turn.
                if (HitPointSet(context, record) && ShadowFilter(context, record) == 0)
                    return 0;
            }
        }
    return 1;
}
