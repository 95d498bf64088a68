// The coordinates WAVE gives a point in its reference frame, and the
// profile mode's moves when the time has not advanced.
#include "anim/gp_wave.h"

#include "anim/gp_appliers.h"
#include "model/description.h"
#include "tests/anim/anim_fixture.h"

#include <vector>

namespace {

class WaveCoords : public AnimFixture {};

TEST_F(WaveCoords, FramesGiveCoordinatesAndDirectionAndZeroAxesFail)
{
    CoordsysDsc axes{{1, 0, 0}, {{2, 0, 0}, {0, 4, 0}, {0, 0, 0.5}}};
    ObjectNode *cs = AddShape(root, ObjectType::Coordsys, "cs", axes);
    std::vector<V3> points{{0, 0, 0}, {0, 0, 2}};
    LineDsc l{};
    l.count = 2;
    l.points = points.data();
    ObjectNode *line = AddShape(root, ObjectType::Line, "line", l);
    struct Case {
        ObjectNode *frame;
        V3 point, coords, direction;
    } cases[] = {
        // In units of the axes: (3 - 1) / 2, 2 / 4, 1 / 0.5.
        {cs, {3, 2, 1}, {1, 0.5, 2}, {0, 0, 1}},
        // Squared distance from the line, fraction and distance along it.
        {line, {3, 4, 1}, {25, 0.5, 1}, {0, 0, 1}},
        {line, {0, 0, -2}, {0, -1, -2}, {0, 0, 1}},
    };
    for (const Case &c : cases) {
        V3 direction, coords;
        ASSERT_EQ(GpWaveCoords(&direction, &coords, &c.point, c.frame), 1);
        EXPECT_NEAR(coords.x, c.coords.x, 1e-12);
        EXPECT_NEAR(coords.y, c.coords.y, 1e-12);
        EXPECT_NEAR(coords.z, c.coords.z, 1e-12);
        EXPECT_NEAR(direction.z, c.direction.z, 1e-12);
    }
    // A zero axis or a line of length 0: message 2060; another type: 2078.
    CoordsysDsc flat{{0, 0, 0}, {{1, 0, 0}, {0, 0, 0}, {0, 0, 1}}};
    ObjectNode *bad = AddShape(root, ObjectType::Coordsys, "flat", flat);
    std::vector<V3> same{{1, 1, 1}, {1, 1, 1}};
    LineDsc zero{};
    zero.count = 2;
    zero.points = same.data();
    ObjectNode *dot = AddShape(root, ObjectType::Line, "dot", zero);
    ObjectNode *other = AddShape(root, ObjectType::Offset, "other", PointDsc{{0, 0, 0}});
    for (ObjectNode *frame : {bad, dot, other}) {
        V3 direction, coords, p{1, 2, 3};
        EXPECT_EQ(GpWaveCoords(&direction, &coords, &p, frame), 0) << frame->name;
    }
}

TEST_F(WaveCoords, ProfileModeMovesNothingWhenTheTimeStands)
{
    ObjectNode *level = AddNode(root, 0, "level");
    ObjectNode *wave = AddMethod(level, 11, "wave");
    std::vector<V3> frame{{0, 0, 0}, {1, 0, 0}};
    LineDsc l{};
    l.count = 2;
    l.points = frame.data();
    AddShape(wave, ObjectType::Line, "c0", l);
    std::vector<V3> profile{{0, 0, 0}, {0, 3, 0}};
    LineDsc p{};
    p.count = 2;
    p.points = profile.data();
    AddShape(wave, ObjectType::Line, "c1", p);
    // A line with a single point: u must not divide by zero.
    std::vector<V3> one{{0.5, 0.5, 0}};
    LineDsc single{};
    single.count = 1;
    single.points = one.data();
    ObjectNode *object = AddShape(level, ObjectType::Line, "object", single);
    V3 now{0.4, 0, 0};
    ASSERT_EQ(GpApplyWave(level, wave, &now, &now), 1);
    auto *d = static_cast<LineDsc *>(object->prim->dsc);
    EXPECT_EQ(d->points[0].x, 0.5);
    EXPECT_EQ(d->points[0].y, 0.5);
    EXPECT_EQ(d->points[0].z, 0.0);
}

}  // namespace
