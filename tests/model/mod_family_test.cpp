// Modification families by primitive type: a move, a rotation and a size
// applied to an object of every type, each vector of its description
// checked as a position (the whole map) or a direction (only turned and
// scaled), its other fields left alone, and its point and direction tags
// mapped alike; point groups through their target, links through theirs.
#include "model/mod_family.h"

#include "core/vector_ops.h"
#include "engine_fixture.h"
#include "mod_scene.h"
#include "model/mod_vec.h"
#include "model/obj_props.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

// Off the origin and with unequal coordinates, so a map that forgets the centre, or swaps two
// axes, gives a different result. Rotate and size use it; the move's request keeps a zero centre.
const V3 kCentre{1, 2, 3};
const V3 kOffset{1, -2, 0.5};

// The images of the axes of a turn by a third about (1, 1, 1): x to y, y to z, z to x.
V3 Turn(V3 v) { return {v.z, v.x, v.y}; }

// One modification with its expected effect. The position and direction maps are worked out here,
// apart from the handler under test, so the two can be compared. They differ in that a position
// feels the offset or the centre and a direction does not.
struct Operation {
    const char *what;
    ModHandler handler;
    ModRecord request;
    std::function<V3(V3)> position;
    std::function<V3(V3)> direction;
};

// Builds the list anew for each caller, because handlers get a pointer to a non-const request and
// nothing one of them writes should reach the next test.
std::vector<Operation> Operations()
{
    ModRecord move = MakeRequest(MOD_MOVE);
    move.geo.vec1 = kOffset;
    ModRecord rotate = MakeRequest(MOD_ROTATE);
    rotate.centre = kCentre;
    // The three vectors are the images of the x, y and z axes and must agree with Turn: Turn({1,
    // 0, 0}) is {0, 1, 0}, which is vec1. Changing one without the other breaks the rotate cases.
    rotate.geo.vec1 = {0, 1, 0};
    rotate.geo.vec2 = {0, 0, 1};
    rotate.geo.vec3 = {1, 0, 0};
    ModRecord size = MakeRequest(MOD_SIZE3D);
    size.centre = kCentre;
    // The factor is the x component alone, so this doubles distances from the centre, as `twice`
    // does.
    size.geo.vec1 = {2, 0, 0};
    // Maps a point relative to kCentre and puts the centre back. For size, (0.5, -1, 3) is (-0.5,
    // -3, 0) from the centre, doubled (-1, -6, 0), and ends at (0, -4, 3).
    const auto about = [](V3 p, const std::function<V3(V3)> &f) {
        V3 d;
        VecSub(&d, &kCentre, &p);
        V3 image = f(d), out;
        return *VecAdd(&out, &kCentre, &image);
    };
    const auto twice = [](V3 v) { return V3{2 * v.x, 2 * v.y, 2 * v.z}; };
    // The maps outlive this call inside the returned list, so they capture `about` and `twice` by
    // value; captured by reference they would dangle.
    return {
        {"move", &ModMove, move, [](V3 p) { return V3{p.x + kOffset.x, p.y + kOffset.y, p.z + kOffset.z}; },
         [](V3 d) { return d; }},
        {"rotate", &ModRotate, rotate, [=](V3 p) { return about(p, Turn); }, Turn},
        {"size", &ModSize3D, size, [=](V3 p) { return about(p, twice); }, twice},
    };
}

// Each vector of a description with what it is: 'P' a position, 'D' a
// direction.
struct Part {
    // Points into the object's own description, so a test that needs the old value has to copy it
    // before the handler runs.
    V3 *v;
    char kind;
};

struct TypeCase {
    const char *what;
    uint16_t type;
    // One letter for each leading V3. The length therefore serves twice: as the number of vectors
    // AddFixed fills, and as the offset where the fields after the vectors begin.
    const char *fixed;  // the record's vectors in order; null for records with arrays
};

