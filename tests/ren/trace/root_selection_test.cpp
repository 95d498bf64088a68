// Root selection and the plane, sphere and cylinder intersections along a
// primary ray, with an acceptance function that rejects candidates inside
// a window of distances (as clip tests cut a surface open).
#include "ren/render_context.h"
#include "ren/render_record.h"
#include "ren/setup/item_lists.h"
#include "ren/trace/intersect_surfaces.h"
#include "ren/trace/root_selection.h"
#include "trace_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

// Runs the root pickers and the plane, sphere and cylinder intersections on a hand-filled
// RenderContext, with no scene behind it. A test writes the ray direction or the discriminant,
// plus the best distance so far, calls one function, then reads the return code and the candidate
// left in scratchHit. Candidates pass through the acceptHit callback, which decides from a window
// held in file-level variables that SetUp empties before each test. Code 0 means no hit, 1 the
// first root tried (or the plane's only one) and 2 the second root.
constexpr double kFar = 2147483647.0;

// These are globals because the callback receives just the context and the record. With from = 1
// above to = 0, no distance can be at least 1 and at most 0 at once.
double g_rejectFrom = 1.0, g_rejectTo = 0.0;  // an empty window: accept all
// Counts candidates handed to acceptance, which tells a miss decided by arithmetic from a
// candidate that was refused.
int g_calls = 0;

// Reads the distance from scratchHit, so an intersection must store its candidate there before
// asking. Both ends of the window are refused: 3.5 to 4.5 cuts out a root at 4 and lets one at 6
// through.
int AcceptOutsideWindow(RenderContext *context, RenderRecord *)
{
    ++g_calls;
    const double t = context->scratchHit->distance;
    return t >= g_rejectFrom && t <= g_rejectTo ? 0 : 1;
}

class PrimaryRay : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = std::make_unique<RenderContext>();
        // Candidate and best hit need separate slots, or storing a candidate would overwrite the
        // distance it is compared with.
        context->scratchHit = &context->hits[0];
        context->bestHit = &context->hits[1];
        context->bestHit->distance = kFar;
        context->acceptHit = AcceptOutsideWindow;
        g_rejectFrom = 1.0;
        g_rejectTo = 0.0;
        g_calls = 0;
    }
    void Reject(double from, double to)
    {
        g_rejectFrom = from;
        g_rejectTo = to;
    }
    std::unique_ptr<RenderContext> context;
};

// The Scaled and Signed forms are passed A; the other three get B alone, so their rows keep A = 1.
enum class Form { Scaled, Signed, ScaledNoMin, SignedNoMin, Roots, RootsNoMin, Near };

// A row describes A t² - 2 B t + K = 0, with roots (B ± s) / A and s = sqrt(B² - A K). For A = 2,
// B = 6, K = 10 that gives s = 4 and the roots 1 and 5.
struct RootCase {
    const char *what;
    Form form;
    double A, B, K;
    uint8_t bothRoots;
    // A root must lie beyond minDistance: with the minimum at 4, the root at 4 is skipped and 6
    // wins with code 2.
    double minDistance, best;
    double rejectFrom, rejectTo;
    int code;
    double distance;  // of the accepted candidate (code > 0)
};

class RootSelection : public PrimaryRay, public ::testing::WithParamInterface<RootCase> {};

