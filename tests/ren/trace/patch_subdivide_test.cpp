// The pieces of the patch search: the midpoint split of a cubic and of a
// net, the box test of primary rays at its edges, the sizes of the patch
// cache by memory budget, masks, mode and lights, the slot lookups, the
// patch normal blended from the corner tangents, and a search over a flat
// net against its plane.
#include "ren/light_record.h"
#include "ren/render_context.h"
#include "ren/render_memory.h"
#include "ren/render_record.h"
#include "ren/setup/random_noise.h"
#include "ren/trace/patch_cache.h"
#include "ren/trace/patch_subdivide.h"
#include "ren/trace/ray_frame.h"
#include "ren/trace/surface_normals.h"
#include "trace_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

void ExpectNear(const V3 &a, const V3 &b, const char *what)
{
    EXPECT_NEAR(a.x, b.x, 1e-12) << what;
    EXPECT_NEAR(a.y, b.y, 1e-12) << what;
    EXPECT_NEAR(a.z, b.z, 1e-12) << what;
}

// The point of a cubic Bezier at s.
V3 Bezier(const V3 p[4], double s)
{
    // The four Bernstein weights sum to 1 and give p[0] at s = 0 and p[3] at s = 1, so the ends
    // are met exactly.
    const double r = 1.0 - s;
    const double w[4] = {r * r * r, 3 * r * r * s, 3 * r * s * s, s * s * s};
    V3 out{};
    for (int i = 0; i < 4; ++i)
        out = {out.x + w[i] * p[i].x, out.y + w[i] * p[i].y, out.z + w[i] * p[i].z};
    return out;
}

TEST(PatchSplits, ACubicSplitsAtItsMiddleIntoTwoHalvesOfTheSameCurve)
{
    const V3 p[4] = {{0, 0, 0}, {1, 2, 0}, {3, 2, 1}, {4, 0, 2}};
    V3 out[5];
    // Only the five new points are returned, by repeated halving. A is the middle of p0 and p1,
    // (0.5, 1, 0). The middle of p1 and p2 is (2, 2, 0.5), and halfway between those lies L2,
    // (1.25, 1.5, 0.25). E is the middle of L2 and R1.
    SplitBezierCurve(out, p);
    ExpectNear(out[0], {0.5, 1, 0}, "A");
    ExpectNear(out[1], {1.25, 1.5, 0.25}, "L2");
    ExpectNear(out[2], {2, 1.5, 0.625}, "E");
    ExpectNear(out[3], {2.75, 1.5, 1.0}, "R1");
    ExpectNear(out[4], {3.5, 1, 1.5}, "B");
    // The halves share out[2] and take their outer ends from the input, so each is a complete
    // cubic again.
    const V3 left[4] = {p[0], out[0], out[1], out[2]}, right[4] = {out[2], out[3], out[4], p[3]};
    // Parameter s of a half is s / 2 of the whole for the left one and 0.5 + s / 2 for the right
    // one: 0.3 maps to 0.15 and 0.65.
    for (double s : {0.0, 0.3, 0.7, 1.0}) {
        ExpectNear(Bezier(left, s), Bezier(p, s / 2), "left half");
        ExpectNear(Bezier(right, s), Bezier(p, 0.5 + s / 2), "right half");
    }
}

TEST(PatchSplits, ANetSplitsIntoFourQuadrantsThatMeetAtItsMiddle)
{
    V3 net[16];
    // Rows run along v and columns along u, so the point of row r and column c is at 4 * r + c.
    // The product term twists the net so that it is not flat.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            net[4 * r + c] = {double(c), double(r), 0.1 * c * r};
    // In the quadrant number bit 0 stands for the high u half and bit 1 for the high v half.
    V3 q[4][16];
    SplitBezierPatch(net, q);
    ExpectNear(q[0][0], net[0], "low u low v starts at the net's first point");
    ExpectNear(q[1][3], net[3], "high u low v ends at the last of the first row");
    ExpectNear(q[2][12], net[12], "low u high v");
    ExpectNear(q[3][15], net[15], "high u high v");
    // The middle point is the last entry of quadrant 0 and the first of quadrant 3. In quadrant 1
    // it ends the first column, index 12, and in quadrant 2 the first row, index 3.
    ExpectNear(q[0][15], q[3][0], "the four meet at the middle");
    ExpectNear(q[1][12], q[2][3], "the four meet at the middle");
}

