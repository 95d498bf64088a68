// Point-inside rules by kind: a point exactly on the boundary is outside for
// the strict kinds and inside for the inclusive ones; bounds of the cone
// and hyperboloid families; prism kinds reading only their two coordinates;
// kinds without a rule; the triangle's result slots; and the payloads the
// set-up's constructors lay out, read back by the same rules.
#include "ren/render_context.h"
#include "ren/setup/inside_test.h"
#include "ren/trace/point_inside.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Checks a point-inside rule from two sides. A table of hand-written payloads goes through
// Evaluate, which builds one throwaway InsideTest per row and compares the 0 or 1 that
// PointInsideNode returns. A second test keeps its payload alive between two calls, because the
// triangle rule writes its edge weights back into it. The fixture at the end owns a RenderContext,
// lets the set-up's constructors build the tests from corner points and normals, and queries them
// through At. Only the fixture passes a context; the other tests pass null and rely on the kind
// and payload alone.
struct KindCase {
    const char *what;
    int kind;
    // Flat list of doubles whose meaning depends on the kind. An empty list stands for a null
    // payload.
    std::vector<double> payload;
    V3 point;
    // Compared for equality with the returned int, so an inside point must give exactly 1, not
    // just something non-zero.
    int inside;
};

// Takes the payload by value because the triangle kinds write into it: rows sharing one base array
// must not see each other's weights. The pointer stored in the test is good only until this call
// returns.
int Evaluate(int kind, std::vector<double> payload, const V3 &point)
{
    InsideTest test{};
    // The kind is stored in eight bits, so a row's number must stay at or below 255 or it would
    // wrap to another kind.
    test.kind = static_cast<uint8_t>(kind);
    // An empty vector's data() may or may not be null, so the null payload is made explicit.
    test.payload = payload.empty() ? nullptr : payload.data();
    return PointInsideNode(nullptr, &test, point);
}

