// The modification and user-coordinate words on objects a script makes:
// each word's stack layout reaches the right change, the object list ends
// at its 0, and failures stop the text.
#include "tests/support/scene_fixture.h"

#include "model/obj_props.h"
#include "model/object_tree.h"

#include <cmath>
#include <string>

namespace {

// Two offsets, "a" at (1, 2, 3) and "b" at (0, 0, 0), under a level.
const char *kScene = "0 \"root\" 0 \"C\" C_LEVEL DROP "
                     "1.0 2.0 3.0 0 0 0 0 \"a\" 0 \"C\" C_OFFSET DROP "
                     "0.0 0.0 0.0 0 0 0 0 \"b\" 0 \"C\" C_OFFSET DROP ";

const char *kObjects = "0 \"/root/a\" O_FIND \"/root/b\" O_FIND ";

class ModifyWords : public SceneScript {
protected:
    void SetUp() override
    {
        SceneScript::SetUp();
        ASSERT_EQ(Run(kScene), 1) << out;
    }
    V3 Centre(const char *path)
    {
        V3 c{};
        ObjGetCentre(&c, ObjFind(path));
        return c;
    }
    void ExpectAt(const char *path, V3 want)
    {
        const V3 c = Centre(path);
        EXPECT_NEAR(c.x, want.x, 1e-6) << path;
        EXPECT_NEAR(c.y, want.y, 1e-6) << path;
        EXPECT_NEAR(c.z, want.z, 1e-6) << path;
    }
};

TEST_F(ModifyWords, GeometricWordsReachTheirChange)
{
    struct Case {
        const char *words;  // after the object list
        V3 a, b;            // centres of a and b afterwards
    };
    const Case cases[] = {
        {"1.0 0.0 -1.0 0 M_MOVE", {2, 2, 2}, {1, 0, -1}},
        {"5.0 5.0 5.0 0 M_MOVECOG", {5, 5, 5}, {5, 5, 5}},
        {"0.0 0.0 0.0 2.0 0 M_SIZE3D", {2, 4, 6}, {0, 0, 0}},
        {"0.0 0.0 0.0 1.0 0.0 0.0 0.0 1.0 0.0 0.0 0.0 1.0 2.0 0.0 0.0 0 M_STRETCH", {3, 2, 3}, {0, 0, 0}},
        {"0.0 0.0 0.0 1.0 0.0 0.0 0 M_MIRROR", {-1, 2, 3}, {0, 0, 0}},
        // a quarter turn about z: the x axis goes to y, y to -x
        {"0.0 0.0 0.0 0.0 1.0 0.0 -1.0 0.0 0.0 0.0 0.0 1.0 0 M_ROTATE", {-2, 1, 3}, {0, 0, 0}},
    };
    bool first = true;
    for (const Case &k : cases) {
        if (!first) {
            TearDown();
            SetUp();
        }
        first = false;
        ASSERT_EQ(Run(std::string(kObjects) + k.words), 1) << k.words << out;
        EXPECT_EQ(VnlItemCount(ctx), 0) << k.words;
        ExpectAt("/root/a", k.a);
        ExpectAt("/root/b", k.b);
    }
}

TEST_F(ModifyWords, AnEmptyListChangesNothingAndKeepsTheStackBelow)
{
    ASSERT_EQ(Run("77 0 1.0 0.0 0.0 0 M_MOVE"), 1) << out;
    EXPECT_EQ(Int(""), 77);
    ExpectAt("/root/a", {1, 2, 3});
}

TEST_F(ModifyWords, ColourNameAndAlphaGoToTheObjects)
{
    ASSERT_EQ(Run("0 \"/root/a\" O_FIND 200 100 50 25 9 0 M_COLOR "
                  "0 \"/root/a\" O_FIND 128 0 M_ALPHA "
                  "0 \"/root/b\" O_FIND \"renamed\" 0 M_NAME"),
              1)
        << out;
    const ObjectNode *a = ObjFind("/root/a");
    ASSERT_TRUE(a && a->prim);
    EXPECT_EQ(a->prim->r, 200);
    EXPECT_EQ(a->prim->g, 100);
    EXPECT_EQ(a->prim->b, 50);
    EXPECT_EQ(a->prim->a, 128);
    EXPECT_NE(ObjFind("/root/renamed"), nullptr);
}

TEST_F(ModifyWords, UnknownBendMethodIsReportedAndNothingChanges)
{
    ASSERT_EQ(Run(std::string(kObjects) + "0.0 0.0 0.0 1.0 0.0 0.0 0.0 1.0 0.0 1.0 1.0 1.0 29 0 M_BEND"), 1) << out;
    EXPECT_TRUE(Reported(2082));
    EXPECT_EQ(VnlItemCount(ctx), 0);
    ExpectAt("/root/a", {1, 2, 3});
}

TEST_F(ModifyWords, UserCoordinateSystem)
{
    // x axis along world y: a translation along user x moves along world y.
    ASSERT_EQ(Run("0.0 0.0 0.0  0.0 0.0 1.0  -1.0 0.0 0.0  0.0 1.0 0.0 CS_DEFINE " + std::string(kObjects) +
                  "1.0 0.0 0.0 CS_TRANSLATE"),
              1)
        << out;
    ExpectAt("/root/a", {1, 3, 3});
    ExpectAt("/root/b", {0, 1, 0});
    // Back to the world axes; a unit scale and a full turn leave things in place.
    ASSERT_EQ(Run("0.0 0.0 0.0  0.0 0.0 1.0  0.0 1.0 0.0  1.0 0.0 0.0 CS_DEFINE " + std::string(kObjects) +
                  "1.0 1.0 1.0 CS_SCALE " + kObjects + "0.0 0.0 1.0 360.0 CS_ROTATE"),
              1)
        << out;
    ExpectAt("/root/a", {1, 3, 3});
    // A quarter turn about world z.
    ASSERT_EQ(Run("0 \"/root/a\" O_FIND 0.0 0.0 1.0 90.0 CS_ROTATE"), 1) << out;
    ExpectAt("/root/a", {-3, 1, 3});
    // CS_TRANSFABS puts the centre on the user origin.
    ASSERT_EQ(Run("4.0 5.0 6.0  0.0 0.0 1.0  0.0 1.0 0.0  1.0 0.0 0.0 CS_DEFINE 0 \"/root/a\" O_FIND CS_TRANSFABS"), 1)
        << out;
    ExpectAt("/root/a", {4, 5, 6});
    Run("0.0 0.0 0.0  0.0 0.0 1.0  0.0 1.0 0.0  1.0 0.0 0.0 CS_DEFINE");
}

}  // namespace