TEST(PatchSplits, TheQuadrantsShareTheirEdges)
{
    V3 net[16];
    // The sine makes neighbouring points irregular, so a row or column taken from the wrong place
    // cannot match by chance.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            net[4 * r + c] = {double(c), double(r), std::sin(c + 2.0 * r)};
    V3 q[4][16];
    SplitBezierPatch(net, q);
    for (int r = 0; r < 4; ++r) {
        // The last column of the low u quadrant must equal the first column of the high u one.
        // Equal control points give the same edge curve, so neighbouring pieces leave no gap
        // between them.
        ExpectNear(q[0][4 * r + 3], q[1][4 * r], "u edge of the low-v quadrants");
        ExpectNear(q[2][4 * r + 3], q[3][4 * r], "u edge of the high-v quadrants");
    }
    for (int c = 0; c < 4; ++c) {
        ExpectNear(q[0][12 + c], q[2][c], "v edge of the low-u quadrants");
        ExpectNear(q[1][12 + c], q[3][c], "v edge of the high-u quadrants");
    }
}

// Adds nothing to TraceRays but a suite name of its own.
class PatchCache : public TraceRays {};

TEST_F(PatchCache, TheBoxTestOfPrimaryRaysAtItsEdges)
{
    RenderContext *c = context.get();
    c->primaryMinDistance = 0.0;
    // The box edges belong to the box, so a ray at x = 0 meets one starting at x = 0. The far
    // limit does not: a near face at 4 with limit 4 is refused. An eye inside is accepted even
    // with limit 0.001, nearer than any face.
    const struct {
        const char *what;
        V3 d, low, high;
        double far;
        int accepted;
    } cases[] = {
        {"a box ahead", {0, 0, 1}, {-1, -1, 4}, {1, 1, 6}, 100, 1},
        {"beyond the far limit", {0, 0, 1}, {-1, -1, 4}, {1, 1, 6}, 3.9, 0},
        {"the near face at the far limit: only the inside test is left", {0, 0, 1}, {-1, -1, 4}, {1, 1, 6}, 4.0, 0},
        {"passing beside", {0, 0, 1}, {2, -1, 4}, {3, 1, 6}, 100, 0},
        {"touching an edge counts", {0, 0, 1}, {0, -1, 4}, {3, 1, 6}, 100, 1},
        {"behind the eye", {0, 0, 1}, {-1, -1, -6}, {1, 1, -4}, 100, 0},
        {"the eye inside, any direction", {0.6, 0, 0.8}, {-1, -1, -1}, {1, 1, 1}, 0.001, 1},
        {"a direction with zero components", {1, 0, 0}, {3, -1, -1}, {4, 1, 1}, 100, 1},
        {"along y", {0, 1, 0}, {-1, 3, -1}, {1, 4, 1}, 100, 1},
    };
    for (const auto &k : cases) {
        c->ray.direction = k.d;
        EXPECT_EQ(RayBoxTest(c, k.low, k.high, k.far), k.accepted) << k.what;
    }
    // The entry test looks at the entry face only, with the far limit and
    // no lower bound.
    c->ray.direction = {0, 0, 1};
    EXPECT_EQ(RayBoxEntryTest(c, {-1, -1, 4}, {1, 1, 6}, 100), 1);
    EXPECT_EQ(RayBoxEntryTest(c, {-1, -1, 4}, {1, 1, 6}, 3), 0);
    EXPECT_EQ(RayBoxEntryTest(c, {2, -1, 4}, {3, 1, 6}, 100), 0);
    // With the direction reversed, the face at z = -4 is met first, so the entry face has to be
    // chosen by the sign of the direction and not always be the low one.
    c->ray.direction = {0, 0, -1};
    EXPECT_EQ(RayBoxEntryTest(c, {-1, -1, -6}, {1, 1, -4}, 100), 1) << "entered by the high face";
    // Parallel rays: x and y inside, the near face before the limit.
    c->parallelOrigin = {0.5, -0.5, 0};
    // The limit is exclusive here too: the near face at 4 passes for limit 5 and fails for limit
    // 4. The third box starts at x = 0.6, beyond the ray's 0.5.
    EXPECT_EQ(ParallelBoxTest(c, {0, -1, 4}, {1, 0, 6}, 5), 1);
    EXPECT_EQ(ParallelBoxTest(c, {0, -1, 4}, {1, 0, 6}, 4), 0);
    EXPECT_EQ(ParallelBoxTest(c, {0.6, -1, 4}, {1, 0, 6}, 5), 0);
}

