// Control points of every type with a rule: what is read is what a
// write-back stores, so that an unchanged object stays unchanged and a
// written point reads back; reads outside a reference's own points or of
// another type fail with 2166, and a reference mesh of another grid is
// resampled first.
#include "anim/gp_control_points.h"
#include "anim/gp_error.h"
#include "anim/gp_keys.h"
#include "model/object_tags.h"
#include "tests/anim/anim_fixture.h"

#include <cstring>
#include <functional>
#include <vector>

namespace {

// Reads and writes control points by index on objects of many types and checks values, error
// numbers and error paths. A KeyInterp record tells GpControlPoint which type, and for a mesh
// which grid, the caller expects; RecordFor makes one that fits the object, and the failure tests
// then alter it or ask for an index too far. Points supplies differing coordinates, AllShapes
// builds the objects from them, and Bytes takes the snapshot that shows whether a write-back
// changed anything. The last tests cover groups, which pass reads and writes on to another object,
// and child paths.
std::vector<V3> Points(int n, double base)
{
    std::vector<V3> p;
    for (int i = 0; i < n; ++i)
        p.push_back({base + i, base * i, 1.0 - i});
    return p;
}

class ControlPoints : public AnimFixture {
protected:
    // Only a mesh needs counts, since its grid is compared with them and resampled when it
    // differs; for other types they stay 0.
    KeyInterp RecordFor(ObjectNode *object)
    {
        KeyInterp r{};
        r.objectType = object->type;
        if (object->type == TypeId(ObjectType::Mesh)) {
            auto *m = static_cast<MeshDsc *>(object->prim->dsc);
            r.counts[0] = m->nu;
            r.counts[1] = m->nv;
        }
        return r;
    }

    // Every object with a rule, each with distinct values in every field.
    std::vector<ObjectNode *> AllShapes()
    {
        std::vector<ObjectNode *> all;
        // Local storage is enough, because AddShape copies the arrays. The highest index used
        // below is 9, in the cylinder.
        std::vector<V3> p = Points(12, 2.0);
        all.push_back(AddShape(root, ObjectType::Cube, "cube", RectangleDsc{{p[0], p[1], p[2], p[3]}}));
        all.push_back(AddShape(root, ObjectType::Pyramid, "pyramid", RectangleDsc{{p[0], p[1], p[2], p[3]}}));
        all.push_back(AddShape(root, ObjectType::CutPyramid, "cutpyr", CutPyramidDsc{{p[0], p[1], p[2], p[3], p[4], p[5]}}));
        all.push_back(AddShape(root, ObjectType::Polygon, "polygon", PolygonDsc{5, p.data(), p[7]}));
        all.push_back(AddShape(root, ObjectType::Polymid, "polymid", PolygonDsc{4, p.data(), p[9]}));
        all.push_back(AddShape(root, ObjectType::CutPolymid, "cutpoly", CutPolymidDsc{3, p.data()}));
        // The trailing 0.5 and 1.5 are read together as one more control point, index 3, after the
        // three the ellipse has without them. Cone and cylinder end in such a pair too, at index 7
        // and 10.
        all.push_back(AddShape(root, ObjectType::Ellipse, "ellipse", EllipseDsc{p[0], p[1], p[2], p[3], 0, 0.5, 1.5}));
        all.push_back(AddShape(root, ObjectType::Cylinder, "cylinder",
                               CylinderDsc{p[0], p[1], p[2], p[3], p[4], p[5], p[6], p[7], p[8], p[9], 0.25, 0.75}));
        all.push_back(
            AddShape(root, ObjectType::Cone, "cone", ConeDsc{p[0], p[1], p[2], p[3], p[4], p[5], p[6], 0.25, 0.75}));
        all.push_back(AddShape(root, ObjectType::Ellipsoid, "ellipsoid", EllipsoidDsc{p[0], p[1], p[2], p[3], 0, 0}));
        MeshDsc mesh{};
        // A grid of 3 by 2 takes the first 6 of the 12 points.
        mesh.nu = 3;
        mesh.nv = 2;
        mesh.points = p.data();
        mesh.degree = 3;
        all.push_back(AddShape(root, ObjectType::Mesh, "mesh", mesh));
        TrisetDsc triset{};
        triset.npoints = 4;
        triset.points = p.data();
        all.push_back(AddShape(root, ObjectType::Triset, "triset", triset));
        LineDsc line{};
        line.count = 5;
        line.points = p.data();
        all.push_back(AddShape(root, ObjectType::Line, "line", line));
        all.push_back(AddShape(root, ObjectType::Offset, "offset", PointDsc{p[3]}));
        all.push_back(AddShape(root, ObjectType::Aimpoint, "aim", PointDsc{p[4]}));
        all.push_back(AddShape(root, ObjectType::Coordsys, "frame", CoordsysDsc{p[0], {p[1], p[2], p[3]}}));
        all.push_back(AddShape(root, ObjectType::Viewpoint, "view", ViewpointDsc{p[0], p[1], p[2], 1.5, 2.5, 3.5}));
        return all;
    }

