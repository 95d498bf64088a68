// Primary rays against every shape as the set-up prepares it: records,
// items, the group hierarchy and its band masks built from a small scene,
// the search run cell by cell, each found hit checked against the solid's
// own inside tests (just before the hit outside, just behind it inside),
// and each miss checked to pass the solid by; a triset cube, alone and in
// batches, against the solid of the cube primitive.
#include "../setup/render_scene_fixture.h"

#include "core/vector_ops.h"
#include "ren/query_context.h"
#include "ren/render_record.h"
#include "ren/setup/clip_lists.h"
#include "ren/setup/coverage_mask.h"
#include "ren/setup/item_lists.h"
#include "ren/trace/accept_hit.h"
#include "ren/trace/primary_search.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// The clip tests of the record at the candidate's point.
int AcceptInsideClips(RenderContext *context, RenderRecord *record)
{
    // The rays start at the origin, so the candidate's point is just its distance times the
    // direction. It is written into the scratch hit first, because the clip tests are given the
    // point from there. A record without tests accepts every candidate.
    HitRecord *hit = context->scratchHit;
    VecScale(&hit->point, hit->distance, &context->ray.direction);
    return !record->tests || TestConditions(context, record->tests, hit->point);
}

// Prepare fills the context once per scene and Shoot then only changes the ray and its cell.
// Prepare uses ASSERT macros, which leave that method alone, so a caller has to ask
// HasFatalFailure before shooting.
class PrimaryShapes : public RenderScene {
protected:
    // Prepares the scene's records, items, hierarchy and band masks.
    void Prepare()
    {
        ASSERT_EQ(Build(), RENDER_DONE);
        RenderRecord *last = nullptr;
        ASSERT_EQ(BuildClipLists(ctx(), ctx()->tree, &ctx()->boundedRecords, &last, 0), BUILD_DONE);
        // BuildGroupHierarchy receives nothing but the context, so the head of the outlined items
        // has to be in place before the call.
        ctx()->outlinedItems = ctx()->firstBucket.first;
        ASSERT_EQ(BuildGroupHierarchy(ctx()), RENDER_DONE);
        // A scene without masks skips this step. Otherwise a single band has to span the full grid
        // height, because Shoot moves from row to row and never selects a band other than 0.
        if (ctx()->maskCount) {
            ASSERT_GT(AllocMaskBands(ctx()), 0);
            ASSERT_EQ(ctx()->bandHeight, ctx()->gridH);
            ASSERT_EQ(SetCoverageBand(ctx(), 0), 1);
        }
        ctx()->acceptHit = AcceptInsideClips;
        ctx()->scratchHit = &ctx()->hits[0];
        ctx()->bestHit = &ctx()->hits[1];
    }
    // Shoots a fan of rays through the grid; answers the hits.
    int Shoot(const std::string &what, ObjectNode *object)
    {
        // ASSERT macros need a function returning void, so this one reports a missing context with
        // EXPECT and returns by hand.
        RenderContext *inside = CreateInsideContext(object);
        EXPECT_NE(inside, nullptr);
        if (!inside)
            return 0;
        auto in = [&](V3 p) { return TestInsideContext(inside, &p) != 0; };
        const int rowBytes = ctx()->bandMask ? ctx()->bandMask->rowBytes : 0;
        int hits = 0;
        for (int j = 0; j < 23; ++j)
            for (int i = 0; i < 31; ++i) {
                // The fan spans x from -0.2987 to 0.2923 and y from -0.2493 to 0.2369 at z = 1.
                // The small offsets keep the rays off round coordinates.
                V3 d{-0.3 + 0.0197 * i + 0.0013, -0.25 + 0.0221 * j + 0.0007, 1.0};
                // The cell must come from the direction while z is still 1, before it is
                // normalized. For i = 0, 32 * -0.2987 + 32 = 22.44 gives column 22, which is byte
                // 2 of the row and bit 6, mask 0x40. Both sums are positive over the fan, so the
                // cast rounds down.
                const int cx = static_cast<int>(32.0 * d.x + 32.0), cy = static_cast<int>(32.0 * d.y + 24.0);
                // With a unit direction the hit distance is a length, and the 1e-4 steps around
                // the hit are lengths in the scene too.
                VecNormalize(&d);
                ctx()->ray.direction = d;
                ctx()->cellByte = cy * rowBytes + (cx >> 3);
                ctx()->cellBit = static_cast<uint8_t>(1u << (cx & 7));
                const std::string ray = what + " ray " + std::to_string(i) + "," + std::to_string(j);
                if (FindPrimaryHit(ctx())) {
                    ++hits;
                    const double t = ctx()->bestHit->distance;
                    V3 before, behind;
                    VecScale(&before, t - 1e-4, &d);
                    VecScale(&behind, t + 1e-4, &d);
                    EXPECT_FALSE(in(before)) << ray << " at " << t << ": inside before the hit";
                    EXPECT_TRUE(in(behind)) << ray << " at " << t << ": outside behind the hit";
                } else {
                    // A miss is checked by sampling the ray every 0.005 up to 30, well past the
                    // shapes, which lie around z = 10. The loop stops at the first sample inside,
                    // so a ray reports one failure at most.
                    for (double s = 0.0; s < 30.0; s += 0.005) {
                        V3 p;
                        VecScale(&p, s, &d);
                        if (in(p)) {
                            ADD_FAILURE() << ray << " missed the solid at " << s;
                            break;
                        }
                    }
                }
            }
        FreeInsideContext(inside);
        return hits;
    }
};

