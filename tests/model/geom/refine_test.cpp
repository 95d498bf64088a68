// Refinement and reversal of lines and meshes, and the points of point
// groups: counts, shapes, the 60,000-point limits, parameters and extras
// after refinement, and indices outside the target.
#include "model/geom/refine.h"

#include "model/description.h"
#include "model/geom/bspline.h"
#include "model/object_tree.h"
#include "platform/vorn/vorn.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

void ExpectNear(const V3 &a, const V3 &b, double tolerance = 1e-12)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Takes a count of elements, not bytes. VN_MEM_CLEAR asks for zeroed memory, so parameters and
// extras start out as zeros and any other value found later was written by refinement.
template <class T>
T *Block(size_t count)
{
    return static_cast<T *>(AllocMem(sizeof(T) * count, VN_MEM_CLEAR));
}

// x grows by 1 from point to point, so no two points coincide and a misplaced or swapped one shows
// up in a comparison.
std::vector<V3> Wiggle(int n)
{
    std::vector<V3> points;
    for (int i = 0; i < n; ++i)
        points.push_back({i * 1.0, std::sin(i * 1.3) * 2.0, std::cos(i * 0.7)});
    return points;
}

// A line object whose arrays come from the core library, as the engine's
// descriptions do, so that refinement can free and replace them.
struct LineObject {
    ObjectNode node{};
    PrimRecord prim{};
    LineDsc line{};

    LineObject(const std::vector<V3> &points, int flags)
    {
        // The node leads to the record and the record to the description, all inside this object.
        // Do not copy a LineObject: the copy would still point into the original, and both
        // destructors would free the same arrays.
        node.type = 34;
        node.prim = &prim;
        prim.dsc = &line;
        line.count = static_cast<uint16_t>(points.size());
        line.degree = 3;
        line.flags = static_cast<uint16_t>(flags);
        line.points = Block<V3>(points.size());
        std::memcpy(line.points, points.data(), sizeof(V3) * points.size());
        // The bits 0x10 and 0x20 say whether the parameter and extra arrays exist; the pointers
        // stay null without them.
        if (flags & 0x10)
            line.params = Block<double>(points.size());
        if (flags & 0x20)
            line.extra = Block<PointExtra>(points.size());
    }
    ~LineObject()
    {
        // The sizes come from the present count, not the one at construction, so whatever
        // refinement leaves behind must match line.count for the blocks to be freed with their
        // right size.
        VnFree("test", 0, line.points, sizeof(V3) * line.count);
        if (line.params)
            VnFree("test", 0, line.params, sizeof(double) * line.count);
        if (line.extra)
            VnFree("test", 0, line.extra, sizeof(PointExtra) * line.count);
    }
    std::vector<V3> points() const { return {line.points, line.points + line.count}; }
};

struct MeshObject {
    ObjectNode node{};
    PrimRecord prim{};
    MeshDsc mesh{};

    // The same ownership as in LineObject applies, so do not copy this object either. Only the
    // 0x20 bit brings an extra array here; the low bits merely pass through to the description.
    MeshObject(int nu, int nv, int flags)
    {
        node.type = 26;
        node.prim = &prim;
        prim.dsc = &mesh;
        mesh.nu = static_cast<uint16_t>(nu);
        mesh.nv = static_cast<uint16_t>(nv);
        mesh.flags = static_cast<uint16_t>(flags);
        mesh.degree = 3;
        mesh.points = Block<V3>(static_cast<size_t>(nu) * nv);
        // x and y hold the point's own u and v index, which makes a moved point recognisable; z
        // varies so that the mesh is not flat.
        for (int j = 0; j < nv; ++j)
            for (int i = 0; i < nu; ++i)
                mesh.points[static_cast<size_t>(j) * nu + i] = {i * 1.0, j * 1.0, std::sin(i * 0.5 + j)};
        if (flags & 0x20)
            mesh.extra = Block<PointExtra>(static_cast<size_t>(nu) * nv);
    }
    ~MeshObject()
    {
        const size_t n = static_cast<size_t>(mesh.nu) * mesh.nv;
        VnFree("test", 0, mesh.points, sizeof(V3) * n);
        if (mesh.extra)
            VnFree("test", 0, mesh.extra, sizeof(PointExtra) * n);
    }
};

TEST(RefineLine, PointCountsByShape)
{
    // Three rules show in the table. Closed lines double: 4 gives 8. Open lines of four or more
    // points give 2n - 3: 7 gives 11. Shorter open lines give 2n - 1: 3 gives 5, and a single
    // point stays alone.
    struct Case {
        int n, flags, refined;
    } cases[] = {{4, 1, 8}, {4, 0, 5}, {7, 0, 11}, {3, 0, 5}, {3, 1, 6}, {2, 0, 3}, {1, 0, 1}};
    for (const Case &c : cases) {
        LineObject line(Wiggle(c.n), c.flags);
        ASSERT_EQ(RefineLine(&line.node), 1) << c.n;
        EXPECT_EQ(line.line.count, c.refined) << c.n << " points, flags " << c.flags;
    }
}

