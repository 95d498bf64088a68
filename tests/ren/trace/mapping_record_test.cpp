// Mapping records: what each mapping shape gives at its corners, along its
// edges, at the seam and at the poles, in picture units; the records made
// for materials that need no coordinates; patch parameters; and the layer
// lists the render tree hangs the records on.
#include "../setup/render_scene_fixture.h"

#include "core/lookup_tables.h"
#include "core/tag_list.h"
#include "model/material_instance.h"
#include "model/message_id.h"
#include "ren/render_record.h"
#include "ren/trace/mapping_record.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kTagSmat = TagId("SMAT");
constexpr uint32_t kTagVtim = TagId("VTIM");

struct Coordinates {
    double x, y, z;
};

class Mapping : public RenderScene {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(InitLookupTables(), 1); }
    static void TearDownTestSuite() { FreeLookupTables(); }

    void SetUp() override
    {
        RenderScene::SetUp();
        for (const char *name : {"wood", "gold", "bare"}) {
            auto *m = static_cast<Material *>(VnObjCreate(CLASS_MATERIAL, nullptr));
            VnSendMsg(m, MSG_DEFAULTS, 0);
            std::strncpy(m->name, name, 15);
            VnSendMsg(m, MSG_INSERT, 0);
        }
        RenderContext *c = ctx();
        ASSERT_EQ(CreateMaterialInstances(c, &c->materialInstances, &g_vorn->materials, &c->defaultSurface), 1);
        // The mapped materials: a 64 x 32 picture repeated twice across and
        // once down (a count of 0 counts once).
        for (const char *name : {"wood", "gold"}) {
            MaterialInstance *i = Instance(name);
            i->props.evalFlags |= 0x100;
            i->width = 64, i->height = 32;
            i->repeatU = 2, i->repeatV = 0;
        }
        double *cells[] = {&vars_.x, &vars_.y, &vars_.z, &vars_.r, &vars_.sz, &vars_.t, &vars_.bx, &vars_.by};
        double **slots[] = {&c->varX, &c->varY, &c->varZ, &c->varR, &c->varSz, &c->varT, &c->varBx, &c->varBy};
        for (size_t k = 0; k < std::size(cells); ++k)
            *slots[k] = cells[k];
        c->bestHit = &c->hits[1];
        c->scratchHit = &c->hits[0];
    }

    MaterialInstance *Instance(const char *name)
    {
        return reinterpret_cast<MaterialInstance *>(VnFindName(&ctx()->materialInstances, name));
    }

    // A mapping object of the shape below the root, naming the material.
    ObjectNode *Mapper(ObjectType type, const void *dsc, const char *material = "wood", uint32_t flags = 0)
    {
        ObjectNode *n = Prim(root_, type, dsc, flags | OF_MAPPING);
        SetText(n, kTagSmat, material);
        return n;
    }

    MappingRecord *Record(ObjectNode *object)
    {
        LayerCell *cell = CreateMappingRecord(ctx(), object);
        EXPECT_NE(cell, nullptr);
        return cell ? static_cast<MappingRecord *>(cell->mapping) : nullptr;
    }

    Coordinates At(MappingRecord *m, V3 point, RenderRecord *hit = nullptr)
    {
        ctx()->bestHit->point = point;
        vars_.bx = vars_.by = 7.0;
        MapHit(ctx(), hit, m);
        EXPECT_EQ(vars_.bx, 0.0);
        EXPECT_EQ(vars_.by, 0.0);
        return Coordinates{vars_.x, vars_.y, vars_.z};
    }

    struct {
        double x, y, z, r, sz, t, bx, by;
    } vars_{};
};

// One expected point of a mapping: where the hit is and what it gives.
struct Expect {
    V3 point;
    Coordinates want;
    const char *what;
};

#define EXPECT_COORDS(got, want, tolerance, what)                                 \
    do {                                                                          \
        EXPECT_NEAR((got).x, (want).x, tolerance) << (what) << ": x";             \
        EXPECT_NEAR((got).y, (want).y, tolerance) << (what) << ": y";             \
        EXPECT_NEAR((got).z, (want).z, tolerance) << (what) << ": z";             \
    } while (0)