TEST_F(PatchCache, SlotsAndDepthFollowTheBudgetTheMasksTheModeAndTheLights)
{
    // Slots are shared among the sets. A budget of 1000000 gives 25 to one set, 12 to each of two
    // and 6 to each of four. In the shadow case with 2 + 1 lights the sets are primary, secondary
    // and two lights; the unshadowed light takes none, as five sets would leave only 5 slots.
    const struct {
        const char *what;
        int budget, masks;
        int16_t mode;
        int recordCount, shadowLights, otherLights;
        uint32_t flags;
        int quality;
        int slots, depth;
        bool secondary;
    } cases[] = {
        {"mode 1: one set", 1000000, 0, RENDER_SHADED_SIMPLE, 0, 0, 0, 0, 0, 25, 2, false},
        {"one set, the masks' share taken off", 1000000, 100, RENDER_SHADED_SIMPLE, 0, 0, 0, 0, 0, 22, 2, false},
        {"rays from a point count a second set", 1000000, 0, RENDER_SHADED, 5, 0, 0, 0, 0, 12, 2, true},
        {"no records met by them: still one set counted", 1000000, 0, RENDER_SHADED, 0, 0, 0, 0, 0, 25, 2, true},
        {"every shadowed light a set", 1000000, 0, RENDER_LIGHTS_SHADOWS, 5, 2, 1, 0, 0, 6, 2, true},
        {"a large budget: at most 64", 40000000, 0, RENDER_LIGHTS_SHADOWS, 5, 1, 0, 0, 0, 64, 2, true},
        {"fewer than 4 fit: 4 one-node slots", 200000, 0, RENDER_LIGHTS_SHADOWS, 5, 1, 0, 0, 0, 4, 1, true},
        {"depth at most 2 at any quality", 1000000, 0, RENDER_SHADED_SIMPLE, 0, 0, 0, 0, 10, 25, 2, false},
        {"tessellated meshes: nothing", 1000000, 0, RENDER_SHADED, 5, 0, 0, RS_TESSELLATE, 0, 0, 0, false},
    };
    for (const auto &k : cases) {
        // Each case needs a new context with an untouched pool. SetUp replaces the context, so the
        // pointer c must be fetched after it.
        TearDown();
        SetUp();
        RenderContext *c = context.get();
        c->settings.memoryBudget = k.budget;
        c->maskCount = k.masks;
        c->settings.renderMode = k.mode;
        c->settings.flags = k.flags;
        c->settings.patchQuality = static_cast<int16_t>(k.quality);
        c->recordCount = k.recordCount;
        // Each shadowed light with two samples, linked by their first.
        std::vector<LightRecord> lights(2 * (k.shadowLights + k.otherLights));
        LightRecord *head = nullptr;
        for (int i = 0; i < k.shadowLights + k.otherLights; ++i) {
            // The samples of light i are at 2 * i and 2 * i + 1. Only the first is linked into the
            // list, so the second can get its cache only by way of the first.
            LightRecord *l = &lights[2 * i];
            l->sampleCount = 2;
            l->shadow = i < k.shadowLights ? SHADOW_LINEAR : SHADOW_NEVER;
            lights[2 * i + 1].shadow = l->shadow;
            l->next = head;
            head = l;
        }
        c->lights = head;
        ASSERT_EQ(AllocPatchCache(c), 1) << k.what;
        EXPECT_EQ(c->primaryPatches.count, k.slots) << k.what;
        EXPECT_EQ(c->secondaryPatches.count, k.secondary ? k.slots : 0) << k.what;
        if (k.slots > 0) {
            const PatchNode *root = c->primaryPatches.slots[0].root;
            ASSERT_NE(root, nullptr);
            // A root with children means two levels, one without means a single node per slot.
            EXPECT_EQ(root->children[0] != nullptr ? 2 : 1, k.depth) << k.what;
        }
        for (size_t i = 0; i < lights.size(); ++i) {
            // A light gets a set only if it casts shadows and the mode renders them; in the other
            // modes even shadowed lights must be left without one.
            const bool shadowed = lights[i].shadow != SHADOW_NEVER && k.mode == RENDER_LIGHTS_SHADOWS;
            EXPECT_EQ(lights[i].patchCache != nullptr, shadowed) << k.what << " light record " << i;
        }
        if (k.shadowLights > 0 && k.mode == RENDER_LIGHTS_SHADOWS) {
            EXPECT_EQ(lights[0].patchCache, lights[1].patchCache) << "the samples of a light share one set";
        }
    }
}