TEST_P(RootSelection, PicksTheRootThatBecomesTheBestHit)
{
    const RootCase c = GetParam();
    RenderRecord record{};
    record.bothRoots = c.bothRoots;
    context->primaryMinDistance = c.minDistance;
    context->bestHit->distance = c.best;
    // K reaches the root functions only through this field, so it must be filled before the call,
    // which replaces it with its square root.
    context->scratchHit->discriminant = c.B * c.B - c.A * c.K;
    Reject(c.rejectFrom, c.rejectTo);
    RenderContext *x = context.get();
    // No row expects -1, so a form without a case in the switch fails.
    int code = -1;
    switch (c.form) {
    case Form::Scaled: code = QuadricRootsScaled(x, &record, c.A, c.B); break;
    case Form::Signed: code = QuadricRootsSigned(x, &record, c.A, c.B); break;
    case Form::ScaledNoMin: code = QuadricRootsScaledNoMin(x, &record, c.A, c.B); break;
    case Form::SignedNoMin: code = QuadricRootsSignedNoMin(x, &record, c.A, c.B); break;
    case Form::Roots: code = QuadricRoots(x, &record, c.B); break;
    case Form::RootsNoMin: code = QuadricRootsNoMin(x, &record, c.B); break;
    case Form::Near: code = QuadricRootsNear(x, &record, c.B); break;
    }
    EXPECT_EQ(code, c.code) << c.what;
    if (c.code > 0) {
        EXPECT_DOUBLE_EQ(context->scratchHit->distance, c.distance) << c.what;
        // The discriminant field now holds its square root.
        EXPECT_DOUBLE_EQ(context->scratchHit->discriminant, std::sqrt(c.B * c.B - c.A * c.K)) << c.what;
    }
    EXPECT_EQ(context->bestHit->distance, c.best) << "root selection never touches the best hit";
}

// A unit sphere 5 ahead: B = 5, K = 24, roots 4 and 6. Eye inside a unit
// sphere centred 0.5 ahead: B = 0.5, K = -0.75, roots -0.5 and 1.5.
const RootCase kRootCases[] = {
    {"nearer root", Form::Roots, 1, 5, 24, 0, 0.0, kFar, 1, 0, 1, 4.0},
    {"near clipped, one root only", Form::Roots, 1, 5, 24, 0, 0.0, kFar, 3.5, 4.5, 0, 0},
    {"near clipped, far wall inside", Form::Roots, 1, 5, 24, 1, 0.0, kFar, 3.5, 4.5, 2, 6.0},
    {"near form always tries far", Form::Near, 1, 5, 24, 0, 0.0, kFar, 3.5, 4.5, 2, 6.0},
    {"both clipped", Form::Roots, 1, 5, 24, 1, 0.0, kFar, 3.5, 6.5, 0, 0},
    {"eye inside: far root without flag", Form::Roots, 1, 0.5, -0.75, 0, 0.0, kFar, 1, 0, 2, 1.5},
    {"grazing ray", Form::Roots, 1, 5, 25, 1, 0.0, kFar, 1, 0, 0, 0},
    {"no real roots", Form::Roots, 1, 5, 26, 1, 0.0, kFar, 1, 0, 0, 0},
    {"best hit nearer", Form::Roots, 1, 5, 24, 1, 0.0, 3.9, 1, 0, 0, 0},
    {"best hit at the same distance", Form::Roots, 1, 5, 24, 0, 0.0, 4.0, 1, 0, 1, 4.0},
    {"far root must be strictly nearer", Form::Roots, 1, 5, 24, 1, 0.0, 6.0, 3.5, 4.5, 0, 0},
    {"far root before the best", Form::Roots, 1, 5, 24, 1, 0.0, 6.5, 3.5, 4.5, 2, 6.0},
    {"near root on the minimum", Form::Roots, 1, 5, 24, 0, 4.0, kFar, 1, 0, 2, 6.0},
    {"both at or before the minimum", Form::Roots, 1, 5, 24, 1, 6.0, kFar, 1, 0, 0, 0},
    {"no minimum: behind the eye", Form::RootsNoMin, 1, 0.5, -0.75, 0, 0.0, kFar, 1, 0, 1, -0.5},
    {"no minimum, far needs flag", Form::RootsNoMin, 1, 5, 24, 0, 0.0, kFar, 3.5, 4.5, 0, 0},
    {"no minimum, flag set", Form::RootsNoMin, 1, 5, 24, 1, 0.0, kFar, 3.5, 4.5, 2, 6.0},
    {"scaled", Form::Scaled, 2, 6, 10, 0, 0.0, kFar, 1, 0, 1, 1.0},
    {"scaled far", Form::Scaled, 2, 6, 10, 1, 0.0, kFar, 0.5, 1.5, 2, 5.0},
    {"scaled no minimum", Form::ScaledNoMin, 2, 6, 10, 0, 0.0, kFar, 0.5, 1.5, 0, 0},
    // A < 0: the roots change places, (B + s)/A first; no flag needed.
    {"signed, negative A", Form::Signed, -1, -5, -24, 0, 0.0, kFar, 1, 0, 1, 4.0},
    {"signed, negative A, near clipped", Form::Signed, -1, -5, -24, 0, 0.0, kFar, 3.5, 4.5, 2, 6.0},
    {"signed, positive A, near clipped", Form::Signed, 1, 5, 24, 0, 0.0, kFar, 3.5, 4.5, 2, 6.0},
    {"signed, one root behind", Form::Signed, -1, 1, 3, 0, 0.0, kFar, 1, 0, 2, 1.0},
    {"signed no minimum, behind", Form::SignedNoMin, -1, 1, 3, 0, 0.0, kFar, 1, 0, 1, -3.0},
    {"signed no minimum, near clipped", Form::SignedNoMin, -1, -5, -24, 0, 0.0, kFar, 3.5, 4.5, 2, 6.0},
};