TEST_F(Mapping, ARectangleMapsItsEdgesOntoTheRepeatedPicture)
{
    // The picture is 64 x 32, repeated 2 and 0 times: x runs 0..128 along
    // the first edge, y 0..32 along the second, z is the height above.
    RectangleDsc d{{{0, 0, 5}, {4, 0, 5}, {0, 2, 5}, {0, 0, -1}}};
    MappingRecord *m = Record(Mapper(ObjectType::Rectangle, &d));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, MAP_PLANAR);
    EXPECT_DOUBLE_EQ(m->extent, 2.0);
    EXPECT_DOUBLE_EQ(m->invXScale, 1.0 / 128);
    EXPECT_DOUBLE_EQ(m->invYScale, 1.0 / 32);
    const Expect cases[] = {
        {{0, 0, 5}, {0, 0, 0}, "corner P0"},
        {{4, 0, 5}, {128, 0, 0}, "end of the first edge"},
        {{0, 2, 5}, {0, 32, 0}, "end of the second edge"},
        {{4, 2, 5}, {128, 32, 0}, "opposite corner"},
        {{2, 1, 5}, {64, 16, 0}, "middle"},
        {{0, 0, 4}, {0, 0, 1}, "one unit off the plane, on the normal's side"},
    };
    for (const Expect &e : cases)
        EXPECT_COORDS(At(m, e.point), e.want, 1e-9, e.what);
    // The tangent axes are the scaled axes; the normal faces the given one.
    EXPECT_DOUBLE_EQ(ctx()->bumpTangentU.x, 32.0);
    EXPECT_DOUBLE_EQ(ctx()->bumpTangentV.y, 16.0);
    EXPECT_DOUBLE_EQ(m->normal.z, -1.0);
    EXPECT_DOUBLE_EQ(vars_.r, 1.0);
    EXPECT_DOUBLE_EQ(vars_.sz, 2.0);
}

TEST_F(Mapping, ASkewedParallelogramKeepsXAlongTheSecondEdgeAndYAlongTheFirst)
{
    RectangleDsc d{{{1, 1, 0}, {5, 1, 0}, {3, 3, 0}, {0, 0, 1}}};
    MappingRecord *m = Record(Mapper(ObjectType::Rectangle, &d));
    ASSERT_NE(m, nullptr);
    for (double t : {0.0, 0.25, 0.5, 1.0}) {
        const std::string at = " at " + std::to_string(t);
        EXPECT_COORDS(At(m, {1 + 2 * t, 1 + 2 * t, 0}), (Coordinates{0, 32 * t, 0}), 1e-9, "second edge" + at);
        EXPECT_COORDS(At(m, {1 + 4 * t, 1, 0}), (Coordinates{128 * t, 0, 0}), 1e-9, "first edge" + at);
    }
    EXPECT_COORDS(At(m, {7, 3, 0}), (Coordinates{128, 32, 0}), 1e-9, "far corner");
}

TEST_F(Mapping, AnEllipseMapsAngleAcrossAndRadiusDown)
{
    // 128 picture units over the turn; 32 over the mean radius 2.
    EllipseDsc d{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1}, 0, 0, 0};
    MappingRecord *m = Record(Mapper(ObjectType::Ellipse, &d));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, MAP_DISC);
    EXPECT_DOUBLE_EQ(m->extent, 2.0);
    const double perTurn = 128.0;
    const Expect cases[] = {
        {{1, 0, 0}, {0, 16, 0}, "along the first semi-axis"},
        {{0, 1, 0}, {perTurn / 4, 16, 0}, "a quarter turn on"},
        {{-2, 0, 0}, {perTurn / 2, 32, 0}, "half a turn, at the rim"},
        {{0, -1, 0.5}, {perTurn * 3 / 4, 16, 0.5}, "three quarters, above the plane"},
    };
    for (const Expect &e : cases)
        EXPECT_COORDS(At(m, e.point), e.want, 1e-6, e.what);
    // Either side of the seam: just past 0 and just short of a full turn.
    const double a = 0.3;
    EXPECT_NEAR(At(m, {std::cos(a), std::sin(a), 0}).x, perTurn * a / (2 * kPi), 0.05);
    EXPECT_NEAR(At(m, {std::cos(a), -std::sin(a), 0}).x, perTurn * (1 - a / (2 * kPi)), 0.05);
}

TEST_F(Mapping, AnEllipseCutToAnArcSpreadsThePictureOverTheArc)
{
    // From a quarter turn to half a turn: x runs 0..128 over that quarter.
    EllipseDsc d{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1}, 0, kPi / 2, kPi};
    MappingRecord *m = Record(Mapper(ObjectType::Ellipse, &d, "wood", OF_SECTOR));
    ASSERT_NE(m, nullptr);
    EXPECT_NEAR(At(m, {0, 1, 0}).x, 0.0, 1e-6);
    EXPECT_NEAR(At(m, {-1, 1, 0}).x, 64.0, 1e-3);
    EXPECT_NEAR(At(m, {-1, 0, 0}).x, 128.0, 1e-6);
}