    // The fixed part of a line or mesh holds a pointer to its points, not their values, so the
    // points are appended by value. Comparing the pointer as well means a write-back must not move
    // the array.
    std::vector<unsigned char> Bytes(ObjectNode *object)
    {
        // The fixed part of the description and every control point.
        std::vector<unsigned char> bytes;
        size_t size = DescriptionSize(object->type);
        auto *d = static_cast<unsigned char *>(object->prim->dsc);
        bytes.assign(d, d + size);
        KeyInterp r = RecordFor(object);
        for (int k = 0; k < GpControlCount(object, true); ++k) {
            // Zeroed first, because a pair of numbers need not set z, and an indeterminate value
            // would make two snapshots differ.
            V3 v{};
            GpControlPoint(&v, object, k, &r);
            const auto *b = reinterpret_cast<const unsigned char *>(&v);
            bytes.insert(bytes.end(), b, b + sizeof v);
        }
        return bytes;
    }
};

TEST_F(ControlPoints, AWriteBackOfWhatWasReadChangesNothingAndAWrittenPointReadsBack)
{
    for (ObjectNode *object : AllShapes()) {
        // For the mesh the record matches its own grid, so no read here resamples it and disturbs
        // the comparison.
        KeyInterp r = RecordFor(object);
        const int count = GpControlCount(object, true);
        ASSERT_GT(count, 0) << object->name;
        std::vector<unsigned char> before = Bytes(object);
        std::vector<V3> read(static_cast<size_t>(count));
        // Every point is read before the first is written, so a write that spilled into a
        // neighbour could not be read back as if it were the original.
        for (int k = 0; k < count; ++k)
            ASSERT_EQ(GpControlPoint(&read[static_cast<size_t>(k)], object, k, &r), 1) << object->name << " " << k;
        for (int k = 0; k < count; ++k)
            ASSERT_EQ(GpSetControlPoint(object, k, &read[static_cast<size_t>(k)]), 1) << object->name << " " << k;
        // Compared byte by byte, so even a rounding difference on the way through counts as a
        // change.
        EXPECT_EQ(Bytes(object), before) << object->name;

        for (int k = 0; k < count; ++k) {
            // Values that depend on k, such as (13, 17, 1.5) for k = 3, so a write to the wrong
            // index does not read back right.
            V3 w{10.0 + k, 20.0 - k, 0.5 * k}, back;
            ASSERT_EQ(GpSetControlPoint(object, k, &w), 1);
            ASSERT_EQ(GpControlPoint(&back, object, k, &r), 1);
            // The indices that hold two numbers instead of a point: x and y are stored, z has no
            // place in the description and is not compared.
            const bool pair = object->type == TypeId(ObjectType::Ellipse) ? k == 3
                              : object->type == TypeId(ObjectType::Cone) ? k == 7
                              : object->type == TypeId(ObjectType::Cylinder) ? k == 10
                                                                               : false;
            EXPECT_DOUBLE_EQ(back.x, w.x) << object->name << " " << k;
            EXPECT_DOUBLE_EQ(back.y, w.y) << object->name << " " << k;
            if (!pair) {
                EXPECT_DOUBLE_EQ(back.z, w.z) << object->name << " " << k;
            }
        }
    }
}

TEST_F(ControlPoints, ReadsOutsideTheReferenceOrOfAnotherKindFail)
{
    std::vector<V3> p = Points(4, 1.0);
    ObjectNode *ellipse = AddShape(root, ObjectType::Ellipse, "e", EllipseDsc{p[0], p[1], p[2], p[3], 0, 0.5, 1.5});
    KeyInterp r = RecordFor(ellipse);
    V3 v;
    EXPECT_EQ(GpControlPoint(&v, ellipse, 3, &r), 1);
    EXPECT_EQ(v.x, 0.5);
    EXPECT_EQ(v.y, 1.5);
    EXPECT_EQ(GpControlPoint(&v, ellipse, 4, &r), 0);
    EXPECT_EQ(GpErrorNumber(), 2166);
    // The second argument decides whether the pair of numbers counts as a point: 3 without it, 4
    // with it.
    EXPECT_EQ(GpControlCount(ellipse, false), 3);
    EXPECT_EQ(GpControlCount(ellipse, true), 4);

    ObjectNode *offset = AddShape(root, ObjectType::Offset, "o", PointDsc{{7, 8, 9}});
    r = RecordFor(offset);
    // An offset has one point and returns it for index 2 as well, whereas the line of two points
    // below fails at that index.
    ASSERT_EQ(GpControlPoint(&v, offset, 2, &r), 1);
    EXPECT_EQ(v.y, 8.0);

    ObjectNode *pyramid = AddShape(root, ObjectType::Pyramid, "p", RectangleDsc{{p[0], p[1], p[2], p[3]}});
    // Cube and pyramid share the same description layout, yet the read fails: the types are
    // compared, not the layouts.
    r.objectType = TypeId(ObjectType::Cube);
    EXPECT_EQ(GpControlPoint(&v, pyramid, 0, &r), 0);
    EXPECT_STREQ(GpErrorPath(), "/root/p");

    LineDsc line{};
    line.count = 2;
    line.points = p.data();
    ObjectNode *shortLine = AddShape(root, ObjectType::Line, "short", line);
    r = RecordFor(shortLine);
    EXPECT_EQ(GpControlPoint(&v, shortLine, 2, &r), 0) << "a reference with fewer points";

    MeshDsc mesh{};
    mesh.nu = mesh.nv = 2;
    mesh.points = p.data();
    ObjectNode *grid = AddShape(root, ObjectType::Mesh, "grid", mesh);
    r = RecordFor(grid);
    // Differs from the grid's 2 and so asks for resampling to 1 by 2, which is refused; the mesh
    // must keep its own grid.
    r.counts[0] = 1;
    EXPECT_EQ(GpControlPoint(&v, grid, 0, &r), 0) << "a grid too small to resample to";
    EXPECT_EQ(static_cast<MeshDsc *>(grid->prim->dsc)->nu, 2);
}

TEST_F(ControlPoints, AReferenceMeshOfAnotherGridIsResampledToTheMorphedOnesFirst)
{
    // A flat grid of 25 points with u running fastest, one unit apart.
    std::vector<V3> p;
    for (int v = 0; v < 5; ++v)
        for (int u = 0; u < 5; ++u)
            p.push_back({double(u), double(v), 0.0});
    MeshDsc mesh{};
    mesh.nu = mesh.nv = 5;
    mesh.points = p.data();
    mesh.degree = 3;
    ObjectNode *reference = AddShape(root, ObjectType::Mesh, "reference", mesh);
    KeyInterp r{};
    r.objectType = reference->type;
    r.counts[0] = r.counts[1] = 4;
    V3 v;
    // Index 15 is the last of the 4 * 4 points wanted.
    ASSERT_EQ(GpControlPoint(&v, reference, 15, &r), 1);
    // The read changes the reference itself: its description now has the new grid, not just the
    // value returned.
    auto *m = static_cast<MeshDsc *>(reference->prim->dsc);
    EXPECT_EQ(m->nu, 4);
    EXPECT_EQ(m->nv, 4);
    // The original grid had 25 points, so index 16 fails only because the limit is now the
    // resampled grid's 16.
    EXPECT_EQ(GpControlPoint(&v, reference, 16, &r), 0) << "past the resampled grid";
}

TEST_F(ControlPoints, APointGroupReadsAndWritesItsTargetsPointsWithinThem)
{
    std::vector<V3> p = Points(3, 1.0);
    LineDsc line{};
    line.count = 3;
    line.points = p.data();
    ObjectNode *target = AddShape(root, ObjectType::Line, "target", line);
    // Indices into the target's points: entry 0 names the last of the three, entry 1 one that does
    // not exist.
    int32_t index[2] = {2, 7};
    ObjectNode *group = AddShape(root, ObjectType::Group, "group", GroupDsc{2, index, nullptr});
    SetText(group, kTagSobj, "target");
    KeyInterp r = RecordFor(group);
    V3 v;
    ASSERT_EQ(GpControlPoint(&v, group, 0, &r), 1);
    // Point 2 of the list with base 1 is (1 + 2, 1 * 2, 1 - 2), so x is 3.
    EXPECT_EQ(v.x, 3.0);
    EXPECT_EQ(GpControlPoint(&v, group, 1, &r), 0) << "index 7 is past the target's points";
    EXPECT_EQ(GpErrorNumber(), 2166);
    V3 w{9, 9, 9};
    ASSERT_EQ(GpSetControlPoint(group, 0, &w), 1);
    // The group has no points of its own; the write lands in the target's array.
    EXPECT_EQ(static_cast<LineDsc *>(target->prim->dsc)->points[2].x, 9.0);
    EXPECT_EQ(GpSetControlPoint(group, 1, &w), 0);

    ObjectNode *ball = AddShape(root, ObjectType::Offset, "ball", PointDsc{});
    // The same group now refers to an offset. Read directly an offset yields its point, but
    // through a group it is refused.
    SetText(group, kTagSobj, "ball");
    EXPECT_EQ(GpControlPoint(&v, group, 0, &r), 0);
    EXPECT_TRUE(RequestSaid("Internal error")) << "a target without points";
    (void)ball;
}

TEST_F(ControlPoints, ChildPathsStepDownAndAcross)
{
    ObjectNode *key = AddNode(root, 0, "key");
    ObjectNode *a = AddNode(key, 0, "a");
    ObjectNode *b = AddNode(key, 0, "b");
    ObjectNode *b1 = AddNode(b, 0, "b1");
    AddNode(b, 0, "b2");
    (void)a;
    // Each entry is a child position counted from 0: 1 picks b, then 0 picks b1. The last argument
    // says how many entries to follow, and with 0 the start node itself comes back.
    const int16_t path[2] = {1, 0};
    EXPECT_EQ(GpChildByPath(key, path, 0), key);
    EXPECT_EQ(GpChildByPath(key, path, 1), b);
    EXPECT_EQ(GpChildByPath(key, path, 2), b1);
    // key has two children, so position 5 finds nothing.
    const int16_t past[1] = {5};
    EXPECT_EQ(GpChildByPath(key, past, 1), nullptr);
    KeyInterp r{};
    r.keys[0] = key;
    EXPECT_EQ(GpFetchControlPoints(root, 0, past, 1, &r), 0);
    EXPECT_EQ(GpErrorNumber(), 2166);
    // The error names the object whose points were to be fetched, not the key in which the child
    // was not found.
    EXPECT_STREQ(GpErrorPath(), "/root");
}

}  // namespace
