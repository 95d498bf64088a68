// Descriptions: create, duplicate and free for every type with a layout,
// the optional arrays, failures that leave nothing behind, geometry copies,
// and types served by their class.
#include "engine_fixture.h"
#include "scene_builder.h"

#include "core/class_calls.h"
#include "model/description.h"
#include "model/message_id.h"

#include <utility>
#include <vector>

namespace {

// Test data the templates point into.
V3 g_points[12] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1},
                   {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 6, 6}, {7, 7, 7}};
// Twelve entries cover the largest users, the 3 by 4 mesh and the line of 12 points.
PointExtra g_extra[12];
double g_params[12] = {0, .1, .2, .3, .4, .5, .6, .7, .8, .9, 1, 1.1};
int32_t g_index[3] = {0, 5, 11};
// The corner numbers run from 0 to 4, within the five points of g_triset.
Triangle g_tris[2] = {{{0, 1, 2}, 255, 0, 0, 255, 0}, {{2, 3, 4}, 0, 255, 0, 255, 1}};

RectangleDsc g_rect = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
CutPyramidDsc g_cutPyramid = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}}};
EllipseDsc g_ellipse = {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, 0.5, 1.5};
CylinderDsc g_cylinder = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0},
                          {0, 0, 2}, {1, 0, 0}, {0, 1, 0}, 0, 6.283185308};