TEST_F(PatchCache, ALookupFavoursTheNewestSlotAndTakesSlotsInRotation)
{
    RenderContext *c = context.get();
    PatchCacheSet *set = AllocCacheSet(c, 3, 1);
    ASSERT_NE(set, nullptr);
    RenderRecord a{}, b{}, d{}, e{};
    PatchNode *ta = PrimaryPatchTree(set, &a);
    EXPECT_EQ(ta, set->slots[0].root);
    // Marked by hand, so that the checks below can tell a tree kept from one handed out anew.
    ta->computed = 1;
    EXPECT_EQ(PrimaryPatchTree(set, &b), set->slots[1].root);
    EXPECT_EQ(PrimaryPatchTree(set, &a), ta) << "found again: its tree stays computed";
    EXPECT_EQ(ta->computed, 1);
    // Records a and b took slots 0 and 1; finding a again did not move the position on.
    EXPECT_EQ(set->position, 2);
    EXPECT_EQ(PrimaryPatchTree(set, &d), set->slots[2].root);
    EXPECT_EQ(set->position, 0) << "wrapped";
    // Slots go by the order in which they were filled, not by last use: a was looked up after b
    // and still loses its slot first.
    EXPECT_EQ(PrimaryPatchTree(set, &e), ta) << "the oldest slot goes to the new record";
    // The flag must be cleared when a slot changes hands, or the new record would be searched with
    // the old one's values.
    EXPECT_EQ(ta->computed, 0) << "and its tree is built anew";
    EXPECT_EQ(set->slots[0].record, &e);
    EXPECT_EQ(PatchTreeInOrder(set, &b), set->slots[1].root);
    EXPECT_EQ(PatchTreeInOrder(set, &a), set->slots[1].root) << "a left the cache; b's slot is next";
    // A set without slots answers null, so callers must be able to go on without a tree.
    PatchCacheSet empty{};
    EXPECT_EQ(PrimaryPatchTree(&empty, &a), nullptr);
}

TEST_F(PatchCache, AHitAtTheCentreOfItsSubPatchBlendsTheFourCornersAlike)
{
    RenderContext *c = context.get();
    PatchRecord patch{};
    patch.kind = RK_PATCH;
    HitRecord *hit = c->bestHit;
    hit->s = hit->t = 1.5;
    const V3 u[4] = {{1, 0, 0}, {3, 0, 0}, {1, 0, 2}, {3, 0, 2}};
    const V3 v[4] = {{0, 1, 0}, {0, 1, 2}, {0, 3, 0}, {0, 3, 2}};
    // The first four entries are the u tangents of the corners and the next four the v tangents.
    // At the centre each corner weighs a quarter: u has x = (1 + 3 + 1 + 3) / 4 = 2 and z = (0 + 0
    // + 2 + 2) / 4 = 1.
    for (int k = 0; k < 4; ++k)
        hit->cornerTangents[k] = u[k], hit->cornerTangents[4 + k] = v[k];
    c->ray.direction = {0, 0, 1};
    SetHitNormal(c, &patch);
    ExpectNear(hit->tangentU, {2, 0, 1}, "u tangent");
    ExpectNear(hit->tangentV, {0, 2, 1}, "v tangent");
    const V3 n = Unit({-2, -2, 4});  // (2, 0, 1) x (0, 2, 1)
    ExpectNear(c->normal, n, "normal");
    // The ray runs along +z, so the cosine is just the normal's z, 4 / sqrt(24) or about 0.816.
    EXPECT_NEAR(hit->cosine, n.z, 1e-12);
}