// Strict and inclusive rules differ only at exact equality, so the boundary rows use coordinates
// that binary floating point holds exactly, such as 0.75, 1.25 and 0.5. A rounded value would land
// on one side and prove nothing.
TEST(PointInside, EachKindKeepsItsStrictnessOnTheBoundary)
{
    // cos a = 0.8: the axis has length 1.25 and the mantle slope is 0.75,
    // so that boundary points are exact: x^2 + y^2 < 0.5625 z^2, b = 1.25 z.
    const std::vector<double> cone{0, 0, 0, 0, 0, 1.25, 0, 0};
    // Slots 6 and 7 bound b, not z. A cap of 2.5 therefore lies at z = 2.5 / 1.25 = 2. Kind 111
    // reads slot 7 as a squared bound: 6.25 = 2.5^2, again z = 2 on either nappe. Kind 115 takes
    // the upper bound first, so (2.5, 1.25) keeps 1 < z < 2.
    auto coneWith = [&](double b1, double b2) {
        std::vector<double> c = cone;
        c[6] = b1, c[7] = b2;
        return c;
    };
    const std::vector<double> econe{0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 1, 1, 0, 0};  // x^2 + y^2 < z^2
    // The axis has length 1 here, so the bounds in slots 14 and 15 are plain z values, or z^2 for
    // kind 117: 4 admits z from -2 to 2. Unlike the circular cones, a point exactly on such a
    // bound counts as inside, while the mantle stays strict.
    auto ecWith = [&](double b1, double b2) {
        std::vector<double> c = econe;
        c[14] = b1, c[15] = b2;
        return c;
    };
    const std::vector<double> hyp{0, 0, 0, 0, 0, 1, 1, 1, 0, 0};  // x^2 + y^2 < z^2 + 1
    // Bounds sit in slots 8 and 9. (0, 4) is the squared form, |z| <= 2; (1, -1) is upper then
    // lower, -1 <= z <= 1. At z = 1 the surface has x^2 = 2, which is why x = 1.3 (1.69) is inside
    // and 1.5 (2.25) is not.
    auto hypWith = [&](double b1, double b2) {
        std::vector<double> c = hyp;
        c[8] = b1, c[9] = b2;
        return c;
    };
    // x^2 + 4 y^2 < z^2 + 1
    const std::vector<double> ghyp{0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 1, 4, 1, 0, 0};
    // Slots 12 to 14 hold the weights 1, 4, 1 and the bounds follow in 15 and 16. The weight 4
    // halves the waist along y: 4 * 0.5^2 = 1 puts y = 0.5 on the surface, while x reaches 1.
    auto ghWith = [&](double b1, double b2) {
        std::vector<double> c = ghyp;
        c[15] = b1, c[16] = b2;
        return c;
    };
    // Three edge triples (a, b, c), each giving the weight a*u + b*v - c, then three result slots.
    // The last triple yields -x - y + 1. The plane coordinates u, v are y, z for kind 162, x, z
    // for 163 and x, y for 164. The sevens are fillers that the rule overwrites.
    const std::vector<double> tri{0, 1, 0, 1, 0, 0, -1, -1, -1, 7, 7, 7};  // y >= 0, x >= 0, x + y < 1

    // Some rows need their formula. The ellipsoid's 4, 0.25, 4 mean x^2 + 4 y^2 + 0.25 z^2 < 4
    // about its centre, so the half-axes are 2, 1 and 4. The wedge has two parallel planes, z = 0
    // and z = 1, and holds a point in front of exactly one of them: 0.5 passes, 2 and -1 fail.
    // Kinds without a rule get sixteen ones, so their 0 cannot come from a null payload.
    const KindCase cases[] = {
        {"sphere surface", 101, {0, 0, 0, 1}, {1, 0, 0}, 0},
        {"sphere inside", 101, {0, 0, 0, 1}, {0.5, 0, 0}, 1},
        {"half-space plane", 102, {0, 0, 1, 2}, {5, 5, 2}, 0},
        {"half-space front", 102, {0, 0, 1, 2}, {5, 5, 2.1}, 1},
        {"slab low plane", 103, {1, 0, 0, 0, 1}, {0, 3, 3}, 0},
        {"slab high plane", 103, {1, 0, 0, 0, 1}, {1, 3, 3}, 0},
        {"slab between", 103, {1, 0, 0, 0, 1}, {0.5, 3, 3}, 1},
        {"prism corner", 104, {1, 0, 0, 0, 1, 0, 0, 0, 1, 2}, {1, 2, 9}, 1},
        {"prism beyond hi1", 104, {1, 0, 0, 0, 1, 0, 0, 0, 1, 2}, {1.01, 1, 9}, 0},
        {"prism beyond hi2", 104, {1, 0, 0, 0, 1, 0, 0, 0, 1, 2}, {0.5, 2.01, 9}, 0},
        {"box face", 105, {1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3}, {2, 1.5, 1.5}, 1},
        {"box far corner", 105, {1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3}, {2, 3, 4}, 1},
        {"box beyond L3", 105, {1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3}, {1.5, 1.5, 4.01}, 0},
        {"box behind the corner", 105, {1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 1, 2, 3}, {1.5, 0.99, 1.5}, 0},
        {"infinite cylinder mantle", 106, {0, 0, 0, 0, 0, 1, 1}, {1, 0, 5}, 0},
        {"infinite cylinder far along", 106, {0, 0, 0, 0, 0, 1, 1}, {0.5, 0, -70}, 1},
        {"finite cylinder mantle", 108, {0, 0, 0, 0, 0, 1, 1, 2}, {1, 0, 1}, 1},
        {"finite cylinder cap", 108, {0, 0, 0, 0, 0, 1, 1, 2}, {0, 0, 2}, 1},
        {"finite cylinder above", 108, {0, 0, 0, 0, 0, 1, 1, 2}, {0, 0, 2.01}, 0},
        {"finite cylinder below", 108, {0, 0, 0, 0, 0, 1, 1, 2}, {0, 0, -0.01}, 0},
        {"elliptic cylinder major end", 109, {1, 0, 0, 0, 1, 0, 0, 0, 4, 4}, {2, 0, 0}, 0},
        {"elliptic cylinder minor end", 109, {1, 0, 0, 0, 1, 0, 0, 0, 4, 4}, {0, 1, 0}, 0},
        {"elliptic cylinder inside", 109, {1, 0, 0, 0, 1, 0, 0, 0, 4, 4}, {1.9, 0, 7}, 1},
        {"elliptic cylinder offsets", 109, {1, 0, 0, 0, 1, 0, 5, 5, 4, 4}, {6.9, 5, 0}, 1},

        {"cone apex", 113, cone, {0, 0, 0}, 0},
        {"cone mantle", 113, cone, {0.75, 0, 1}, 0},
        {"double cone upper", 113, cone, {0, 0, 1}, 1},
        {"double cone lower", 113, cone, {0, 0, -1}, 1},
        {"upper nappe", 110, cone, {0, 0, 1}, 1},
        {"upper nappe only", 110, cone, {0, 0, -1}, 0},
        {"squared bound inside", 111, coneWith(0, 6.25), {0, 0, -1.9}, 1},
        {"squared bound on it", 111, coneWith(0, 6.25), {0, 0, 2}, 0},
        {"capped cone cap", 112, coneWith(2.5, 0), {0, 0, 2}, 0},
        {"capped cone inside", 112, coneWith(2.5, 0), {0, 0, 1.5}, 1},
        {"capped cone other nappe", 112, coneWith(2.5, 0), {0, 0, -1.5}, 0},
        {"cut cone on the cut", 114, coneWith(1.25, 0), {0, 0, 1}, 0},
        {"cut cone beyond", 114, coneWith(1.25, 0), {0, 0, 1.5}, 1},
        {"cut cone before the cut", 114, coneWith(1.25, 0), {0, 0, 0.5}, 0},
        {"cone between, low", 115, coneWith(2.5, 1.25), {0, 0, 1}, 0},
        {"cone between", 115, coneWith(2.5, 1.25), {0, 0, 1.5}, 1},
        {"cone between, high", 115, coneWith(2.5, 1.25), {0, 0, 2}, 0},

        {"elliptic cone mantle", 119, econe, {1, 0, 1}, 0},
        {"elliptic double cone lower", 119, econe, {0, 0, -1}, 1},
        {"elliptic upper nappe", 116, econe, {0, 0, 1}, 1},
        {"elliptic upper nappe only", 116, econe, {0, 0, -1}, 0},
        {"elliptic squared bound on it", 117, ecWith(0, 4), {0, 0, -2}, 1},
        {"elliptic squared bound beyond", 117, ecWith(0, 4), {0, 0, 2.01}, 0},
        {"elliptic capped on the cap", 118, ecWith(2, 0), {0, 0, 2}, 1},
        {"elliptic capped beyond", 118, ecWith(2, 0), {0, 0, 2.01}, 0},
        {"elliptic cut on the cut", 120, ecWith(1, 0), {0, 0, 1}, 1},
        {"elliptic cut before it", 120, ecWith(1, 0), {0, 0, 0.99}, 0},
        {"elliptic between, low", 121, ecWith(2, 1), {0, 0, 1}, 1},
        {"elliptic between, high", 121, ecWith(2, 1), {0, 0, 2}, 1},
        {"elliptic between, beyond", 121, ecWith(2, 1), {0, 0, 2.5}, 0},
        {"elliptic cross-section, long axis", 119,
         {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 4, 4, 0, 0}, {0, 1.9, 1}, 1},
        {"elliptic cross-section, short axis", 119,
         {0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 0, 4, 4, 0, 0}, {1.1, 0, 1}, 0},

        {"hyperboloid waist", 122, hyp, {1, 0, 0}, 0},
        {"hyperboloid inside waist", 122, hyp, {0.9, 0, 0}, 1},
        {"hyperboloid wider up", 122, hyp, {1.3, 0, 1}, 1},
        {"hyperboloid outside up", 122, hyp, {1.5, 0, 1}, 0},
        {"hyperboloid squared cap", 123, hypWith(0, 4), {0, 0, -2}, 1},
        {"hyperboloid beyond squared cap", 123, hypWith(0, 4), {0, 0, 2.01}, 0},
        {"hyperboloid between, ends", 125, hypWith(1, -1), {0, 0, -1}, 1},
        {"hyperboloid between, beyond", 125, hypWith(1, -1), {0, 0, 1.01}, 0},
        {"general hyperboloid x waist", 128, ghyp, {1, 0, 0}, 0},
        {"general hyperboloid x inside", 128, ghyp, {0.9, 0, 0}, 1},
        {"general hyperboloid y waist", 128, ghyp, {0, 0.5, 0}, 0},
        {"general hyperboloid y inside", 128, ghyp, {0, 0.49, 0}, 1},
        {"general squared cap", 129, ghWith(0, 1), {0, 0, 1}, 1},
        {"general beyond squared cap", 129, ghWith(0, 1), {0, 0, -1.01}, 0},
        {"general between, ends", 131, ghWith(1, 0), {0, 0, 0}, 1},
        {"general between, below", 131, ghWith(1, 0), {0, 0, -0.01}, 0},

        {"spheroid pole", 134, {0, 0, 0, 0, 0, 1, 4, 4}, {0, 0, 2}, 0},
        {"spheroid near the pole", 134, {0, 0, 0, 0, 0, 1, 4, 4}, {0, 0, 1.9}, 1},
        {"spheroid equator", 134, {0, 0, 0, 0, 0, 1, 4, 4}, {1, 0, 0}, 0},
        {"spheroid inside equator", 134, {0, 0, 0, 0, 0, 1, 4, 4}, {0.9, 0, 0}, 1},
        {"ellipsoid first axis end", 135, {1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 0.25, 4}, {3, 1, 1}, 0},
        {"ellipsoid second axis end", 135, {1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 0.25, 4}, {1, 2, 1}, 0},
        {"ellipsoid third axis end", 135, {1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 0.25, 4}, {1, 1, 5}, 0},
        {"ellipsoid along the third axis", 135, {1, 1, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 0.25, 4}, {1, 1, 4.9}, 1},

        {"half-plane yz on its line", 140, {1, 0, 1}, {9, 1, 0}, 0},
        {"half-plane yz ignores x", 140, {1, 0, 1}, {-99, 1.5, 0}, 1},
        {"half-plane xz", 143, {0, 1, 1}, {5, 0, 1.5}, 1},
        {"half-plane xz on its line", 143, {0, 1, 1}, {0, 5, 1}, 0},
        {"half-plane xy ignores z", 146, {0, 1, 1}, {0, 1.5, 99}, 1},
        {"strip yz edges", 141, {0, 1, 0, 1}, {9, 9, 1}, 1},
        {"strip yz beyond", 141, {0, 1, 0, 1}, {0, 0, 1.1}, 0},
        {"strip xz low edge", 144, {1, 0, 0, 1}, {0, 9, 9}, 1},
        {"strip xy beyond", 147, {0, 1, 0, 1}, {0.5, -0.1, 0.5}, 0},
        {"rectangle yz corner", 142, {1, 0, 0, 1, 0, 0, 1, 1}, {7, 1, 1}, 1},
        {"rectangle yz beyond", 142, {1, 0, 0, 1, 0, 0, 1, 1}, {7, 1.01, 0.5}, 0},
        {"rectangle xz", 145, {1, 0, 0, 1, 0, 0, 1, 1}, {1, 7, 0}, 1},
        {"rectangle xy ignores z", 148, {1, 0, 0, 1, 0, 0, 1, 1}, {0.5, 0.5, -7}, 1},

        {"wedge between", 160, {0, 0, 1, 0, 0, 1, 0, 1}, {0, 0, 0.5}, 1},
        {"wedge on the far plane", 160, {0, 0, 1, 0, 0, 1, 0, 1}, {0, 0, 1}, 1},
        {"wedge in front of both", 160, {0, 0, 1, 0, 0, 1, 0, 1}, {0, 0, 2}, 0},
        {"wedge in front of neither", 160, {0, 0, 1, 0, 0, 1, 0, 1}, {0, 0, -1}, 0},

        {"triangle xy inside", 164, tri, {0.2, 0.2, 9}, 1},
        {"triangle xy first edge", 164, tri, {0.5, 0, 9}, 1},
        {"triangle xy second edge", 164, tri, {0, 0.5, 9}, 1},
        // Every edge closed, and a hair beyond it still held (which face
        // owns a shared edge is the ray's edge rule), but no more.
        {"triangle xy third edge", 164, tri, {0.5, 0.5, 9}, 1},
        {"triangle xy a hair past the third edge", 164, tri, {0.5 + 1e-12, 0.5, 9}, 1},
        {"triangle xy clearly past the third edge", 164, tri, {0.5 + 1e-6, 0.5, 9}, 0},
        {"triangle xy clearly past the first edge", 164, tri, {0.5, -1e-6, 9}, 0},
        {"triangle yz", 162, tri, {99, 0.2, 0.2}, 1},
        {"triangle xz", 163, tri, {0.2, 99, 0.2}, 1},
        {"triangle xz reads z", 163, tri, {0.2, 0.2, 99}, 0},

        {"x cylinder wall", 165, {0, 0, 1}, {5, 1, 0}, 0},
        {"x cylinder inside", 165, {0, 0, 1}, {5, 0.5, 0.5}, 1},
        {"y cylinder inside", 166, {0, 0, 1}, {0.5, 99, 0.5}, 1},
        {"z cylinder centre off the origin", 167, {3, 3, 1}, {3.5, 3.5, -99}, 1},
        {"z cylinder wall", 167, {0, 0, 1}, {1, 0, 0}, 0},

        {"empty kind", 168, {}, {0, 0, 0}, 0},
        {"kind 107 has no rule", 107, std::vector<double>(16, 1.0), {0, 0, 0}, 0},
        {"kind 124 has no rule", 124, std::vector<double>(16, 1.0), {0, 0, 0}, 0},
        {"kind 153 has no rule", 153, std::vector<double>(16, 1.0), {0, 0, 0}, 0},
        {"kind 161 has no rule", 161, std::vector<double>(16, 1.0), {0, 0, 0}, 0},
        {"kind 200 has no rule", 200, std::vector<double>(16, 1.0), {0, 0, 0}, 0},
        {"group kinds are the chain rule's", 1, std::vector<double>(16, 1.0), {0, 0, 0}, 0},
        {"a sphere without its payload", 101, {}, {0, 0, 0}, 0},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a failure; the label and kind
    // identify the row.
    for (const KindCase &c : cases)
        EXPECT_EQ(Evaluate(c.kind, c.payload, c.point), c.inside) << c.what << " (kind " << c.kind << ")";
}

// The rule computes the weights in order, stores each one and stops at the first that fails. The
// slots therefore form a complete set only after a call that returned 1.
TEST(PointInside, TriangleSlotsHoldTheWeightsComputedSoFar)
{
    // w1 = y, w2 = x, w3 = 1 - x - y
    std::vector<double> tri{0, 1, 0, 1, 0, 0, -1, -1, -1, 7, 7, 7};
    InsideTest test{};
    test.kind = 164;
    test.payload = tri.data();
    // Must run first: it fills all three slots with the values that the failing call below is
    // expected to leave behind.
    EXPECT_EQ(PointInsideNode(nullptr, &test, V3{0.25, 0.5, 0}), 1);
    EXPECT_DOUBLE_EQ(tri[9], 0.5);
    EXPECT_DOUBLE_EQ(tri[10], 0.25);
    EXPECT_DOUBLE_EQ(tri[11], 0.25);
    // Here w1 = -1 ends the evaluation. Going on would have stored w2 = 0.5 and w3 = 1.5, both
    // different from the old 0.25, so the checks below would notice it.
    EXPECT_EQ(PointInsideNode(nullptr, &test, V3{0.5, -1, 0}), 0);
    EXPECT_DOUBLE_EQ(tri[9], -1.0) << "the failing first edge is new";
    EXPECT_DOUBLE_EQ(tri[10], 0.25) << "its successors keep the earlier call's values";
    EXPECT_DOUBLE_EQ(tri[11], 0.25);
}

// The set-up lays the payloads out; the rules here must read them so.
class BuiltPayloads : public ::testing::Test {
protected:
    // Runs before each test of the fixture. The pools are reset before any constructor is handed
    // the context.
    void SetUp() override
    {
        context = std::make_unique<RenderContext>();
        ResetRenderPools(context.get());
        context->settings.memoryBudget = 10000000;
        context->settings.renderMode = RENDER_SHADED;
    }
    // The pools are freed while the context still exists; the unique_ptr member is destroyed only
    // after TearDown.
    void TearDown() override { FreeRenderPools(context.get()); }
    // Passes the built test itself, not a copy, so the weights a triangle query writes can be read
    // from its payload afterwards.
    int At(InsideTest *t, V3 p) { return PointInsideNode(context.get(), t, p); }
    std::unique_ptr<RenderContext> context;
};

TEST_F(BuiltPayloads, ConstructedTestsAnswerByTheirGeometry)
{
    // A borrowed pointer for the constructor calls; the fixture keeps ownership.
    RenderContext *c = context.get();
    // A triangle in the plane z = 2 (kind 164) and its barycentric slots.
    const V3 p0{0, 0, 2}, p1{4, 0, 2}, p2{0, 4, 2}, up{0, 0, 1};
    InsideTest *tri = InsideTestTriangle(c, &p0, &p1, &p2, &up);
    // Stops the test on null, since the lines below go on to use the result.
    ASSERT_NE(tri, nullptr);
    EXPECT_EQ(At(tri, {1, 1, 2}), 1);
    // Reads the weights left by the query just above, so no other query of this triangle may come
    // between. At (1, 1) the corners p0, p1 and p2 weigh 0.5, 0.25 and 0.25.
    EXPECT_NEAR(Payload(tri)[9] + Payload(tri)[10] + Payload(tri)[11], 1.0, 1e-12);
    EXPECT_NEAR(Payload(tri)[9], 0.25, 1e-12) << "the weight of the third corner";
    // x/4 + y/4 = 1.5 here, which leaves the first corner a weight of -0.5. The next point fails
    // through x instead, with p1 at -0.025.
    EXPECT_EQ(At(tri, {3, 3, 2}), 0);
    EXPECT_EQ(At(tri, {-0.1, 1, 2}), 0);

    // A tilted polygon, projected along its dominant axis (x: kind 149).
    const V3 quad[4] = {{0, 0, 0}, {0.5, 2, 0}, {0.5, 2, 2}, {0, 0, 2}};
    // Perpendicular to the quad but not of unit length. Its x component is the largest in size, so
    // x is dropped and the outline becomes the square 0..2 in y and z.
    const V3 n{4, -1, 0};
    InsideTest *polygon = InsideTestPolygon(c, quad, 4, &n);
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(KindOf(polygon), InsideTestKind::PolygonYZ);
    // This point lies in the polygon's plane (4 * 0.25 - 1 = 0) and at the middle of the projected
    // square. The two after it leave the square through z and then through y.
    EXPECT_EQ(At(polygon, {0.25, 1, 1}), 1);
    EXPECT_EQ(At(polygon, {0.25, 1, 2.5}), 0);
    EXPECT_EQ(At(polygon, {0.25, 2.5, 1}), 0);

    // A prism over a triangle along z (kind 152) on its own plane axes.
    const V3 base[3] = {{1, 1, 0}, {3, 1, 0}, {1, 3, 0}};
    InsideTest *prism = InsideTestPolygonPrism(c, base, 3, &up);
    ASSERT_NE(prism, nullptr);
    EXPECT_EQ(KindOf(prism), InsideTestKind::PolygonPrism);
    // The slanted side of the base is x + y = 4. This point sums to 3, and its height of 40 does
    // not matter because the prism has no ends. The next one sums to 5 and is outside, although it
    // lies within the base's bounding box.
    EXPECT_EQ(At(prism, {1.5, 1.5, 40}), 1);
    EXPECT_EQ(At(prism, {2.5, 2.5, 0}), 0);

    // A closed B-spline outline (kind 155): the rounded square inside the
    // control square (0..4)^2 holds its centre but not the control corners.
    const V3 ring[4] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}};
    InsideTest *curve = InsideTestCurvePrism(c, ring, 4, &up);
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(KindOf(curve), InsideTestKind::CurvePrism);
    EXPECT_EQ(At(curve, {2, 2, 5}), 1);
    // Within the control square, but in a corner the curve rounds off, so a test against the
    // control polygon alone would wrongly accept it. The last point is beyond the square, and a
    // B-spline never leaves the convex hull of its control points.
    EXPECT_EQ(At(curve, {0.2, 0.2, 5}), 0);
    EXPECT_EQ(At(curve, {2, 4.5, 5}), 0);
}

}  // namespace
