// Which neighbouring outline samples lie on different surfaces: another
// record, or another root of the same one; on hyperboloids two roots
// within 0.01 of each other count as one surface, whichever sample is the
// nearer one.
#include "ren/render_context.h"
#include "ren/render_record.h"
#include "ren/trace/outline_loop.h"

#include <gtest/gtest.h>

namespace {

TEST(OutlineSamples, DifferOnAnotherSurfaceOrAnotherRoot)
{
    RenderRecord sphere{}, other{}, hyperboloid{}, general{}, cone{};
    sphere.kind = RK_SPHERE;
    other.kind = RK_SPHERE;
    hyperboloid.kind = RK_HYPERBOLOID + 3;
    general.kind = RK_GENERAL_HYPERBOLOID;
    cone.kind = RK_CONE;
    const struct {
        const char *what;
        OutlineSample a, b;
        int differs;
    } cases[] = {
        {"both miss", {nullptr, 0, 0}, {nullptr, 5, 1}, 0},
        {"hit and miss", {&sphere, 5, 1}, {nullptr, 0, 0}, 1},
        {"miss and hit", {nullptr, 0, 0}, {&sphere, 5, 1}, 1},
        {"two records", {&sphere, 5, 1}, {&other, 5, 1}, 1},
        {"one root", {&sphere, 5, 1}, {&sphere, 7, 1}, 0},
        {"near and far root", {&sphere, 5, 1}, {&sphere, 5.001, 2}, 1},
        {"cone roots close together", {&cone, 5, 1}, {&cone, 5.001, 2}, 1},
        {"hyperboloid roots close, this one nearer", {&hyperboloid, 5.0, 1}, {&hyperboloid, 5.005, 2}, 0},
        {"hyperboloid roots close, this one farther", {&hyperboloid, 5.005, 2}, {&hyperboloid, 5.0, 1}, 0},
        {"hyperboloid roots apart, this one nearer", {&hyperboloid, 5.0, 1}, {&hyperboloid, 5.02, 2}, 1},
        {"hyperboloid roots apart, this one farther", {&hyperboloid, 5.02, 2}, {&hyperboloid, 5.0, 1}, 1},
        {"general hyperboloid roots close", {&general, 5.0, 2}, {&general, 5.009, 1}, 0},
        {"general hyperboloid roots apart", {&general, 5.0, 2}, {&general, 5.011, 1}, 1},
    };
    for (const auto &k : cases)
        EXPECT_EQ(OutlineDiffers(k.a, k.b), k.differs) << k.what;
}

}  // namespace