// Group, link and attribute objects (27, 28, 38) are absent because their change goes elsewhere or
// touches tags alone; they have tests of their own. A new type with a null string needs a case in
// both AddArrayObject and PartsOf, whose default branches treat it as a line.
const TypeCase kTypes[] = {
    {"rectangle", 10, "PPPD"},
    {"cube", 11, "PPPD"},
    {"pyramid", 12, "PPPP"},
    {"cut pyramid", 13, "PPPPPP"},
    {"polygon", 14, nullptr},
    {"polyhedron", 15, nullptr},
    {"polymid", 16, nullptr},
    {"cut polymid", 17, nullptr},
    {"ellipse", 18, "PDDD"},
    {"cylinder", 19, "PDDDPDDPDD"},
    {"cone", 20, "PDDDPDD"},
    {"cut cone", 21, "PDDDPDDPDD"},
    {"ellipsoid", 22, "PDDD"},
    {"hyperboloid", 23, "PDDDPDDPDD"},
    {"ellipsoid segment", 24, "PDDDPDDPDD"},
    {"toroid", 25, "PDDDDDD"},
    {"mesh", 26, nullptr},
    {"triset", 29, nullptr},
    {"offset", 33, "P"},
    {"line", 34, nullptr},
    {"coordinate system", 35, "PDDD"},
    {"viewpoint", 36, "PPD"},
    {"aimpoint", 37, "P"},
};

std::vector<V3> Samples(int n, int from = 0)
{
    std::vector<V3> points;
    for (int k = 0; k < n; ++k)
        points.push_back(SampleV3(from + k));
    return points;
}

// Six sample points are enough for each array type. The templates and points are locals that end
// with this call, so the tests depend on CreateDescription giving the node its own arrays.
ObjectNode *AddArrayObject(ObjectNode *parent, uint16_t type)
{
    std::vector<V3> points = Samples(6);
    switch (type) {
    case 14:
    case 15:
    case 16: {
        // Sample 40 is (40.5, 79, 13), far from the five points, so a mix-up between the extra
        // vector and a point shows.
        PolygonDsc t{5, points.data(), SampleV3(40)};
        return AddPrimitive(parent, type, "poly", &t);
    }
    case 17: {
        // The count is half the number of points: 3 here stands for all six, as PartsOf reads it.
        CutPolymidDsc t{3, points.data()};
        return AddPrimitive(parent, type, "cutpoly", &t);
    }
    case 26: {
        MeshDsc t{3, 2, points.data(), 0, 3, nullptr};
        return AddPrimitive(parent, type, "mesh", &t);
    }
    case 29: {
        Triangle tris[2] = {{{0, 1, 2}, 1, 2, 3, 4, 0}, {{2, 3, 4}, 5, 6, 7, 8, 0}};
        TrisetDsc t{5, points.data(), 2, tris, 0, 0, nullptr};
        return AddPrimitive(parent, type, "triset", &t);
    }
    default: {
        LineDsc t{6, points.data(), 1, 0, nullptr, nullptr};
        return AddPrimitive(parent, type, "line", &t);
    }
    }
}

// Lists the vectors in the same order on each call, which lets the caller pair values from before
// and after a change by index.
std::vector<Part> PartsOf(ObjectNode *node, const char *fixed)
{
    std::vector<Part> parts;
    void *dsc = node->prim->dsc;
    // Fixed-size records begin with their vectors, so they can be read as a plain V3 array without
    // knowing the record type.
    if (fixed) {
        for (int i = 0; fixed[i]; ++i)
            parts.push_back({&DscPoints(dsc)[i], fixed[i]});
        return parts;
    }
    const auto all = [&](V3 *points, int n) {
        for (int i = 0; i < n; ++i)
            parts.push_back({&points[i], 'P'});
    };
    switch (node->type) {
    case 14:
    case 15:
    case 16: {
        auto *p = static_cast<PolygonDsc *>(dsc);
        all(p->points, p->count);
        // The same field means different things by type. In 16 it is a point and moves with the
        // offset, from (40.5, 79, 13) to (41.5, 77, 13.5); in 14 and 15 it is a direction and a
        // move leaves it.
        parts.push_back({&p->vec, node->type == 16 ? 'P' : 'D'});
        break;
    }
    case 17: {
        auto *p = static_cast<CutPolymidDsc *>(dsc);
        all(p->points, 2 * p->count);
        break;
    }
    case 26: {
        auto *m = static_cast<MeshDsc *>(dsc);
        all(m->points, m->nu * m->nv);
        break;
    }
    case 29: {
        auto *t = static_cast<TrisetDsc *>(dsc);
        all(t->points, t->npoints);
        break;
    }
    default: {
        auto *l = static_cast<LineDsc *>(dsc);
        all(l->points, l->count);
        break;
    }
    }
    return parts;
}