TEST_F(Mapping, ACylinderMapsAngleAcrossAndHeightFromTheBaseDown)
{
    // Its top lies below its base along the axis: the axis is turned round,
    // so y still grows from the base (y 0) to the top (y 32).
    CylinderDsc d{};
    d.origin = {0, 0, 0}, d.axis1 = {1, 0, 0}, d.axis2 = {0, 1, 0}, d.axis = {0, 0, 1};
    d.end0 = {0, 0, 2}, d.end1 = {0, 0, -2};
    MappingRecord *m = Record(Mapper(ObjectType::Cylinder, &d));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, MAP_CYLINDRICAL);
    EXPECT_DOUBLE_EQ(m->normal.z, -1.0);
    EXPECT_DOUBLE_EQ(m->origin.z, 2.0);
    const Expect cases[] = {
        {{1, 0, 2}, {0, 0, 1}, "base rim on the first semi-axis"},
        {{0, 1, 0}, {32, 16, 1}, "a quarter turn, half way up"},
        {{-1, 0, -2}, {64, 32, 1}, "half a turn, at the top"},
        {{0, -3, -1}, {96, 24, 3}, "three quarters, outside the surface"},
    };
    for (const Expect &e : cases)
        EXPECT_COORDS(At(m, e.point), e.want, 1e-6, e.what);
    // The tangents: around the axis, and along it.
    At(m, {1, 0, 0});
    EXPECT_NEAR(ctx()->bumpTangentU.y, 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(ctx()->bumpTangentV.z, -1.0);
}

TEST_F(Mapping, AnEllipsoidMapsLongitudeAcrossAndThePolarAngleDown)
{
    EllipsoidDsc d{{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 0, 2}, 0, 0};
    MappingRecord *m = Record(Mapper(ObjectType::Ellipsoid, &d));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, MAP_SPHERICAL);
    EXPECT_DOUBLE_EQ(m->extent, 2.0);
    const Expect cases[] = {
        {{2, 0, 0}, {0, 16, 1}, "equator on the first semi-axis"},
        {{0, 2, 0}, {32, 16, 1}, "equator a quarter turn on"},
        {{-2, 0, 0}, {64, 16, 1}, "equator half a turn on"},
        {{0, 0, 2}, {32, 0, 0}, "north pole"},
        {{0, 0, -2}, {32, 32, 0}, "south pole"},
        // At the origin the direction is taken as the x axis.
        {{0, 0, 0}, {0, 16, 1}, "the centre"},
    };
    for (const Expect &e : cases)
        EXPECT_COORDS(At(m, e.point), e.want, 1e-6, e.what);
    EXPECT_NEAR(At(m, {std::sqrt(2.0), 0, std::sqrt(2.0)}).y, 8.0, 0.01) << "half way to the pole";
}

struct SegmentCase {
    double h1, h2;      // heights of the two cut points
    double angle;       // the angle the y scale spreads the picture over
    const char *what;
};

TEST_F(Mapping, AnEllipsoidSegmentSpreadsThePictureOverItsLargerCutAngle)
{
    // A sphere of radius 2: a cut at height 1 lies at the angle pi/6; a cut
    // through the centre keeps the range's start (first) or span (second).
    const double nearPole = kPi / 2 - std::atan(2 * std::sqrt(1 / (1.8 * 1.8) - 0.25));
    const SegmentCase cases[] = {
        {1, -1, kPi / 6, "two cuts at the same distance"},
        {1.8, 1, nearPole, "the cut nearer the pole has the larger angle"},
        {0, 1, kPi / 6, "a first cut through the centre counts as the start 0"},
        {1, 0, 2 * kPi, "a second cut through the centre counts as the whole span"},
    };
    for (const SegmentCase &c : cases) {
        CylinderDsc d{};
        d.origin = {0, 0, 0}, d.axis1 = {2, 0, 0}, d.axis2 = {0, 2, 0}, d.axis = {0, 0, 2};
        d.end0 = {0, 0, c.h1}, d.end1 = {0, 0, c.h2};
        MappingRecord *m = Record(Mapper(ObjectType::EllipsoidSegment, &d));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->kind, MAP_SPHERICAL);
        EXPECT_NEAR(m->yScale, 32.0 / c.angle, 1e-6 * m->yScale) << c.what;
    }
}