ConeDsc g_cone = {{0, 0, 3}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 0, 1};
ToroidDsc g_toroid = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}, {4, 4, 4}, 0.5, 0.25};
EllipsoidDsc g_ellipsoid = {{1, 1, 1}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}, 0, 3.141592654};
PointDsc g_point = {{5, 6, 7}};
CoordsysDsc g_coordsys = {{0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
ViewpointDsc g_viewpoint = {{0, 0, 10}, {0, 0, 0}, {0, 1, 0}, 1, 2, 3};
PolygonDsc g_polygon = {5, g_points, {0, 0, 1}};
// The count is 3, but two points are stored for each, so six entries of g_points are read.
CutPolymidDsc g_cutPolymid = {3, g_points};
// The point count is the product 3 * 4 = 12, which uses all of g_points and g_extra.
MeshDsc g_mesh = {3, 4, g_points, MESH_CLOSED_U | DSC_EXTRA, 3, g_extra};
GroupDsc g_group = {3, g_index, nullptr};
TrisetDsc g_triset = {5, g_points, 2, g_tris, 1, DSC_EXTRA, g_extra};
// Sets the flags of both optional arrays and supplies both sources, so points, params and extras
// are all copied.
LineDsc g_line = {12, g_points, 3, LINE_CLOSED | LINE_PARAMS | DSC_EXTRA, g_params, g_extra};

// Pairs a type with a template in its layout. The pointer is untyped because the type number alone
// tells which struct it leads to; several types share one, such as 10, 11 and 12.
struct TypeCase {
    uint16_t type;
    const void *templ;
};

const TypeCase kTypes[] = {
    {10, &g_rect},      {11, &g_rect},        {12, &g_rect},      {13, &g_cutPyramid}, {14, &g_polygon},
    {15, &g_polygon},   {16, &g_polygon},     {17, &g_cutPolymid}, {18, &g_ellipse},   {19, &g_cylinder},
    {20, &g_cone},      {21, &g_cylinder},    {22, &g_ellipsoid}, {23, &g_cylinder},   {24, &g_cylinder},
    {25, &g_toroid},    {26, &g_mesh},        {27, &g_group},     {29, &g_triset},     {33, &g_point},
    {34, &g_line},      {35, &g_coordsys},    {36, &g_viewpoint}, {37, &g_point},
};

using Arrays = std::vector<std::pair<const void *, size_t>>;

// The arrays a description owns, as (block, bytes).
Arrays ArraysOf(uint16_t type, const void *d)
{
    // The type must match the struct behind d, since the casts below check nothing.
    switch (type) {
    case 14: case 15: case 16: {
        auto *p = static_cast<const PolygonDsc *>(d);
        return {{p->points, p->count * sizeof(V3)}};
    }
    case 17: {
        auto *p = static_cast<const CutPolymidDsc *>(d);
        // Twice the count, so a count of 3 stands for 6 points.
        return {{p->points, 2 * p->count * sizeof(V3)}};
    }
    case 26: {
        auto *m = static_cast<const MeshDsc *>(d);
        // The arrays are listed whatever the flags say, so this suits descriptions that have their
        // extras; a null one is caught by ExpectDeepEqual.
        return {{m->points, m->nu * m->nv * sizeof(V3)}, {m->extra, m->nu * m->nv * sizeof(PointExtra)}};
    }
    case 27: {
        auto *g = static_cast<const GroupDsc *>(d);
        return {{g->index, g->count * sizeof(int32_t)}};
    }
    case 29: {
        auto *t = static_cast<const TrisetDsc *>(d);
        return {{t->points, t->npoints * sizeof(V3)}, {t->tris, t->ntri * sizeof(Triangle)},
                {t->extra, t->npoints * sizeof(PointExtra)}};
    }
    case 34: {
        auto *l = static_cast<const LineDsc *>(d);
        return {{l->points, l->count * sizeof(V3)}, {l->params, l->count * sizeof(double)},
                {l->extra, l->count * sizeof(PointExtra)}};
    }
    default:
        // An empty list means that the block holds no arrays and can be compared as a whole.
        return {};
    }
}

// Same content, own arrays.
void ExpectDeepEqual(uint16_t type, const void *copy, const void *source)
{
    Arrays a = ArraysOf(type, copy), b = ArraysOf(type, source);
    ASSERT_EQ(a.size(), b.size());
    // Only blocks without arrays are compared byte by byte. The others hold pointers, which have
    // to differ between a copy and its source.
    if (a.empty()) {
        EXPECT_EQ(std::memcmp(copy, source, DescriptionSize(type)), 0) << type;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_NE(a[i].first, nullptr) << type;
        // Equal bytes are not enough: a shared array would be freed twice, once with each
        // description.
        EXPECT_NE(a[i].first, b[i].first) << type;
        ASSERT_EQ(a[i].second, b[i].second);
        EXPECT_EQ(std::memcmp(a[i].first, b[i].first, a[i].second), 0) << type;
    }
}

// Makes a node that is ready to receive a description but has none yet. The caller frees it with
// ObjFree, which also frees a description attached by then.
ObjectNode *Primitive(uint16_t type)
{
    ObjectNode *node = ObjNew(type, nullptr);
    GivePrim(node);
    return node;
}

using Descriptions = EngineFixture;

TEST_F(Descriptions, EveryLayoutIsCreatedDuplicatedAndFreed)
{
    for (const TypeCase &c : kTypes) {
        ObjectNode *node = Primitive(c.type);
        ASSERT_EQ(CreateDescription(node, c.templ), 1) << c.type;
        ExpectDeepEqual(c.type, node->prim->dsc, c.templ);
        // The copy is returned and not attached to the node, so it belongs to the caller.
        void *copy = DuplicateDescription(node);
        ASSERT_NE(copy, nullptr) << c.type;
        ExpectDeepEqual(c.type, copy, node->prim->dsc);
        ObjectNode *other = Primitive(c.type);
        // Hanging the copy on a second node lets ObjFree release the block together with its
        // arrays.
        other->prim->dsc = copy;
        ObjFree(other);
        FreeDescription(node);
        // The pointer must be null after the free, or ObjFree on the next line would release the
        // same block again.
        EXPECT_EQ(node->prim->dsc, nullptr);
        ObjFree(node);
    }
}

TEST_F(Descriptions, AMeshKeepsItsFlagsAndGetsItsExtras)
{
    ObjectNode *node = Primitive(26);
    ASSERT_EQ(CreateDescription(node, &g_mesh), 1);
    auto *m = static_cast<MeshDsc *>(node->prim->dsc);
    // Checked here because ExpectDeepEqual compares only the arrays of a mesh and not its other
    // fields.
    EXPECT_EQ(m->flags, 0x21);
    EXPECT_EQ(m->degree, 3);
    // Index 11 is the last of the 3 * 4 points, so the copy covered the whole grid.
    EXPECT_EQ(m->points[11].x, 7);
    EXPECT_NE(m->extra, nullptr);
    ObjFree(node);
}

TEST_F(Descriptions, OptionalArraysExistOnlyWithTheirFlagAndSource)
{
    ObjectNode *group = Primitive(27);
    GroupDsc empty{0, nullptr, nullptr};
    // A count of 0 is a valid group: creation succeeds and the index array stays null.
    ASSERT_EQ(CreateDescription(group, &empty), 1);
    EXPECT_EQ(static_cast<GroupDsc *>(group->prim->dsc)->index, nullptr);
    ObjFree(group);

    struct LineCase {
        uint16_t flags;
        double *params;
        bool copied;
    };
    // The cases are a source without the flag, the flag without a source, and both together; only
    // the last may give a copy.
    for (LineCase c : {LineCase{0, g_params, false}, LineCase{LINE_PARAMS, nullptr, false},
                       LineCase{LINE_PARAMS, g_params, true}}) {
        LineDsc line{4, g_points, 1, c.flags, c.params, nullptr};
        ObjectNode *node = Primitive(34);
        // A local struct serves as the source here, which CreateDescription would have copied
        // first.
        node->prim->dsc = &line;
        void *copy = DuplicateDescription(node);
        // Detached before the assertion and before ObjFree, which would otherwise try to free a
        // block on the stack.
        node->prim->dsc = nullptr;
        ASSERT_NE(copy, nullptr);
        auto *l = static_cast<LineDsc *>(copy);
        EXPECT_EQ(l->params != nullptr, c.copied);
        EXPECT_EQ(l->extra, nullptr);
        node->prim->dsc = copy;
        ObjFree(node);
    }
}

TEST_F(Descriptions, AFailedDuplicateFreesWhatItMadeAndKeepsTheSource)
{
    ObjectNode *node = Primitive(29);
    ASSERT_EQ(CreateDescription(node, &g_triset), 1);
    auto *t = static_cast<TrisetDsc *>(node->prim->dsc);
    // Remembered so that the check after the failed copy can show that the source still has its
    // own array.
    V3 *points = t->points;
    // Block, points, triangles, then the extras: the fourth allocation fails.
    VnFailAllocation(4);
    EXPECT_EQ(DuplicateDescription(node), nullptr);
    VnFailAllocation(0);
    EXPECT_EQ(t->points, points);
    EXPECT_EQ(t->npoints, 5);
    // Each of the four allocations fails in turn, from the block itself at 1 to the extras at 4.
    // In all four cases the node must end up without a description.
    for (long at = 1; at <= 4; ++at) {
        ObjectNode *fresh = Primitive(29);
        VnFailAllocation(at);
        EXPECT_EQ(CreateDescription(fresh, &g_triset), 0) << at;
        VnFailAllocation(0);
        EXPECT_EQ(fresh->prim->dsc, nullptr);
        ObjFree(fresh);
    }
    ObjFree(node);
}

TEST_F(Descriptions, ATemplateWithCountsButNoPointsFails)
{
    // Promises four points but supplies none, so creation has to fail instead of copying from
    // null.
    PolygonDsc broken{4, nullptr, {0, 0, 1}};
    ObjectNode *node = Primitive(14);
    EXPECT_EQ(CreateDescription(node, &broken), 0);
    EXPECT_EQ(node->prim->dsc, nullptr);
    // A null template is no error: the answer is 1 and the node simply stays without a
    // description.
    EXPECT_EQ(CreateDescription(node, nullptr), 1);
    EXPECT_EQ(node->prim->dsc, nullptr);
    ObjFree(node);
}

TEST_F(Descriptions, CopyTakesPointsAndTheApexOfAPolymidOnly)
{
    V3 other[5] = {};
    for (uint16_t type : {15, 16}) {
        ObjectNode *dst = Primitive(type);
        ObjectNode *src = Primitive(type);
        PolygonDsc changed{5, other, {9, 9, 9}};
        ASSERT_EQ(CreateDescription(dst, &g_polygon), 1);
        ASSERT_EQ(CreateDescription(src, &changed), 1);
        CopyDescription(dst, src);
        auto *d = static_cast<PolygonDsc *>(dst->prim->dsc);
        // The first point of g_polygon has x = 1, so 0 shows that the points came from src.
        EXPECT_EQ(d->points[0].x, 0);
        // Type 16 takes vec along, giving 9, while type 15 keeps the 0 from its own template.
        EXPECT_EQ(d->vec.x, type == 16 ? 9 : 0);
        ObjFree(dst);
        ObjFree(src);
    }
}

TEST_F(Descriptions, CopyBetweenLargeMeshesTakesEveryPoint)
{
    // 300 * 300 = 90000 points is more than 16 bits can count. A size cut to 16 bits would stop
    // after 24464 points and miss the marked last one.
    std::vector<V3> a(300 * 300, V3{1, 1, 1}), b(300 * 300, V3{0, 0, 0});
    a.back() = {5, 5, 5};
    MeshDsc ma{300, 300, a.data(), 0, 3, nullptr}, mb{300, 300, b.data(), 0, 3, nullptr};
    ObjectNode *src = Primitive(26), *dst = Primitive(26);
    ASSERT_EQ(CreateDescription(src, &ma), 1);
    ASSERT_EQ(CreateDescription(dst, &mb), 1);
    CopyDescription(dst, src);
    auto *d = static_cast<MeshDsc *>(dst->prim->dsc);
    EXPECT_EQ(d->points[0].x, 1);
    EXPECT_EQ(d->points[300 * 300 - 1].x, 5);
    ObjectNode *cube = Primitive(11);
    ASSERT_EQ(CreateDescription(cube, &g_rect), 1);
    CopyDescription(cube, src);  // different types: nothing
    EXPECT_EQ(static_cast<RectangleDsc *>(cube->prim->dsc)->pt[1].x, 1);
    ObjFree(src);
    ObjFree(dst);
    ObjFree(cube);
}

// A plug-in style class: descriptions are 40-byte blocks handled by Primitive.
intptr_t BlockShapeDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    // Passing everything up leaves the work to Primitive, which knows the block size only from the
    // class.
    return VnInherit(cls, object, message, argument);
}

// A class that answers 1 ("done") instead of a block.
intptr_t NoBlockDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    // 1 is a plausible success code but no address, so the caller must not store it as a
    // description.
    if (message == MSG_CREATE_DSC || message == MSG_DUP_DSC)
        return 1;
    return VnInherit(cls, object, message, argument);
}

