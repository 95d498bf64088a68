// Ray-query and point-inside contexts: what they are built from, the empty
// and null cases, the direction guard of a query and the polygon table.
#include "../model/engine_fixture.h"
#include "../model/scene_builder.h"
#include "model/description.h"
#include "model/object_tree.h"
#include "ren/query_context.h"
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/render_record.h"

#include <gtest/gtest.h>

namespace {

// Places balls under one root node and builds ray-query or point-inside contexts from that tree,
// then reads the context's fields and the answers of the query calls. The fixture makes the root
// after the engine is up and frees it before the engine goes down; each context is freed by the
// test that made it. The polygon table test needs no scene and works on a plain array of corners.
class Queries : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        root_ = AddNode(nullptr, 2, "root");
    }
    void TearDown() override
    {
        ObjFree(root_);
        EngineFixture::TearDown();
    }
    ObjectNode *Ball(V3 c, double r)
    {
        ObjectNode *n = AddNode(root_, TypeId(ObjectType::Ellipsoid), "ball");
        GivePrim(n);
        EllipsoidDsc d = BallDsc(c, r);
        EXPECT_EQ(CreateDescription(n, &d), 1);
        return n;
    }
    ObjectNode *root_ = nullptr;
};

TEST_F(Queries, RayContextHoldsTheRecordsInWorldSpace)
{
    Ball({0, 0, 5}, 1);
    Ball({3, 0, 5}, 1);
    RenderContext *context = CreateRayContext(nullptr, root_);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->settings.renderMode, RENDER_QUERY);
    EXPECT_EQ(context->sphereTree, 1);
    EXPECT_EQ(context->recordTotal, 2);
    // One count runs over both lists, because a ball may be filed in either; the sum has to agree
    // with recordTotal.
    int n = 0;
    for (RenderRecord *r = context->boundedRecords; r; r = r->next, ++n)
        EXPECT_EQ(r->centre.z, 5.0);  // the scene is not moved
    for (RenderRecord *r = context->unboundedRecords; r; r = r->next, ++n)
        EXPECT_EQ(r->centre.z, 5.0);
    EXPECT_EQ(n, 2);
    FreeRayContext(context);
}

TEST_F(Queries, EmptyAndNullSubtrees)
{
    RenderContext *empty = CreateRayContext(nullptr, nullptr);
    ASSERT_NE(empty, nullptr);
    // Marker values, so that a write on a miss shows up.
    V3 point{7, 7, 7}, normal{8, 8, 8};
    const V3 origin{0, 0, 0}, dir{0, 0, 1};
    EXPECT_EQ(IntersectRayContext(empty, &origin, &dir, &point, &normal), 0);
    EXPECT_EQ(point.x, 7.0);  // a miss leaves the outputs alone
    EXPECT_EQ(normal.x, 8.0);
    FreeRayContext(empty);
    FreeRayContext(nullptr);
    EXPECT_EQ(CreateInsideContext(nullptr), nullptr);
    FreeInsideContext(nullptr);
}

TEST_F(Queries, QueryDirectionsAreCleanedAndNormalised)
{
    Ball({0, 0, 5}, 1);
    RenderContext *context = CreateRayContext(nullptr, root_);
    ASSERT_NE(context, nullptr);
    V3 point{}, normal{};
    // The x part of 5e-8 has to be dropped to exactly 0; merely dividing by the length 4 would
    // leave 1.25e-8. Then z becomes 4 / 4 = 1.
    const V3 origin{0, 0, 0}, dir{5e-8, 0, 4};
    IntersectRayContext(context, &origin, &dir, &point, &normal);
    EXPECT_EQ(context->ray.direction.x, 0.0);
    EXPECT_DOUBLE_EQ(context->ray.direction.z, 1.0);
    const V3 zero{0, 0, 0};
    // A zero vector has no length to divide by, so the query answers 0, as for a miss.
    EXPECT_EQ(IntersectRayContext(context, &origin, &zero, &point, &normal), 0);
    FreeRayContext(context);
}

TEST_F(Queries, InsideContextHasTestsAndNoRecords)
{
    Ball({0, 0, 5}, 1);
    RenderContext *context = CreateInsideContext(root_);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->settings.renderMode, RENDER_SHADED_SIMPLE);
    ASSERT_NE(context->visible, nullptr);
    EXPECT_NE(context->visible->test, nullptr);
    EXPECT_EQ(context->recordTotal, 0);
    FreeInsideContext(context);
}

TEST_F(Queries, PolygonTableCrossingRule)
{
    // Corners (0,0), (2,0), (2,2) and (0,2) as x, y, z triples; last is the index of the fourth,
    // 3.
    const double square[] = {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0};
    PolygonTable *table = NewPolygonTable(square, 4);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->last, 3);
    // A line to the right from (1,1) crosses one side, so the point is inside; from (-1,1) it
    // crosses two and the point is outside.
    const struct {
        V3 p;
        int inside;
    } cases[] = {{{1, 1, 0}, 1}, {{3, 1, 0}, 0}, {{-1, 1, 0}, 0}, {{1, 3, 0}, 0}};
    for (const auto &c : cases)
        EXPECT_EQ(PointInPolygonTable(table, &c.p), c.inside) << c.p.x << " " << c.p.y;
    FreePolygonTable(table);
    EXPECT_EQ(NewPolygonTable(square, 0), nullptr);
}

}  // namespace
