// INSIDE_TEST on real scenes: the truth tables of intersections, unions,
// differences and inverted levels of two overlapping balls.
#include "query_scene.h"

namespace {

// Asks two unit balls, centred at x -0.5 and 0.5 inside one level, about four sample points. The
// scenes are all built before the loop starts. For each scene the loop prepares one inside
// context, puts every point to it and frees it.
struct InsideRow {
    const char *level;
    int onlyLeft, onlyRight, both, neither;
};

TEST_F(QueryScene, InsideTestGivesTheCsgTruthTables)
{
    // The order matches want[]. At x = -1.2 the centres are 0.7 and 1.7 away, so only the left
    // ball holds the point.
    const V3 points[] = {{-1.2, 0, 5}, {1.2, 0, 5}, {0, 0, 5}, {0, 3, 5}};
    auto pair = [&](int type, uint32_t levelFlags, uint32_t rightFlags) {
        ObjectNode *level = Level(type, nullptr, levelFlags);
        Ball(level, {-0.5, 0, 5}, 1);
        Ball(level, {0.5, 0, 5}, 1, rightFlags);
        return level;
    };
    const struct {
        InsideRow row;
        ObjectNode *scene;
    } rows[] = {
        {{"intersection", 0, 0, 1, 0}, pair(1, 0, 0)},
        {{"union", 1, 1, 1, 0}, pair(2, 0, 0)},
        {{"left less right", 1, 0, 0, 0}, pair(1, 0, OF_INVERT)},
        {{"inverted union", 0, 0, 0, 1}, pair(2, OF_INVERT, 0)},
        {{"inverted intersection", 1, 1, 0, 1}, pair(1, OF_INVERT, 0)},
    };
    for (const auto &r : rows) {
        // The context stays on the stack between runs; DUP gives each test a copy and leaves the
        // original for INSIDE_FREE.
        ASSERT_EQ(Run(Address(r.scene) + "INSIDE_PREP"), 1) << out;
        const int want[] = {r.row.onlyLeft, r.row.onlyRight, r.row.both, r.row.neither};
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(Int("DUP" + Vec(points[k]) + " p VSTORE p INSIDE_TEST"), want[k]) << r.row.level << " point " << k;
        ASSERT_EQ(Run("INSIDE_FREE"), 1) << out;
    }
}

}  // namespace