class Families : public EngineFixture {
protected:
    ObjectNode *NewScene()
    {
        g_vorn->sceneRoot = AddNode(nullptr, 2, "root");
        return g_vorn->sceneRoot;
    }
    // Clears the root after freeing it, so g_vorn holds no dangling pointer when the next round
    // builds its scene.
    void EndScene()
    {
        ObjFree(g_vorn->sceneRoot);
        g_vorn->sceneRoot = nullptr;
    }
};

TEST_F(Families, EveryTypeMovesTurnsAndSizesItsPositionsAndDirections)
{
    for (const TypeCase &type : kTypes) {
        for (Operation &op : Operations()) {
            SCOPED_TRACE(testing::Message() << type.what << ", " << op.what);
            ObjectNode *root = NewScene();
            ObjectNode *node = type.fixed ? AddFixed(root, type.type, "object", int(std::strlen(type.fixed)))
                                          : AddArrayObject(root, type.type);
            SetVectorTag(node, "MPNT", {4, 5, 6});
            SetVectorTag(node, "DVEC", {0, 1, 2});
            // Values are copied here since the parts point at memory the handler overwrites. The
            // parts are then fetched again after the change, so the check holds even if the arrays
            // were replaced.
            std::vector<V3> before;
            for (const Part &part : PartsOf(node, type.fixed))
                before.push_back(*part.v);

            EXPECT_EQ(VisitObject(op.handler, node, &op.request), 1);

            const std::vector<Part> after = PartsOf(node, type.fixed);
            for (size_t i = 0; i < after.size(); ++i) {
                SCOPED_TRACE(testing::Message() << "vector " << i << " " << after[i].kind);
                // For the rectangle, vector 0 moves from (0.5, -1, 3) to (1.5, -3, 3.5), while
                // vector 3, a direction, stays at (3.5, 5, 3.75) under a move and becomes (7, 10,
                // 7.5) under size.
                ExpectNearV3(*after[i].v, after[i].kind == 'P' ? op.position(before[i]) : op.direction(before[i]));
            }
            if (type.fixed) {
                // Fill modes, angles and values after the vectors stay.
                const size_t from = std::strlen(type.fixed) * sizeof(V3);
                const auto *bytes = static_cast<const unsigned char *>(node->prim->dsc);
                // AddFixed filled these bytes with 0x5a, so a handler that treats one field too
                // many as a vector is caught here.
                for (size_t b = from; b < DescriptionSize(type.type); ++b)
                    ASSERT_EQ(bytes[b], 0x5a) << "byte " << b;
            }
            ExpectNearV3(VectorTag(node, "MPNT"), op.position({4, 5, 6}));
            // The tag (0, 1, 2) stays under a move, turns to (2, 0, 1) and is sized to (0, 2, 4).
            if (op.request.method == MOD_MOVE)
                ExpectNearV3(VectorTag(node, "DVEC"), {0, 1, 2});
            else
                ExpectNearV3(VectorTag(node, "DVEC"), op.direction({0, 1, 2}));
            EndScene();
        }
    }
}

TEST_F(Families, APointGroupChangesTheSelectedPointsOfItsTargetOnly)
{
    for (Operation &op : Operations()) {
        SCOPED_TRACE(op.what);
        ObjectNode *root = NewScene();
        std::vector<V3> points = Samples(10);
        LineDsc line{10, points.data(), 1, 0, nullptr, nullptr};
        ObjectNode *target = AddPrimitive(root, 34, "path", &line);
        // Two usable indices and three outside the ten points: far past the end, negative, and 10,
        // the first one past it. The handler must skip these without giving up on the rest.
        int32_t index[] = {0, 5, 99, -1, 10};
        GroupDsc group{5, index, nullptr};
        ObjectNode *node = AddPrimitive(root, 27, "sel", &group);
        // The group knows its target by name through this tag, so the text must match the name
        // given to the line.
        SetText(node, kTagSobj, "path");
        SetVectorTag(node, "MPNT", {4, 5, 6});

        EXPECT_EQ(VisitObject(op.handler, node, &op.request), 1);

        const V3 *after = static_cast<LineDsc *>(target->prim->dsc)->points;
        for (int i = 0; i < 10; ++i) {
            SCOPED_TRACE(i);
            // `points` still holds the old values, because the change lands in the target's own
            // array.
            ExpectNearV3(after[i], (i == 0 || i == 5) ? op.position(points[i]) : points[i]);
        }
        ExpectNearV3(VectorTag(node, "MPNT"), op.position({4, 5, 6}));
        EndScene();
    }
}