INSTANTIATE_TEST_SUITE_P(Table, RootSelection, ::testing::ValuesIn(kRootCases));

// Comparisons with NaN are false, so a check for a negative discriminant alone would let it
// through. The zero call count shows that neither root became a candidate, even with bothRoots
// set.
TEST_F(PrimaryRay, ANanDiscriminantIsNoHitAndAsksNobody)
{
    RenderRecord record{};
    record.bothRoots = 1;
    context->scratchHit->discriminant = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(QuadricRootsSigned(context.get(), &record, 1.0, 2.0), 0);
    EXPECT_EQ(QuadricRoots(context.get(), &record, 2.0), 0);
    EXPECT_EQ(g_calls, 0);
}

// The cosine is normal · direction and the distance is d / cosine: the slanted row gives 5 / 0.8 =
// 6.25.
struct PlaneCase {
    const char *what;
    V3 normal;
    double d;
    V3 direction;
    bool useMin;
    // A plane must be strictly nearer than this; a tie at 5 loses, whereas the nearer root of a
    // quadric wins a tie.
    double best;
    int code;
    double distance, cosine;
};

class PlaneHits : public PrimaryRay, public ::testing::WithParamInterface<PlaneCase> {};

TEST_P(PlaneHits, DistanceAlongTheRayAndTheCosine)
{
    const PlaneCase c = GetParam();
    PlaneRecord plane{};
    plane.kind = RK_PLANE;
    plane.normal = c.normal;
    plane.distance = c.d;
    RenderItem item{nullptr, &plane, 0.0};
    context->ray.direction = c.direction;
    context->bestHit->distance = c.best;
    EXPECT_EQ(IntersectPlaneItem(context.get(), &item, c.useMin), c.code) << c.what;
    EXPECT_DOUBLE_EQ(context->scratchHit->cosine, c.cosine) << c.what;
    // The distance is checked on misses too, such as -5 behind the eye. A parallel ray has cosine
    // 0 and no quotient to compare.
    if (c.cosine != 0.0) {
        EXPECT_DOUBLE_EQ(context->scratchHit->distance, c.distance) << c.what;
    }
}

const PlaneCase kPlaneCases[] = {
    {"facing", {0, 0, 1}, 5, {0, 0, 1}, true, kFar, 1, 5.0, 1.0},
    {"slanted", {0, 0, 1}, 5, {0, 0.6, 0.8}, true, kFar, 1, 6.25, 0.8},
    {"normal away from the eye", {0, 0, -1}, -5, {0, 0, 1}, true, kFar, 1, 5.0, -1.0},
    {"parallel", {0, 0, 1}, 5, {1, 0, 0}, true, kFar, 0, 0, 0.0},
    {"behind the eye", {0, 0, 1}, -5, {0, 0, 1}, true, kFar, 0, -5.0, 1.0},
    {"through the eye", {0, 0, 1}, 0, {0, 0, 1}, true, kFar, 0, 0.0, 1.0},
    {"through the eye, no minimum", {0, 0, 1}, 0, {0, 0, 1}, false, kFar, 1, 0.0, 1.0},
    {"as far as the best", {0, 0, 1}, 5, {0, 0, 1}, true, 5.0, 0, 5.0, 1.0},
    {"nearer than the best", {0, 0, 1}, 5, {0, 0, 1}, true, 5.5, 1, 5.0, 1.0},
};

