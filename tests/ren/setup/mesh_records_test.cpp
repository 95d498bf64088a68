// Mesh and triset records: triangle strips of open and closed meshes,
// patches of B-spline meshes, triset triangles with their own colours, the
// batches of large trisets and the guards against bad triangle indices.
#include "render_scene_fixture.h"

#include "core/vector_ops.h"
#include "ren/render_record.h"

#include <cmath>
#include <vector>

namespace {

class Meshes : public RenderScene {
protected:
    std::vector<RenderRecord *> Make()
    {
        EXPECT_EQ(Build(), RENDER_DONE);
        std::vector<RenderRecord *> out;
        if (!ctx()->tree)
            return out;
        RenderRecord *first = nullptr, *last = nullptr;
        EXPECT_EQ(BuildRenderRecords(ctx(), ctx()->tree, &first, &last, 0), BUILD_DONE);
        for (RenderRecord *r = first; r; r = r->next)
            out.push_back(r);
        return out;
    }
    // A wavy nu x nv grid in front of the camera.
    ObjectNode *Mesh(int nu, int nv, uint16_t degree, uint16_t closed = 0)
    {
        grid_.clear();
        for (int v = 0; v < nv; ++v)
            for (int u = 0; u < nu; ++u)
                grid_.push_back(V3{u - nu / 2.0, v - nv / 2.0, 20.0 + 0.3 * ((u + v) % 2)});
        MeshDsc d{static_cast<uint16_t>(nu), static_cast<uint16_t>(nv), grid_.data(), closed, degree, nullptr};
        return Prim(root_, ObjectType::Mesh, &d);
    }
    ObjectNode *Fan(int n, uint16_t normalMode = 0, uint16_t badIndex = 0)
    {
        points_.clear();
        tris_.clear();
        points_.push_back(V3{0, 0, 10});
        for (int i = 0; i <= n; ++i)
            points_.push_back(V3{std::cos(i * 0.3), std::sin(i * 0.3), 10.5});
        points_.push_back(V3{5, 5, 5});  // used by no triangle
        for (int i = 0; i < n; ++i)
            tris_.push_back(Triangle{{0, static_cast<uint16_t>(i + 1), static_cast<uint16_t>(i + 2)},
                                     static_cast<uint8_t>(i), 2, 3, 4, 0});
        if (badIndex)
            tris_.push_back(Triangle{{0, 1, badIndex}, 0, 0, 0, 0, 0});
        TrisetDsc d{static_cast<uint16_t>(points_.size()), points_.data(), static_cast<uint16_t>(tris_.size()),
                    tris_.data(), normalMode, 0, nullptr};
        return Prim(root_, ObjectType::Triset, &d);
    }
    std::vector<V3> grid_, points_;
    std::vector<Triangle> tris_;
};

TEST_F(Meshes, StripsOfOpenAndClosedMeshes)
{
    const struct {
        int nu, nv;
        uint16_t degree, closed;
        size_t triangles;
        int kindLow, kindHigh;
    } cases[] = {
        {4, 4, 0, 0, 2 * 3 * 3, 110, 116},
        {4, 4, 1, 0, 2 * 3 * 3, 210, 216},
        {5, 4, 0, MESH_CLOSED_U, 2 * 5 * 3, 110, 116},  // the last cell joins the row's end to its start
        {4, 5, 0, MESH_CLOSED_U | MESH_CLOSED_V, 2 * 4 * 5, 110, 116},
        {3, 10, 3, 0, 2 * 2 * 9, 210, 216},  // too small for patches: smooth triangles
    };
    for (const auto &c : cases) {
        ObjectNode *o = Mesh(c.nu, c.nv, c.degree, c.closed);
        const auto records = Make();
        EXPECT_EQ(records.size(), c.triangles) << c.nu << "x" << c.nv << " " << c.closed;
        for (RenderRecord *r : records) {
            EXPECT_GE(r->kind, c.kindLow);
            EXPECT_LE(r->kind, c.kindHigh);
        }
        Remove(o);
    }
}

TEST_F(Meshes, BSplineMeshesArePatchesInShadedModesOnly)
{
    ctx()->settings.patchQuality = 2;
    ObjectNode *o = Mesh(5, 4, 3);
    auto records = Make();
    ASSERT_EQ(records.size(), 2u);  // (5 - 3) x (4 - 3) spans
    auto *p = static_cast<PatchRecord *>(records[0]);
    EXPECT_EQ(p->kind, RK_PATCH);
    EXPECT_EQ(p->sideFlag, 4);
    EXPECT_DOUBLE_EQ(p->stepU, 0.5);
    EXPECT_DOUBLE_EQ(static_cast<PatchRecord *>(records[1])->startU, 0.5);
    EXPECT_GT(p->boundRadius, 0.0);
    Remove(o);

    // Tessellated with S + 2 points per span under the tessellation flag.
    ctx()->settings.flags |= RS_TESSELLATE;
    o = Mesh(5, 4, 3);
    records = Make();
    const size_t u = 4 * 2 + 1, v = 4 * 1 + 1;
    EXPECT_EQ(records.size(), 2 * (u - 1) * (v - 1));
    for (RenderRecord *r : records)
        EXPECT_GE(r->kind, 210);
    Remove(o);

    // The grey preview draws flat triangles.
    ctx()->settings.flags &= ~RS_TESSELLATE;
    ctx()->settings.renderMode = RENDER_GREY;
    o = Mesh(5, 4, 3);
    for (RenderRecord *r : Make())
        EXPECT_LE(r->kind, 116);
}

TEST_F(Meshes, TrisetTrianglesCarryTheirColour)
{
    Fan(10);
    const auto records = Make();
    ASSERT_EQ(records.size(), 10u);
    for (size_t i = 0; i < records.size(); ++i) {
        EXPECT_EQ(records[i]->recFlags & REC_OWN_COLOUR, REC_OWN_COLOUR);
        EXPECT_EQ(records[i]->colour[0], i);
    }
}

TEST_F(Meshes, SmoothTrisetNormalsAndAnUnusedPoint)
{
    Fan(10, 1);
    const auto records = Make();
    ASSERT_EQ(records.size(), 10u);
    auto *t = static_cast<SmoothTriangleRecord *>(records[0]);
    ASSERT_GE(t->kind, 210);
    // All normals of the fan point the same way (toward the eye).
    for (RenderRecord *r : records)
        for (const V3 *n : static_cast<SmoothTriangleRecord *>(r)->normals) {
            EXPECT_NEAR(VecLength(n), 1.0, 1e-9);
            EXPECT_EQ(n->z < 0, t->normals[0]->z < 0);
        }
    // The point no triangle uses gets (1, 0, 0): it follows the first corner's
    // normals in the pool array.
    const V3 *normals = t->normals[0];
    const V3 &unused = normals[points_.size() - 1];
    EXPECT_EQ(unused.x, 1.0);
    EXPECT_EQ(unused.y, 0.0);
}

TEST_F(Meshes, LargeTrisetsAreCutIntoBatches)
{
    static V3 buffer[3 * 4];  // outlives the test: the context keeps it
    ctx()->largeTrisetCount = 4;
    ctx()->largeTrisets = buffer;
    for (uint16_t mode : {uint16_t{0}, uint16_t{1}}) {
        ObjectNode *o = Fan(10, mode);
        const auto records = Make();
        ASSERT_EQ(records.size(), 3u);
        const int counts[] = {4, 4, 2};
        for (int i = 0; i < 3; ++i) {
            auto *b = static_cast<TriangleBatchRecord *>(records[i]);
            EXPECT_EQ(b->kind, mode ? RK_SMOOTH_TRIANGLE_BATCH : RK_TRIANGLE_BATCH);
            EXPECT_EQ(b->sideFlag, counts[i]);
            EXPECT_EQ(b->recFlags & REC_OWN_COLOUR, REC_OWN_COLOUR);
            EXPECT_EQ(static_cast<const Triangle *>(b->triangles)->r, 4 * i);
            EXPECT_GT(b->boundRadius, 0.0);
        }
        Remove(o);
    }
}

TEST_F(Meshes, TriangleIndicesBeyondThePointsAreLeftOut)
{
    ObjectNode *o = Fan(3, 0, 999);
    EXPECT_EQ(Make().size(), 3u);
    Remove(o);
    V3 buffer[3 * 4];
    ctx()->largeTrisetCount = 4;
    ctx()->largeTrisets = buffer;
    Fan(3, 1, 999);
    const auto records = Make();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]->sideFlag, 3);
}

}  // namespace