// Without batches the test compares kind / 10 * 10 with family, so family must be a multiple of
// ten: the sphere's 109 becomes 100. With batches the kinds must be equal.
struct Shape {
    const char *what;
    ObjectType type;
    const void *dsc;
    int family;        // the render kind of its main surface, axis class left out (batches: exact)
    int batch = 0;     // triangles per batch record
    const void *solid = nullptr;  // a surface without inside: the cube whose solid it bounds
};

// The axis is fixed to y and both end planes are spanned by x and z, so the ends are cut square.
// The hyperboloids use the same description; only the object type tells them apart.
CylinderDsc Cyl(V3 o, V3 a1, V3 a2, V3 e0, V3 e1)
{
    return CylinderDsc{o, a1, a2, {0, 1, 0}, e0, {1, 0, 0}, {0, 0, 1}, e1, {1, 0, 0}, {0, 0, 1}, 0, 0};
}

const EllipsoidDsc kSphere{{0.5, 0.2, 10}, {1.5, 0, 0}, {0, 1.5, 0}, {0, 0, 1.5}, 0, 0};
const EllipsoidDsc kSpheroid{{0, 0, 10}, {2, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, 0};
// The last two axes stay perpendicular though tilted: 1.2 * -0.2 + 0.3 * 0.8 = 0. All three
// lengths differ, which keeps this from being a spheroid.
const EllipsoidDsc kEllipsoid{{0, 0, 10}, {2, 0, 0}, {0, 1.2, 0.3}, {0, -0.2, 0.8}, 0, 0};
const CylinderDsc kCylinder = Cyl({0, 0, 10}, {1, 0, 0}, {0, 0, 1}, {0, -2, 10}, {0, 2, 10});
const CylinderDsc kOvalCylinder = Cyl({0, 0, 10}, {1.5, 0, 0}, {0, 0, 0.7}, {0, -2, 10}, {0, 2, 10});
const CylinderDsc kHyperboloid = Cyl({0, 0, 10}, {1, 0, 0}, {0, 0, 1}, {0, -2, 10}, {0, 2, 10});
const CylinderDsc kOvalHyperboloid = Cyl({0, 0, 10}, {1.4, 0, 0}, {0, 0, 0.8}, {0, -2, 10}, {0, 2, 10});
const CylinderDsc kCutCone{{0, -2, 10}, {1.5, 0, 0}, {0, 0, 1.5}, {0, 1, 0}, {0, -2, 10}, {1, 0, 0}, {0, 0, 1},
                           {0, 2, 10}, {0.5, 0, 0}, {0, 0, 0.5}, 0, 0};
const ConeDsc kCone{{0, 2, 10}, {1, 0, 0}, {0, 0, 1}, {0, -4, 0}, {0, -2, 10}, {1, 0, 0}, {0, 0, 1}, 0, 0};
const ConeDsc kOvalCone{{0, 2, 10}, {1.5, 0, 0}, {0, 0, 0.6}, {0, -4, 0}, {0, -2, 10}, {1, 0, 0}, {0, 0, 1}, 0, 0};
// The fourth entry is an offset from the base, not a corner: 9 + 2 = 11 gives the far face of the
// triset cube below.
const RectangleDsc kCube{{{-1, -1, 9}, {1, -1, 9}, {-1, 1, 9}, {0, 0, 2}}};
const RectangleDsc kPyramid{{{-1.5, -1, 9}, {1.5, -1, 9}, {-1.5, -1, 11}, {0, 2, 10}}};

// A cube of twelve triangles, corners (-1, -1, 9) and (1, 1, 11).
V3 g_cubePoints[8] = {{-1, -1, 9}, {1, -1, 9}, {1, 1, 9}, {-1, 1, 9}, {-1, -1, 11}, {1, -1, 11}, {1, 1, 11}, {-1, 1, 11}};
// Each face is two triangles, wound so that the cross product of the first two edges points into
// the cube: for corners 0, 1, 2 it is (2, 0, 0) x (2, 2, 0) = (0, 0, 4).
Triangle g_cubeTriangles[12] = {
    {{0, 1, 2}, 9, 9, 9, 0, 0}, {{0, 2, 3}, 9, 9, 9, 0, 0}, {{4, 6, 5}, 9, 9, 9, 0, 0}, {{4, 7, 6}, 9, 9, 9, 0, 0},
    {{0, 4, 5}, 9, 9, 9, 0, 0}, {{0, 5, 1}, 9, 9, 9, 0, 0}, {{1, 5, 6}, 9, 9, 9, 0, 0}, {{1, 6, 2}, 9, 9, 9, 0, 0},
    {{2, 6, 7}, 9, 9, 9, 0, 0}, {{2, 7, 3}, 9, 9, 9, 0, 0}, {{3, 7, 4}, 9, 9, 9, 0, 0}, {{3, 4, 0}, 9, 9, 9, 0, 0},
};
const TrisetDsc kTrisetCube{8, g_cubePoints, 12, g_cubeTriangles, 0, 0, nullptr};
const TrisetDsc kSmoothTrisetCube{8, g_cubePoints, 12, g_cubeTriangles, 1, 0, nullptr};

const Shape kShapes[] = {
    {"sphere", ObjectType::Ellipsoid, &kSphere, RK_SPHERE / 10 * 10},
    {"spheroid", ObjectType::Ellipsoid, &kSpheroid, RK_SPHEROID},
    {"ellipsoid", ObjectType::Ellipsoid, &kEllipsoid, RK_ELLIPSOID},
    {"cylinder", ObjectType::Cylinder, &kCylinder, RK_CYLINDER},
    {"elliptic cylinder", ObjectType::Cylinder, &kOvalCylinder, RK_ELLIPTIC_CYLINDER},
    {"hyperboloid", ObjectType::Hyperboloid, &kHyperboloid, RK_HYPERBOLOID},
    {"elliptic hyperboloid", ObjectType::Hyperboloid, &kOvalHyperboloid, RK_GENERAL_HYPERBOLOID},
    {"cut cone", ObjectType::CutCone, &kCutCone, RK_CONE},
    {"cone", ObjectType::Cone, &kCone, RK_CONE},
    {"elliptic cone", ObjectType::Cone, &kOvalCone, RK_ELLIPTIC_CONE},
    {"cube", ObjectType::Cube, &kCube, RK_PLANE},
    {"pyramid", ObjectType::Pyramid, &kPyramid, RK_PLANE},
    {"triset cube", ObjectType::Triset, &kTrisetCube, RK_PLANE, 0, &kCube},
    {"triset cube in batches", ObjectType::Triset, &kTrisetCube, RK_TRIANGLE_BATCH, 5, &kCube},
    {"smooth triset cube", ObjectType::Triset, &kSmoothTrisetCube, RK_SMOOTH_TRIANGLE, 0, &kCube},
    {"smooth triset cube in batches", ObjectType::Triset, &kSmoothTrisetCube, RK_SMOOTH_TRIANGLE_BATCH, 5,
     &kCube},
};

class EveryShape : public PrimaryShapes, public ::testing::WithParamInterface<Shape> {};

TEST_P(EveryShape, IsHitWhereItsSolidBegins)
{
    const Shape &shape = GetParam();
    ObjectNode *o = Prim(root_, shape.type, shape.dsc);
    if (shape.batch) {
        // Both fields are set before Prepare, which makes the records. The array has three points
        // per triangle, 15 for a batch of five; twelve triangles cannot fill such batches evenly.
        ctx()->largeTrisetCount = shape.batch;
        ctx()->largeTrisets = PoolNew<V3>(ctx(), &ctx()->scratchPool, 3 * static_cast<size_t>(shape.batch));
    }
    Prepare();
    if (HasFatalFailure())
        return;
    bool found = false;
    // Without this search a shape turned into some other kind of record could pass the ray checks
    // while the intended intersection never ran.
    for (const RenderRecord *r = ctx()->boundedRecords; r; r = r->next)
        found = found || (shape.batch ? r->kind == shape.family : r->kind / 10 * 10 == shape.family);
    EXPECT_TRUE(found) << shape.what << " has no record of kind " << shape.family;
    // A triset bounds no solid of its own: it is checked against the cube
    // primitive of the same corners.
    ObjectNode *solid = o;
    // The comparison cube is created after Prepare, so it adds no records to the scene being shot
    // at. It is freed separately below.
    if (shape.solid) {
        solid = AddNode(nullptr, TypeId(ObjectType::Cube), "solid");
        GivePrim(solid);
        ASSERT_EQ(CreateDescription(solid, shape.solid), 1);
    }
    const int hits = Shoot(shape.what, solid);
    if (solid != o)
        ObjFree(solid);
    // Of the 713 rays some must hit and some must miss, or one of the two checks in Shoot would
    // never run.
    EXPECT_GT(hits, 60) << shape.what;
    EXPECT_LT(hits, 31 * 23) << shape.what;
}

// Test names may not contain spaces, so "cut cone" becomes "cut_cone".
INSTANTIATE_TEST_SUITE_P(Shapes, EveryShape, ::testing::ValuesIn(kShapes), [](const auto &info) {
    std::string name = info.param.what;
    for (char &c : name)
        if (c == ' ')
            c = '_';
    return name;
});

}  // namespace
