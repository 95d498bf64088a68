// Ray queries on contexts built by the set-up from small scenes, in world
// coordinates: the hit point of the nearest surface from any origin, with
// directions of any length.
#include "../../model/engine_fixture.h"
#include "../../model/scene_builder.h"
#include "model/description.h"
#include "model/object_tree.h"
#include "ren/query_context.h"
#include "ren/render_context.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>

namespace {

class RayQueries : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        root_ = AddNode(nullptr, 2, "root");
    }
    void TearDown() override
    {
        FreeRayContext(context_);
        ObjFree(root_);
        EngineFixture::TearDown();
    }
    ObjectNode *Prim(ObjectType type, const void *templ, uint32_t flags = 0)
    {
        ObjectNode *n = AddNode(root_, TypeId(type), "object");
        GivePrim(n);
        EXPECT_EQ(CreateDescription(n, templ), 1);
        n->flag |= flags;
        return n;
    }
    void Ball(V3 c, double r)
    {
        EllipsoidDsc d = BallDsc(c, r);
        Prim(ObjectType::Ellipsoid, &d);
    }
    RenderContext *Build()
    {
        context_ = CreateRayContext(nullptr, root_);
        return context_;
    }
    RenderContext *context_ = nullptr;
    ObjectNode *root_ = nullptr;
};

struct QueryCase {
    V3 origin, direction;
    int hit;
    V3 point;
};

void ExpectQueries(RenderContext *context, const QueryCase *cases, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const QueryCase &c = cases[i];
        V3 point{7, 7, 7}, normal{8, 8, 8};
        const int hit = IntersectRayContext(context, &c.origin, &c.direction, &point, &normal);
        ASSERT_EQ(hit, c.hit) << "case " << i;
        if (!hit) {
            EXPECT_EQ(point.x, 7.0) << "case " << i;  // a miss leaves the outputs alone
            EXPECT_EQ(normal.x, 8.0) << "case " << i;
            continue;
        }
        EXPECT_NEAR(point.x, c.point.x, 1e-9) << "case " << i;
        EXPECT_NEAR(point.y, c.point.y, 1e-9) << "case " << i;
        EXPECT_NEAR(point.z, c.point.z, 1e-9) << "case " << i;
    }
}

TEST_F(RayQueries, UnboundedCylinderFromAnyOriginWithAnyDirectionLength)
{
    // Radius 1 around the z axis through (0, 0, 10), endless.
    CylinderDsc d{{0, 0, 10}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 9}, {1, 0, 0}, {0, 1, 0},
                  {0, 0, 11}, {1, 0, 0}, {0, 1, 0}, 0, 0};
    Prim(ObjectType::Cylinder, &d, OF_UNBOUNDED);
    ASSERT_NE(Build(), nullptr);
    ASSERT_NE(context_->unboundedRecords, nullptr);
    const QueryCase cases[] = {
        {{-5, 0, 3}, {2, 0, 0}, 1, {-1, 0, 3}},
        {{-5, 0, 3}, {2e-3, 0, 0}, 1, {-1, 0, 3}},           // short direction
        {{-5, 0, 3}, {400, 5e-8, 0}, 1, {-1, 0, 3}},         // long, with a component taken as 0
        {{0, 0, 10}, {0, 0.5, 0}, 1, {0, 1, 10}},            // from inside
        {{3, 4, 40}, {-3, -4, 0}, 1, {0.6, 0.8, 40}},        // beyond the ends: endless
        {{0.5, 0, -20}, {0, 0, 1}, 0, {}},                   // along the axis
        {{5, 0, 0}, {1, 0, 0}, 0, {}},                       // away from it
    };
    ExpectQueries(context_, cases, std::size(cases));
}

TEST_F(RayQueries, UnboundedConeIsClippedToItsOpening)
{
    // Apex (0, 0, 8), opening along +z with radius 1 at distance 2, endless
    // beyond the apex; the other nappe is cut away by the set-up's clip test.
    ConeDsc d{{0, 0, 8}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}, {0, 0, 10}, {1, 0, 0}, {0, 1, 0}, 0, 0};
    Prim(ObjectType::Cone, &d, OF_UNBOUNDED);
    ASSERT_NE(Build(), nullptr);
    const QueryCase cases[] = {
        {{-5, 0, 12}, {1, 0, 0}, 1, {-2, 0, 12}},
        {{0, 0, 12}, {0, -3, 0}, 1, {0, -2, 12}},   // from inside
        {{0.1, 0, 30}, {0, 0, -1}, 1, {0.1, 0, 8.2}},  // down inside the opening to the narrow end
        {{-5, 0, 6}, {1, 0, 0}, 0, {}},             // where the other nappe would be
    };
    ExpectQueries(context_, cases, std::size(cases));
}

TEST_F(RayQueries, NearestSurfaceFromAnyOriginWithAnyDirectionLength)
{
    Ball({0, 0, 5}, 1);
    Ball({4, 0, 5}, 2);
    ASSERT_NE(Build(), nullptr);
    EXPECT_NE(context_->sphereRoot, nullptr);
    const QueryCase cases[] = {
        {{0, 0, 0}, {0, 0, 1}, 1, {0, 0, 4}},
        {{0, 0, 0}, {0, 0, 250}, 1, {0, 0, 4}},        // long direction
        {{0, 0, 0}, {0, 0, 0.003}, 1, {0, 0, 4}},      // short direction
        {{-5, 0, 5}, {3, 0, 0}, 1, {-1, 0, 5}},
        {{10, 0, 5}, {-0.5, 0, 0}, 1, {6, 0, 5}},      // the bigger ball hides the smaller
        {{0, 0, 5}, {7, 0, 0}, 1, {1, 0, 5}},          // from inside a ball
        {{0, 4, 5}, {0, 2, 0}, 0, {}},                 // away from both
    };
    ExpectQueries(context_, cases, std::size(cases));
}

}  // namespace