TEST_F(Descriptions, TypesWithoutALayoutAreServedByTheirClass)
{
    // Both classes go under Primitive (104) and differ only in dispatcher and id. The size of 40
    // matches the template below.
    ASSERT_NE(ClCreateTags(104, CLTAG_DISPATCHER, &BlockShapeDispatch, CLTAG_ID, 4100, CLTAG_SIZE, 40, 0), nullptr);
    ASSERT_NE(ClCreateTags(104, CLTAG_DISPATCHER, &NoBlockDispatch, CLTAG_ID, 4101, CLTAG_SIZE, 40, 0), nullptr);
    char templ[40];
    // The bytes run from 0 to 39, all different, so a copy that is shifted or cut short would not
    // compare equal.
    for (int i = 0; i < 40; ++i)
        templ[i] = static_cast<char>(i);
    ObjectNode *node = Primitive(4100);
    ASSERT_EQ(CreateDescription(node, templ), 1);
    EXPECT_EQ(std::memcmp(node->prim->dsc, templ, 40), 0);
    void *copy = DuplicateDescription(node);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(std::memcmp(copy, templ, 40), 0);
    ObjectNode *twin = Primitive(4100);
    twin->prim->dsc = copy;
    ObjFree(twin);
    ObjFree(node);  // the class frees the block it was given

    ObjectNode *odd = Primitive(4101);
    EXPECT_EQ(CreateDescription(odd, templ), 0);
    // Had the answer been stored as it came, the node would now hold address 1.
    EXPECT_EQ(odd->prim->dsc, nullptr);
    // Attached by hand because creation was refused, so that the duplicate has a source. It is
    // taken off again before ObjFree, since templ is a local array.
    odd->prim->dsc = templ;
    EXPECT_EQ(DuplicateDescription(odd), nullptr);
    odd->prim->dsc = nullptr;
    ObjFree(odd);

    ObjectNode *unknown = Primitive(4102);  // no class at all
    EXPECT_EQ(CreateDescription(unknown, templ), 0);
    ObjFree(unknown);
}

}  // namespace