TEST_F(Mapping, AnyOtherShapeMapsByThePlainCoordinates)
{
    RectangleDsc d{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    MappingRecord *m = Record(Mapper(ObjectType::Cube, &d));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->kind, MAP_PLAIN);
    EXPECT_COORDS(At(m, {1.5, -2, 3}), (Coordinates{1.5, -2, 3}), 0, "the hit itself");
    EXPECT_DOUBLE_EQ(ctx()->bumpTangentU.x, 128.0);
    EXPECT_DOUBLE_EQ(ctx()->bumpTangentV.y, 32.0);
    EXPECT_DOUBLE_EQ(m->extent, 1.0);
}

TEST_F(Mapping, HandMadeRecordsOfEveryKindAndTheVariablesBesides)
{
    // Unit axes and unit scales: the coordinates are the raw quantities.
    struct Case {
        int16_t kind;
        V3 point;
        Coordinates want;
        double footprint;  // relative footprint for the footprint 1
    };
    const Case cases[] = {
        {MAP_PLANAR, {3, 4, 5}, {3, 4, 5}, 1 / 2.0001},
        {MAP_CYLINDRICAL, {0, 2, 7}, {kPi / 2, 7, 2}, 1 / (2 * 6.283185308 + 0.0001)},
        {MAP_SPHERICAL, {0, 0, 3}, {kPi / 2, 0, 0}, 1 / 0.0001},
        {MAP_DISC, {-3, 0, 1}, {kPi, 3, 1}, 1 / (2 * 2 + 0.0001)},
        {MAP_PLAIN, {3, 4, 5}, {3, 4, 5}, 1},
    };
    MaterialInstance *gold = Instance("gold");
    gold->props.evalFlags |= 0x200;
    for (const Case &c : cases) {
        MappingRecord m{};
        m.instance = gold;
        m.kind = c.kind;
        m.uAxis = {1, 0, 0}, m.vAxis = {0, 1, 0}, m.normal = {0, 0, 1};
        m.extent = 2, m.time = 0.75, m.xScale = m.yScale = 1;
        if (c.kind == MAP_CYLINDRICAL)  // around the z axis
            m.uAxis = {1, 0, 0}, m.vAxis = {0, 1, 0};
        ctx()->footprint = 1.0;
        ctx()->relativeFootprint = -1;
        const std::string what = "kind " + std::to_string(c.kind);
        EXPECT_COORDS(At(&m, c.point), c.want, 1e-6, what);
        EXPECT_NEAR(ctx()->relativeFootprint, c.footprint, 1e-9 * c.footprint) << what;
        EXPECT_DOUBLE_EQ(vars_.sz, 2.0) << what;
        EXPECT_DOUBLE_EQ(vars_.t, 0.75) << what;
        EXPECT_DOUBLE_EQ(vars_.r, std::sqrt(c.point.x * c.point.x + c.point.y * c.point.y + c.point.z * c.point.z))
            << what;
    }
    // Without the footprint flag the relative footprint is left alone.
    gold->props.evalFlags &= ~0x200;
    MappingRecord m{};
    m.instance = gold, m.kind = MAP_PLAIN;
    ctx()->relativeFootprint = -1;
    At(&m, {1, 2, 3});
    EXPECT_EQ(ctx()->relativeFootprint, -1);
}

TEST_F(Mapping, APatchHitOnAPatchMaterialMapsByItsParameters)
{
    MaterialInstance *wood = Instance("wood");
    wood->props.materialFlags |= 0x100;
    wood->offsetU = 0.1, wood->scaleU = 10;
    wood->offsetV = 0.2, wood->scaleV = 20;
    PatchRecord patch{};
    patch.kind = RK_PATCH;
    patch.stepU = 0.5, patch.startU = 0.25, patch.stepV = 0.25, patch.startV = 0.5;
    HitRecord *hit = ctx()->bestHit;
    hit->u = 0.5, hit->v = 1.0;
    hit->tangentU = {0, 3, 0}, hit->tangentV = {0, 0, -2};
    RectangleDsc d{{{0, 0, 0}, {4, 0, 0}, {0, 2, 0}, {0, 0, 1}}};
    MappingRecord *m = Record(Mapper(ObjectType::Rectangle, &d));
    ASSERT_NE(m, nullptr);
    EXPECT_COORDS(At(m, {9, 9, 9}, &patch), (Coordinates{4.0, 11.0, 0.0}), 1e-12, "patch parameters");
    EXPECT_DOUBLE_EQ(ctx()->bumpTangentU.y, 1.0);
    EXPECT_DOUBLE_EQ(ctx()->bumpTangentV.z, -1.0);
    // Any other record, or a material without the patch flag, maps by the shape.
    PatchRecord other = patch;
    other.kind = RK_SPHERE;
    EXPECT_COORDS(At(m, {1, 1, 0}, &other), (Coordinates{32, 16, 0}), 1e-9, "not a patch");
    wood->props.materialFlags &= ~0x100;
    EXPECT_COORDS(At(m, {1, 1, 0}, &patch), (Coordinates{32, 16, 0}), 1e-9, "no patch flag");
}