TEST(RefineLine, ClosedLineBeginsAtTheClosingEdgeAndKeepsItsCurve)
{
    const std::vector<V3> p = Wiggle(5);
    LineObject line(p, 1);
    ASSERT_EQ(RefineLine(&line.node), 1);
    ASSERT_EQ(line.line.count, 10);
    ExpectNear(line.line.points[0], {(p[4].x + p[0].x) / 2, (p[4].y + p[0].y) / 2, (p[4].z + p[0].z) / 2});
    // The refined curve starts where the old one's last span starts.
    for (int k = 0; k < 10; ++k) {
        // One refined span covers half an old span, so k advances the old curve by k / 2 spans
        // from span 4. For k = 0 it is read at 4/5; for k = 2 the parameter reaches 1.0 and fmod
        // wraps it to 0.
        V3 fine, coarse;
        BSplineCurvePoint(&fine, line.line.points, 10, k / 10.0, 1);
        BSplineCurvePoint(&coarse, p.data(), 5, std::fmod((4 + k / 2.0) / 5.0, 1.0), 1);
        ExpectNear(fine, coarse, 1e-12);
    }
}

TEST(RefineLine, ShortOpenLineGetsTheMidpointsOfItsEdges)
{
    const std::vector<V3> p = {{0, 0, 0}, {2, 0, 0}, {2, 4, 0}};
    LineObject line(p, 0);
    ASSERT_EQ(RefineLine(&line.node), 1);
    // The old points stay in place and a midpoint goes into each edge: (1, 0, 0) and (2, 2, 0).
    const std::vector<V3> expected = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 2, 0}, {2, 4, 0}};
    ASSERT_EQ(line.points().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ExpectNear(line.line.points[i], expected[i]);
}

TEST(RefineLine, RefusesMoreThanSixtyThousandPoints)
{
    // The limit is inclusive and applies to the refined count. Open, 30001 points give 59999 and
    // 30002 would give 60001. Closed, 30000 give exactly 60000 and 30001 would give 60002.
    struct Case {
        int n, closed;
        bool refined;
    } cases[] = {{30001, 0, true}, {30002, 0, false}, {30000, 1, true}, {30001, 1, false}};
    for (const Case &c : cases) {
        LineObject line(std::vector<V3>(c.n, V3{1, 2, 3}), c.closed);
        EXPECT_EQ(RefineLine(&line.node), c.refined ? 1 : 0) << c.n;
        // A refused line must keep its old count.
        EXPECT_EQ(line.line.count, c.refined ? (c.closed ? 2 * c.n : 2 * c.n - 3) : c.n);
    }
}

TEST(RefineLine, ParametersAreRespacedAndExtrasDropped)
{
    LineObject line(Wiggle(6), 0x30);
    ASSERT_EQ(RefineLine(&line.node), 1);
    ASSERT_EQ(line.line.count, 9);
    ASSERT_NE(line.line.params, nullptr);
    // Nine points are spaced evenly from 0 to 1, in steps of 1/8. The old parameters were all
    // zero, so these values were set by the refinement.
    for (int i = 0; i < 9; ++i)
        EXPECT_DOUBLE_EQ(line.line.params[i], i / 8.0);
    // The array and its flag bit must go together, since the bit tells readers of the description
    // whether the array is there.
    EXPECT_EQ(line.line.extra, nullptr);
    EXPECT_EQ(line.line.flags & 0x20, 0);
    EXPECT_EQ(line.line.flags & 0x10, 0x10);
}

TEST(RefineLine, WithoutMemoryForParametersTheFlagFollowsTheArray)
{
    // The line is built before the countdown is set, because its constructor allocates too and
    // would use the countdown up.
    LineObject line(Wiggle(6), 0x10);
    VnFailAllocation(2);  // the new points come, the parameters do not
    EXPECT_EQ(RefineLine(&line.node), 1);
    VnFailAllocation(0);
    EXPECT_EQ(line.line.count, 9);
    EXPECT_EQ(line.line.params, nullptr);
    EXPECT_EQ(line.line.flags & 0x10, 0);
}

TEST(RefineLine, WithoutMemoryForPointsNothingChanges)
{
    const std::vector<V3> p = Wiggle(6);
    for (int closed : {0, 1}) {
        // The countdown picks which allocation fails, and some may lie beyond what the refinement
        // needs. Both results are therefore accepted, but nothing in between: either the old six
        // points are intact or the count is the full refined one.
        for (long countdown : {1L, 2L, 3L}) {
            LineObject line(p, closed);
            VnFailAllocation(countdown);
            const int result = RefineLine(&line.node);
            VnFailAllocation(0);
            if (result == 0) {
                ASSERT_EQ(line.line.count, 6);
                for (int i = 0; i < 6; ++i)
                    ExpectNear(line.line.points[i], p[i], 0.0);
            } else {
                EXPECT_EQ(line.line.count, closed ? 12 : 9);
            }
        }
    }
}

