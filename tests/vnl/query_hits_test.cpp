// RAY_PREP and RAY_INTERS on real scenes: the analytic hit point and unit
// normal of a sphere, an ellipsoid, a cylinder, a cone, a triangle set and
// CSG levels, and rays that miss. A normal keeps the orientation of its
// surface's own formula, whichever side the ray comes from: outward for the
// quadrics, toward the axis for a cone, by the corners' order for a triangle.
#include "query_scene.h"

namespace {

struct HitCase {
    const char *what;
    V3 from, dir;
    bool hit;
    V3 point, normal;
};

#define EXPECT_V3_NEAR(a, b, tol, what)                          \
    do {                                                         \
        EXPECT_NEAR((a).x, (b).x, tol) << (what) << ": x";       \
        EXPECT_NEAR((a).y, (b).y, tol) << (what) << ": y";       \
        EXPECT_NEAR((a).z, (b).z, tol) << (what) << ": z";       \
    } while (0)

class QueryHitsCases : public QueryScene {
protected:
    void Expect(ObjectNode *scene, const std::vector<HitCase> &cases)
    {
        ASSERT_EQ(Run(Address(scene) + "RAY_PREP"), 1) << out;
        for (const HitCase &c : cases) {
            EXPECT_EQ(Query(c.from, c.dir), c.hit ? 1 : 0) << c.what;
            if (c.hit) {
                EXPECT_V3_NEAR(*hit_, c.point, 1e-6, std::string(c.what) + " point");
                EXPECT_V3_NEAR(*normal_, Unit(c.normal), 1e-6, std::string(c.what) + " normal");
            } else {
                EXPECT_EQ(hit_->x, 99.0) << c.what << ": a miss leaves the outputs alone";
            }
        }
        ASSERT_EQ(Run("RAY_FREE DEPTH ."), 1) << out;
        EXPECT_EQ(out, "0 \n");
    }
};

TEST_F(QueryHitsCases, ASphere)
{
    Expect(Ball(nullptr, {0, 0, 5}, 1),
           {
               {"straight on", {0, 0, 0}, {0, 0, 1}, true, {0, 0, 4}, {0, 0, -1}},
               {"off the axis", {0.6, 0, 0}, {0, 0, 1}, true, {0.6, 0, 4.2}, {0.6, 0, -0.8}},
               {"an unnormalised direction", {0.6, 0, 0}, {0, 0, 3}, true, {0.6, 0, 4.2}, {0.6, 0, -0.8}},
               {"from the other side", {0, 0, 10}, {0, 0, -1}, true, {0, 0, 6}, {0, 0, 1}},
               {"beside it", {2, 0, 0}, {0, 0, 1}, false, {}, {}},
               {"away from it", {0, 0, 0}, {0, 0, -1}, false, {}, {}},
           });
}

TEST_F(QueryHitsCases, AnEllipsoid)
{
    EllipsoidDsc d{{0, 0, 5}, {2, 0, 0}, {0, 1, 0}, {0, 0, 0.5}, 0, 0};
    const double z = 5 - std::sqrt(0.25 * 0.75);
    Expect(Shape(nullptr, ObjectType::Ellipsoid, &d),
           {
               {"along the short axis", {0, 0, 0}, {0, 0, 1}, true, {0, 0, 4.5}, {0, 0, -1}},
               {"along the long axis", {-5, 0, 5}, {1, 0, 0}, true, {-2, 0, 5}, {-1, 0, 0}},
               {"off the axis", {1, 0, 0}, {0, 0, 1}, true, {1, 0, z}, {1 / 4.0, 0, (z - 5) / 0.25}},
               {"beside it", {0, 1.5, 0}, {0, 0, 1}, false, {}, {}},
           });
}

TEST_F(QueryHitsCases, ACylinder)
{
    CylinderDsc d{{0, 0, 10}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 9}, {1, 0, 0}, {0, 1, 0},
                  {0, 0, 11}, {1, 0, 0}, {0, 1, 0}, 0, 0};
    Expect(Shape(nullptr, ObjectType::Cylinder, &d),
           {
               {"across the axis", {-5, 0, 10}, {1, 0, 0}, true, {-1, 0, 10}, {-1, 0, 0}},
               {"off the axis", {-5, 0.6, 10.5}, {1, 0, 0}, true, {-0.8, 0.6, 10.5}, {-0.8, 0.6, 0}},
               {"past its end", {-5, 0, 12}, {1, 0, 0}, false, {}, {}},
           });
}