TEST_F(Mapping, WhatGetsNoRecordAndWhatGetsAnUnmappedOne)
{
    RectangleDsc d{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    ObjectNode *untagged = Prim(root_, ObjectType::Rectangle, &d, OF_MAPPING);
    EXPECT_EQ(CreateMappingRecord(ctx(), untagged), nullptr) << "no \"SMAT\"";
    EXPECT_EQ(CreateMappingRecord(ctx(), Mapper(ObjectType::Rectangle, &d, "nosuch")), nullptr) << "no instance";
    // A material that needs no coordinates gets a record of kind 0.
    MappingRecord *bare = Record(Mapper(ObjectType::Rectangle, &d, "bare"));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->kind, MAP_NONE);
    EXPECT_EQ(bare->instance, Instance("bare"));
    // An exhausted pool is told apart from a missing material: an empty
    // pool and no budget left for its first block.
    const RenderPool kept = ctx()->mainPool;
    PoolReset(&ctx()->mainPool);
    ctx()->settings.memoryBudget = 0;
    bool noMemory = false;
    EXPECT_EQ(CreateMappingRecord(ctx(), Mapper(ObjectType::Rectangle, &d), &noMemory), nullptr);
    EXPECT_TRUE(noMemory);
    ctx()->mainPool = kept;
}

TEST_F(Mapping, DegenerateShapesLeaveTheirScalesAtZeroWithInfiniteInverses)
{
    EllipseDsc flat{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, 0, 0, 0};
    MappingRecord *m = Record(Mapper(ObjectType::Ellipse, &flat));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->yScale, 0.0);
    EXPECT_TRUE(std::isinf(m->invYScale));
    EXPECT_TRUE(std::isinf(m->invExtent));
    Coordinates c = At(m, {1, 1, 1});
    EXPECT_FALSE(std::isnan(c.x) || std::isnan(c.y) || std::isnan(c.z));
    // An arc of no angle spreads nothing across.
    EllipseDsc arc{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, 0, 1.0, 1.0};
    m = Record(Mapper(ObjectType::Ellipse, &arc, "wood", OF_SECTOR));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->xScale, 0.0);
    EXPECT_FALSE(std::isnan(At(m, {0, 1, 0}).x));
}

// ---- the layer lists of the render tree -------------------------------

std::vector<std::string> LayerNames(const RenderNode *node)
{
    std::vector<std::string> names;
    for (const LayerCell *cell = node->layers; cell; cell = cell->next)
        names.emplace_back(static_cast<const MappingRecord *>(cell->mapping)->instance->name);
    return names;
}