INSTANTIATE_TEST_SUITE_P(Table, PlaneHits, ::testing::ValuesIn(kPlaneCases));

// An item with room for its terms after the common part.
struct ItemWithTerms {
    // The item must come first with the terms right behind it, because the intersections are given
    // only the item's address.
    RenderItem item;
    double terms[4];
};

TEST_F(PrimaryRay, SpheresFromOutsideAndInside)
{
    SphereRecord sphere{};
    sphere.kind = RK_SPHERE;
    sphere.centre = {0, 0, 5};
    // The first term is the squared centre distance less the squared radius, 25 - 1 = 24; the
    // second is its root, the tangent length of about 4.9.
    ItemWithTerms outside{{nullptr, &sphere, 4.0}, {24.0, std::sqrt(24.0)}};
    context->ray.direction = {0, 0, 1};
    EXPECT_EQ(IntersectSphereItem(context.get(), &outside.item, true), 1);
    EXPECT_DOUBLE_EQ(context->scratchHit->distance, 4.0);
    EXPECT_EQ(IntersectSphereItem(context.get(), &outside.item, false), 1);
    EXPECT_DOUBLE_EQ(context->scratchHit->distance, 4.0);

    // D.M = 4 is short of the tangent distance: the tangent pre-test misses
    // without asking, and the full test agrees.
    context->ray.direction = {0.6, 0, 0.8};
    // The two hits above already asked for acceptance, so the count restarts here.
    g_calls = 0;
    EXPECT_EQ(IntersectSphereItem(context.get(), &outside.item, false), 0);
    EXPECT_EQ(IntersectSphereItem(context.get(), &outside.item, true), 0);
    EXPECT_EQ(g_calls, 0);

    sphere.centre = {0, 0, 0.5};
    // From inside, the first term is 0.25 - 1 = -0.75 and there is no tangent length. The roots
    // are -0.5 and 1.5, so the one ahead returns code 2.
    ItemWithTerms inside{{nullptr, &sphere, 0.5}, {-0.75, 0.0}};
    context->ray.direction = {0, 0, 1};
    EXPECT_EQ(IntersectSphereItem(context.get(), &inside.item, true), 2);
    EXPECT_DOUBLE_EQ(context->scratchHit->distance, 1.5);
}

TEST_F(PrimaryRay, CylinderWallsAndTheRayAlongTheAxis)
{
    CylinderRecord cylinder = MakeCylinder({0, 0, 5}, {0, 1, 0}, 1);
    ItemWithTerms item{{nullptr, &cylinder, 4.0}, {24.0, 0.0}};

    context->ray.direction = {0, 0, 1};
    EXPECT_EQ(IntersectCylinderItem(context.get(), &item.item, true), 1);
    EXPECT_DOUBLE_EQ(context->scratchHit->distance, 4.0);

    // The axis takes 0.6 of the direction, leaving A = 1 - 0.36 = 0.64, B = 5 × 0.8 = 4 and K =
    // 24. Then s = 0.8 and the walls are at 5 and 7.5.
    context->ray.direction = {0, 0.6, 0.8};
    EXPECT_EQ(IntersectCylinderItem(context.get(), &item.item, true), 1);
    EXPECT_DOUBLE_EQ(context->scratchHit->axisProjection[0], 0.6);
    EXPECT_NEAR(context->scratchHit->distance, 5.0, 1e-12);  // the point (0, 3, 4)

    // The far wall: near wall clipped, both-roots flag on.
    cylinder.bothRoots = 1;
    // The window refuses the wall at 5; without a minimum, the far wall is tried only because
    // bothRoots is set.
    Reject(4.5, 5.5);
    EXPECT_EQ(IntersectCylinderItem(context.get(), &item.item, false), 2);
    EXPECT_NEAR(context->scratchHit->distance, 7.5, 1e-12);  // the point (0, 4.5, 6)

    // Along the axis A becomes 0, so there is no root to divide out and the result must be a miss.
    context->ray.direction = {0, 1, 0};
    EXPECT_EQ(IntersectCylinderItem(context.get(), &item.item, true), 0);
}

}  // namespace