TEST(RefineMesh, RefinesEachDirectionWithinTheLimit)
{
    // The mesh is closed in u, so 5 doubles to 10, and open in v, so 4 gives 2 * 4 - 3 = 5. The
    // extras go and take their bit along, turning 0x21 into 0x01.
    MeshObject mesh(5, 4, 0x21);
    ASSERT_EQ(RefineMesh(&mesh.node, kMeshAlongU | kMeshAlongV), 1);
    EXPECT_EQ(mesh.mesh.nu, 10);
    EXPECT_EQ(mesh.mesh.nv, 5);
    EXPECT_EQ(mesh.mesh.extra, nullptr);
    EXPECT_EQ(mesh.mesh.flags, 0x01);

    // These cases fit a limit on twice the present number of points: 201 * 150 * 2 = 60300 is
    // refused, although the refined mesh would have 399 * 150 = 59850 points. 200 * 150 * 2 =
    // 60000 still passes.
    MeshObject big(201, 150, 0);
    EXPECT_EQ(RefineMesh(&big.node, kMeshAlongU), 0);
    EXPECT_EQ(big.mesh.nu, 201);
    MeshObject edge(200, 150, 0);
    EXPECT_EQ(RefineMesh(&edge.node, kMeshAlongV), 1);
    EXPECT_EQ(edge.mesh.nu, 200);
    EXPECT_EQ(edge.mesh.nv, 297);

    // Directions with fewer than four points follow the short open rule 2n - 1: 2 gives 3 and 3
    // gives 5.
    MeshObject thin(2, 3, 0);
    ASSERT_EQ(RefineMesh(&thin.node, kMeshAlongU | kMeshAlongV), 1);
    EXPECT_EQ(thin.mesh.nu, 3);
    EXPECT_EQ(thin.mesh.nv, 5);
}

TEST(Reverse, LinesAndMeshRowsThenColumns)
{
    // With an odd count the middle point stays where it is.
    LineObject line({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, 0);
    ASSERT_EQ(ReverseLine(&line.node), 1);
    EXPECT_EQ(line.line.points[0].x, 4.0);
    EXPECT_EQ(line.line.points[2].x, 2.0);
    EXPECT_EQ(line.line.points[4].x, 0.0);

    MeshObject mesh(3, 2, 0);
    ASSERT_EQ(ReverseMesh(&mesh.node, kMeshAlongU | kMeshAlongV), 1);
    // Reversing both directions swaps opposite corners: index 0 receives old point (2, 1), and the
    // last index, 1 * 3 + 2 = 5, receives old point (0, 0).
    ExpectNear(mesh.mesh.points[0], {2, 1, std::sin(2 * 0.5 + 1)});
    ExpectNear(mesh.mesh.points[5], {0, 0, 0});
}

TEST(PointGroups, GatherAndScatterCheckEveryIndex)
{
    MeshObject mesh(4, 3, 0);
    // A 4 by 3 mesh has points 0 to 11, so 11 is the last valid index and 12, used further down,
    // the first one outside.
    int32_t index[3] = {0, 5, 11};
    GroupDsc group{};
    group.count = 3;
    group.index = index;
    group.target = &mesh.node;
    V3 *points = GroupGatherPoints(&group);
    ASSERT_NE(points, nullptr);
    ExpectNear(points[1], mesh.mesh.points[5], 0.0);
    // The gathered points are a copy: the mesh changes only when they are scattered back.
    points[1] = {9, 9, 9};
    GroupScatterPoints(&group, points);
    ExpectNear(mesh.mesh.points[5], {9, 9, 9}, 0.0);

    // An index outside the target: no gather, and scatter leaves it out.
    index[2] = 12;
    // Gathering is all or nothing, whereas scattering skips the bad index and still writes the
    // others, so point 0 receives its new value.
    EXPECT_EQ(GroupGatherPoints(&group), nullptr);
    points[0] = {7, 7, 7};
    points[2] = {8, 8, 8};
    GroupScatterPoints(&group, points);
    ExpectNear(mesh.mesh.points[0], {7, 7, 7}, 0.0);
    // A negative index goes through the same check; nothing is compared here, the call only has to
    // get past it.
    index[2] = -1;
    GroupScatterPoints(&group, points);
    GroupFreePoints(&group, points);

    LineObject line(Wiggle(4), 0);
    // The gathered points follow the order of the index list, not that of the line: entry 0 is
    // point 3.
    int32_t lineIndex[2] = {3, 1};
    GroupDsc onLine{};
    onLine.count = 2;
    onLine.index = lineIndex;
    onLine.target = &line.node;
    V3 *picked = GroupGatherPoints(&onLine);
    ASSERT_NE(picked, nullptr);
    ExpectNear(picked[0], line.line.points[3], 0.0);
    GroupFreePoints(&onLine, picked);

    // Type 11 is neither the line's 34 nor the mesh's 26. This node has no record either, so the
    // type has to be checked before any points are looked up.
    ObjectNode cube{};
    cube.type = 11;
    onLine.target = &cube;
    EXPECT_EQ(GroupGatherPoints(&onLine), nullptr);
}

}  // namespace