TEST_F(QueryHitsCases, ACone)
{
    // Apex at z = 8, radius 1 at the base z = 10: radius (z - 8) / 2.
    ConeDsc d{{0, 0, 8}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}, {0, 0, 10}, {1, 0, 0}, {0, 1, 0}, 0, 0};
    Expect(Shape(nullptr, ObjectType::Cone, &d),
           {
               {"half way down", {-5, 0, 9}, {1, 0, 0}, true, {-0.5, 0, 9}, {1, 0, 0.5}},
               {"from the other side", {5, 0, 9.5}, {-1, 0, 0}, true, {0.75, 0, 9.5}, {-1, 0, 0.5}},
               {"above the apex", {-5, 0, 7.5}, {1, 0, 0}, false, {}, {}},
           });
}

TEST_F(QueryHitsCases, ATriangleSet)
{
    std::vector<V3> points{{0, 0, 5}, {2, 0, 5}, {0, 2, 5}, {2, 2, 6}};
    std::vector<Triangle> tris{{{0, 1, 2}, 10, 20, 30, 0, 0}, {{1, 3, 2}, 10, 20, 30, 0, 0}};
    TrisetDsc d{4, points.data(), 2, tris.data(), 0, 0, nullptr};
    // The second triangle rises toward (2, 2, 6): its plane is x + y - 2z = -8.
    // Both turn counter-clockwise seen from above, so their normals point up,
    // away from a ray from below.
    Expect(Shape(nullptr, ObjectType::Triset, &d),
           {
               {"the flat triangle", {0.5, 0.5, 0}, {0, 0, 1}, true, {0.5, 0.5, 5}, {0, 0, 1}},
               {"the rising triangle", {1.5, 1.5, 0}, {0, 0, 1}, true, {1.5, 1.5, 5.5}, {-1, -1, 2}},
               {"outside both", {3, 0.5, 0}, {0, 0, 1}, false, {}, {}},
           });
}

TEST_F(QueryHitsCases, CsgLevels)
{
    // Two unit balls 1 apart along x. Off the middle at x = 0.3 a ray meets
    // the right ball first (z = 4.0202), but only the left ball's surface
    // (z = 4.4) bounds their intersection.
    const double zRight = 5 - std::sqrt(1 - 0.04);
    ObjectNode *both = Level(1);
    Ball(both, {-0.5, 0, 5}, 1);
    Ball(both, {0.5, 0, 5}, 1);
    Expect(both, {
                     {"the intersection", {0.3, 0, 0}, {0, 0, 1}, true, {0.3, 0, 4.4}, {0.8, 0, -0.6}},
                     {"outside the intersection", {-1.2, 0, 0}, {0, 0, 1}, false, {}, {}},
                 });
    ObjectNode *either = Level(2);
    Ball(either, {-0.5, 0, 5}, 1);
    Ball(either, {0.5, 0, 5}, 1);
    Expect(either, {
                       {"the union", {0.3, 0, 0}, {0, 0, 1}, true, {0.3, 0, zRight}, {-0.2, 0, -(5 - zRight)}},
                   });
    // The left ball less the right one.
    ObjectNode *less = Level(1);
    Ball(less, {-0.5, 0, 5}, 1);
    Ball(less, {0.5, 0, 5}, 1, OF_INVERT);
    const double zLeft = 5 - std::sqrt(1 - 0.09);
    Expect(less, {
                     {"the part left", {-0.8, 0, 0}, {0, 0, 1}, true, {-0.8, 0, zLeft}, {-0.3, 0, -(5 - zLeft)}},
                     {"the part taken away", {0.3, 0, 0}, {0, 0, 1}, false, {}, {}},
                 });
}

}  // namespace