TEST_F(Mapping, MappingObjectsLayTheirRecordsOnEveryObjectOfTheirLevelAndBelow)
{
    using Names = std::vector<std::string>;
    RectangleDsc d{{{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {0, 0, -1}}};
    ObjectNode *outer = Sphere(root_, {0, 0, 10}, 1);
    Mapper(ObjectType::Rectangle, &d, "wood");
    ObjectNode *level = Level(root_, 0);
    ObjectNode *inner = Sphere(level, {3, 0, 10}, 1);
    ObjectNode *gold = Prim(level, ObjectType::Rectangle, &d, OF_MAPPING);
    SetText(gold, kTagSmat, "gold");
    Sphere(level, {-3, 0, 10}, 1);
    (void)outer, (void)inner;
    ASSERT_EQ(BuildRenderTree(ctx(), root_), RENDER_DONE);
    std::vector<Names> lists;
    for (RenderNode *node = ctx()->tree; node; node = node->next) {
        if (node->members) {
            for (RenderNode *m = node->members; m; m = m->next)
                lists.push_back(LayerNames(m));
            EXPECT_EQ(node->layers, nullptr) << "a level passes its layers to its members";
        } else {
            lists.push_back(LayerNames(node));
        }
    }
    // The inner level's own mapping first, then the outer level's; the
    // mapping objects are no nodes.
    EXPECT_EQ(lists, (std::vector<Names>{{"wood"}, {"gold", "wood"}, {"gold", "wood"}}));
}

TEST_F(Mapping, AMappingLevelGivesItsChildrensRecordsInOrderWithTheTimeInForce)
{
    RectangleDsc d{{{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {0, 0, -1}}};
    // A method node carries the time its siblings are evaluated at.
    ObjectNode *timed = Level(root_, 0);
    timed->tool = 1;
    V3 at{0.25, 0, 0};
    TagSet(&timed->tags, kTagVtim, &at);
    Sphere(timed, {0, 0, 10}, 1);
    ObjectNode *maps = Level(root_, 0, OF_MAPPING);
    for (const char *name : {"gold", "nosuch", "wood"}) {
        ObjectNode *n = Prim(maps, ObjectType::Rectangle, &d);
        SetText(n, kTagSmat, name);
    }
    Sphere(root_, {3, 0, 10}, 1);
    ASSERT_EQ(BuildRenderTree(ctx(), root_), RENDER_DONE);
    ASSERT_NE(ctx()->tree, nullptr);
    RenderNode *last = ctx()->tree;
    while (last->next)
        last = last->next;
    EXPECT_EQ(LayerNames(last), (std::vector<std::string>{"gold", "wood"}));
    for (const LayerCell *cell = last->layers; cell; cell = cell->next)
        EXPECT_DOUBLE_EQ(static_cast<const MappingRecord *>(cell->mapping)->time, 0.25);
}

}  // namespace

namespace {

// Links are resolved in the engine's scene: the fixture's tree stands in
// for it while the test runs.
class MappingLinks : public Mapping {
protected:
    void SetUp() override
    {
        Mapping::SetUp();
        g_vorn->sceneRoot = root_;
    }
    void TearDown() override
    {
        g_vorn->sceneRoot = nullptr;
        Mapping::TearDown();
    }
    ObjectNode *Link(ObjectNode *parent, const char *side)
    {
        ObjectNode *n = AddNode(parent, TypeId(ObjectType::Link), "link");
        n->flag |= OF_MAPPING;
        SetText(n, kTagSide, side);
        return n;
    }
};

TEST_F(MappingLinks, ALinkLaysTheRecordOfTheMappingObjectItStandsFor)
{
    RectangleDsc d{{{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {0, 0, -1}}};
    ObjectNode *here = Level(root_, 0);
    Sphere(here, {0, 0, 10}, 1);
    Sphere(here, {2, 0, 10}, 1);
    Link(here, "m1");
    ObjectNode *there = Level(root_, 0);
    Sphere(there, {-2, 0, 10}, 1);
    Sphere(there, {-4, 0, 10}, 1);
    ObjectNode *target = Prim(there, ObjectType::Rectangle, &d, OF_MAPPING);
    SetText(target, kTagSmat, "gold");
    SetText(target, kTagSide, "m1");
    ASSERT_EQ(BuildRenderTree(ctx(), root_), RENDER_DONE);
    int withGold = 0;
    for (RenderNode *level = ctx()->tree; level; level = level->next)
        for (RenderNode *m = level->members; m; m = m->next)
            withGold += LayerNames(m) == std::vector<std::string>{"gold"};
    EXPECT_EQ(withGold, 4) << "the link's level and the target's own";
}

TEST_F(MappingLinks, ALinkBackToItsOwnMappingLevelIsPassedOver)
{
    RectangleDsc d{{{0, 0, 5}, {1, 0, 5}, {0, 1, 5}, {0, 0, -1}}};
    ObjectNode *maps = Level(root_, 0, OF_MAPPING);
    SetText(maps, kTagSide, "loop");
    Link(maps, "loop");
    ObjectNode *rect = Prim(maps, ObjectType::Rectangle, &d);
    SetText(rect, kTagSmat, "gold");
    Sphere(root_, {0, 0, 10}, 1);
    ASSERT_EQ(BuildRenderTree(ctx(), root_), RENDER_DONE);
    ASSERT_NE(ctx()->tree, nullptr);
    EXPECT_EQ(LayerNames(ctx()->tree), std::vector<std::string>{"gold"});
}

}  // namespace