int AcceptAll(RenderContext *, RenderRecord *) { return 1; }

TEST_F(PatchCache, AFlatNetIsHitOnItsPlaneAtItsParameters)
{
    RenderContext *c = context.get();
    // The settings come before AllocPatchCache, which sizes the cache by them; this mode needs
    // only the primary set.
    c->settings.renderMode = RENDER_SHADED_SIMPLE;
    c->settings.patchQuality = 1;
    ASSERT_EQ(AllocPatchCache(c), 1);
    // The step is 1/24. The shift of 3 matches the sideFlag set below, so a change of quality has
    // to reach both.
    c->patchStep = 1.0 / (3 << 3);
    PatchRecord patch{};
    patch.kind = RK_PATCH;
    patch.sideFlag = 3;  // quality 1 + 2
    // A flat net over x, y in [-1, 1] at z = 5 + 0.5 x: u along x, v along y.
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col) {
            // The control points are evenly spaced, at -1, -1/3, 1/3 and 1, which makes the cubic
            // linear in its parameters. So x = -1 + 2u, and a hit at x must report u = (x + 1) /
            // 2.
            const double x = -1.0 + col * 2.0 / 3.0, y = -1.0 + r * 2.0 / 3.0;
            patch.control[4 * r + col] = {x, y, 5.0 + 0.5 * x};
        }
    // The search reaches the ray only through these three functions, so they must be set before it
    // runs; the pair chosen here is the one for rays from the eye.
    c->patchAccept = &AcceptAll;
    c->patchBoxTest = &RayBoxTest;
    c->patchTransform = &TransformToRayFrame;
    const struct {
        double x, y;
        bool hit;
    } rays[] = {{0.3, -0.2, true}, {-0.7, 0.55, true}, {0.99, 0.99, true}, {1.1, 0.0, false}};
    for (const auto &k : rays) {
        // The ray through (x, y) on the net's plane.
        const V3 target{k.x, k.y, 5.0 + 0.5 * k.x};
        c->ray.direction = Unit(target);
        // Clears the mark left by the previous ray, so that the frame is set up again for the new
        // direction.
        c->rayFrameValid = 0;
        SetupRayFrame(c);
        // Each ray starts without a best hit; the distance left by the previous ray would cut off
        // farther points of the net.
        c->bestHit->distance = 2147483647.0;
        // The first ray takes a slot for the patch, and later ones find the same tree again with
        // what has been computed in it.
        PatchNode *tree = PrimaryPatchTree(&c->primaryPatches, &patch);
        const int found = PatchSubdivideHit(c, &patch, patch.control, 0.0, 0.0, 0, tree);
        EXPECT_EQ(found, k.hit ? 1 : 0) << k.x << "," << k.y;
        if (!found)
            continue;
        // The eye is at the origin, so the distance is the target's length. For (0.3, -0.2) the
        // target is (0.3, -0.2, 5.15), about 5.163 away, with u = 0.65 and v = 0.4.
        EXPECT_NEAR(c->bestHit->distance, std::sqrt(Dot(target, target)), 1e-9);
        EXPECT_NEAR(c->bestHit->u, (k.x + 1.0) / 2.0, 1e-9);
        EXPECT_NEAR(c->bestHit->v, (k.y + 1.0) / 2.0, 1e-9);
    }
}

}  // namespace