TEST_F(Families, ALinkPassesTheChangeToItsTargetAndStaysItself)
{
    for (Operation &op : Operations()) {
        SCOPED_TRACE(op.what);
        ObjectNode *root = NewScene();
        ObjectNode *box = AddFixed(root, 11, "box", 4);
        // Box and link carry different tags so each can be checked by itself. A second pass over
        // the box would show: one move takes (4, 5, 6) to (5, 3, 6.5), two take it to (6, 1, 7).
        SetVectorTag(box, "MPNT", {4, 5, 6});
        ObjectNode *link = AddNode(root, 28, "link");  // as read from a file: no PrimRecord
        SetText(link, kTagSobj, "box");
        SetVectorTag(link, "MPNT", {7, 8, 9});
        // Taken once and read again after the change, so this test also expects the box's vectors
        // to be changed in place.
        const std::vector<Part> parts = PartsOf(box, "PPPD");
        std::vector<V3> before;
        for (const Part &part : parts)
            before.push_back(*part.v);

        EXPECT_EQ(VisitObject(op.handler, link, &op.request), 1);

        for (size_t i = 0; i < parts.size(); ++i)
            ExpectNearV3(*parts[i].v, parts[i].kind == 'P' ? op.position(before[i]) : op.direction(before[i]));
        ExpectNearV3(VectorTag(box, "MPNT"), op.position({4, 5, 6}));
        ExpectNearV3(VectorTag(link, "MPNT"), op.position({7, 8, 9}));
        // Passing a change on must not give the link a PrimRecord of its own.
        EXPECT_EQ(link->prim, nullptr);
        EndScene();
    }
}

TEST_F(Families, AnAttributeObjectHasOnlyItsTagsMapped)
{
    for (Operation &op : Operations()) {
        SCOPED_TRACE(op.what);
        ObjectNode *root = NewScene();
        ObjectNode *node = AddNode(root, 38, "attr");
        GivePrim(node);  // as made by the creation words: no description
        SetVectorTag(node, "MPNT", {4, 5, 6});
        SetVectorTag(node, "DVEC", {0, 1, 2});
        EXPECT_EQ(VisitObject(op.handler, node, &op.request), 1);
        // A null description must be accepted, and must not be created by the change.
        EXPECT_EQ(node->prim->dsc, nullptr);
        ExpectNearV3(VectorTag(node, "MPNT"), op.position({4, 5, 6}));
        if (op.request.method != MOD_MOVE)
            ExpectNearV3(VectorTag(node, "DVEC"), op.direction({0, 1, 2}));
        EndScene();
    }
}

TEST_F(Families, LinksThatStandForEachOtherEndTheirRound)
{
    ObjectNode *root = NewScene();
    ObjectNode *a = AddNode(root, 28, "a");
    ObjectNode *b = AddNode(root, 28, "b");
    SetText(a, kTagSobj, "b");
    SetText(b, kTagSobj, "a");
    ModRecord move = MakeRequest(MOD_MOVE);
    move.geo.vec1 = kOffset;
    // Following a to b and back to a has to stop by itself and still report success; a handler
    // that simply followed the names would recurse without end. No geometry is checked, as neither
    // link has any.
    EXPECT_EQ(VisitObject(&ModMove, a, &move), 1);
    EndScene();
}

TEST_F(Families, ALinkToAnUnchangeableTargetLeavesItAlone)
{
    ObjectNode *root = NewScene();
    ObjectNode *box = AddFixed(root, 11, "box", 4);
    box->flag |= OF_NO_MODIFY;
    ObjectNode *link = AddNode(root, 28, "link");
    SetText(link, kTagSobj, "box");
    ModRecord move = MakeRequest(MOD_MOVE);
    move.geo.vec1 = kOffset;
    // The message returns 0 both here and after the flag is cleared, so the result cannot tell
    // whether the target changed. The first vector of the box does.
    EXPECT_EQ(VnSendMsg(link, 132, reinterpret_cast<intptr_t>(&move)), 0);
    ExpectNearV3(static_cast<RectangleDsc *>(box->prim->dsc)->pt[0], SampleV3(0));
    // The same request now takes (0.5, -1, 3) to (1.5, -3, 3.5), which shows that the flag alone
    // held the box back.
    box->flag = 0;
    EXPECT_EQ(VnSendMsg(link, 132, reinterpret_cast<intptr_t>(&move)), 0);
    ExpectNearV3(static_cast<RectangleDsc *>(box->prim->dsc)->pt[0], {1.5, -3, 3.5});
    EndScene();
}

}  // namespace
