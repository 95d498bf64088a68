// The path methods' appliers called on their own: the snap that runs once
// per method node (object phases, per-point phases of lines), a repeated
// time that moves nothing, missing reference children, and TRANSFORM and
// KEYFRAME without what they need.
#include "anim/gp_appliers.h"
#include "anim/gp_error.h"
#include "anim/gp_walk.h"
#include "model/obj_props.h"
#include "tests/anim/anim_fixture.h"

#include <vector>

namespace {

// The fixture hangs one method node under a level, with a straight line from x = 0 to x = 4 as its
// reference child. A path parameter t therefore lies at x = 4t, and the expected phases can be
// worked out by hand. The tests call the appliers directly, without the tree walk.
class PathMethods : public AnimFixture {
protected:
    void SetUp() override
    {
        AnimFixture::SetUp();
        level = AddNode(root, 0, "level");
        node = AddMethod(level, 1, "path");
        std::vector<V3> points{{0, 0, 0}, {4, 0, 0}};
        LineDsc d{};
        d.count = 2;
        d.points = points.data();
        AddShape(node, ObjectType::Line, "p", d);
    }

    V3 Centre(ObjectNode *object)
    {
        V3 c;
        ObjGetCentre(&c, object);
        return c;
    }

    ObjectNode *level = nullptr;
    ObjectNode *node = nullptr;
};

TEST_F(PathMethods, TheSnapGivesEachObjectItsPhaseOnceAndARepeatedTimeMovesNothing)
{
    // The ball at x = 2 is nearest to the line at parameter 0.5. The phase is that parameter less
    // the current time: 0.5 - 0.1 = 0.4.
    ObjectNode *ball = AddShape(level, ObjectType::Offset, "ball", PointDsc{{2, 1, 0}});
    V3 prev{0.1, 0, 0}, c{0.1, 0, 0};
    ASSERT_EQ(GpApplyPath(level, node, &prev, &c), 1);
    V3 phase{};
    ASSERT_EQ(TagGet(ball->tags, kTagVphs, &phase, 0), 1);
    EXPECT_NEAR(phase.x, 0.5 - 0.1, 1e-12);
    int32_t snapped = 0;
    TagGet(node->tags, TagId("ISKE"), &snapped, 0);
    EXPECT_EQ(snapped, 2);
    EXPECT_EQ(Centre(ball).x, 2.0) << "prev equals c";

    // Phase plus time goes from 0.5 to 0.75 on a line of length 4, so the ball moves by 1, from x
    // = 2 to x = 3.
    V3 later{0.35, 0, 0};
    ASSERT_EQ(GpApplyPath(level, node, &c, &later), 1);
    EXPECT_NEAR(Centre(ball).x, 3.0, 1e-6);
    // The phase stays as the first snap set it.
    TagGet(ball->tags, kTagVphs, &phase, 0);
    // A second snap at time 0.35 would have given 0.5 - 0.35 = 0.15, so 0.4 shows that the stored
    // phase was kept.
    EXPECT_NEAR(phase.x, 0.4, 1e-12);
}

TEST_F(PathMethods, ALineKeepsAPhasePerPoint)
{
    std::vector<V3> points{{1, 5, 0}, {3, 5, 0}, {2, 0, 0}};
    LineDsc d{};
    d.count = 3;
    d.points = points.data();
    ObjectNode *line = AddShape(level, ObjectType::Line, "line", d);
    // At time 0 the phase equals the nearest parameter itself. The line lies on the x axis, so a
    // point's height does not matter: x = 1, 3 and 2 give 0.25, 0.75 and 0.5.
    V3 c{0.0, 0, 0};
    ASSERT_EQ(GpSnapToPath(level, node, &c), 1);
    auto *dsc = static_cast<LineDsc *>(line->prim->dsc);
    ASSERT_NE(dsc->extra, nullptr);
    EXPECT_TRUE(dsc->flags & DSC_EXTRA);
    EXPECT_NEAR(dsc->extra[0].snap.x, 0.25, 1e-12);
    EXPECT_NEAR(dsc->extra[1].snap.x, 0.75, 1e-12);
    EXPECT_NEAR(dsc->extra[2].snap.x, 0.5, 1e-12);
}

TEST_F(PathMethods, AMissingReferenceChildStopsWithItsError)
{
    struct Case {
        GpApplier apply;
        int children;  // kept of the one path child
    } cases[] = {{GpApplyPath, 0}, {GpApplyRotation, 0}, {GpApplySweep, 1}, {GpApplySize, 1}, {GpApplyStretch, 1},
                 {GpApplyDirection, 0}, {GpApplyControlCurves, 1}, {GpApplyMoveDir, 1}};
    AddShape(level, ObjectType::Offset, "ball", PointDsc{{2, 1, 0}});
    ObjectNode *bare = AddMethod(level, 1, "bare");
    for (const Case &c : cases) {
        ObjectNode *method = c.children ? node : bare;
        V3 prev{0, 0, 0}, now{0.5, 0, 0};
        // The tags go before the call because GpApplyPath leaves its snap mark on the method node,
        // and node is shared by several cases. The pointer is cleared so that it does not name the
        // freed list.
        TagListFree(method->tags);
        method->tags = nullptr;
        EXPECT_EQ(c.apply(level, method, &prev, &now), 0);
        EXPECT_EQ(GpErrorNumber(), 2158);
    }
}

TEST_F(PathMethods, TransformWithoutChildrenOrTextsPassesTheTimeAndWithOneChildFails)
{
    ObjectNode *transform = AddMethod(level, 10, "transform");
    // The previous and current times differ in all components, so a mix-up of the two would show
    // in the checks below.
    V3 prev{0.1, 0, 0}, time{0.3, 0.2, 0.1};
    ASSERT_EQ(GpApplyTransform(level, transform, &prev, &time), 1);
    EXPECT_EQ(time.x, 0.3);
    EXPECT_EQ(time.y, 0.2);
    AddShape(transform, ObjectType::Offset, "c0", PointDsc{});
    EXPECT_EQ(GpApplyTransform(level, transform, &prev, &time), 0);
}

TEST_F(PathMethods, AKeyframeWithoutKeysBeyondTheBaseDoesNothing)
{
    ObjectNode *keyframe = AddMethod(level, 8, "keyframe");
    // Base and key lie well away from the ball and from each other, so a blend between them at
    // time 0.5 would move the ball off x = 1.
    AddShape(keyframe, ObjectType::Offset, "base", PointDsc{{5, 5, 5}});
    AddShape(keyframe, ObjectType::Offset, "k0", PointDsc{});
    ObjectNode *ball = AddShape(level, ObjectType::Offset, "ball", PointDsc{{1, 2, 3}});
    V3 prev{0, 0, 0}, c{0.5, 0, 0};
    EXPECT_EQ(GpApplyKeyframe(level, keyframe, &prev, &c), 1);
    EXPECT_EQ(Centre(ball).x, 1.0);
}

}  // namespace
