// Light buffers: the sector maps and hierarchy of one light over a few
// spheres, the default light, the sector count the budget buys (rounding,
// cap, mesh reserve, products too large for 32 bits) with the fall-back to
// caster spheres, and records without a bound kept on the near list.
#include "light_scene_records.h"
#include "render_scene_fixture.h"

#include "model/render_settings.h"
#include "ren/light_record.h"
#include "ren/render_memory.h"
#include "ren/render_record.h"
#include "ren/setup/clip_lists.h"
#include "ren/setup/coverage_mask.h"
#include "ren/setup/item_lists.h"
#include "ren/setup/light_buffers.h"
#include "ren/trace/shadow_tests.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

class LightBuffers : public RenderScene {
protected:
    void SetUp() override
    {
        RenderScene::SetUp();
        ctx()->settings.renderMode = RENDER_LIGHTS_SHADOWS;
        tail_ = &ctx()->boundedRecords;
    }
    SphereRecord *AddSphere(V3 c, double r) { return AppendBoundedSphere(ctx(), tail_, c, r); }
    LightRecord *AddLight(V3 at)
    {
        LightRecord *l = AddOneSampleLight(ctx(), at);
        l->shadow = SHADOW_TESTED;
        return l;
    }
    // Leaves room in the main pool's block so that the small records of a
    // test are not charged to a tight budget, then sets the budget.
    void Budget(int32_t bytes)
    {
        ASSERT_NE(PoolAlloc(ctx(), &ctx()->mainPool, 8), nullptr);
        ctx()->settings.memoryBudget = bytes;
    }
    static bool Bit(const uint32_t *map, int row, int column) { return (map[row] & (0x80000000u >> column)) != 0; }

    RenderRecord **tail_ = nullptr;
};

TEST_F(LightBuffers, SectorMapsAndHierarchyOfOneLightOverSpheres)
{
    LightRecord *light = AddLight({0, 0, 0});
    AddSphere({0, 0, 20}, 1);
    AddSphere({0, 0, 10}, 1);
    AddSphere({6, 0, 14}, 1);
    AddSphere({0, 0, 1}, 3);  // holds the light
    ASSERT_EQ(BuildLightBuffers(ctx()), 0);
    EXPECT_EQ(ctx()->shadowTest, &ShadowTestBuffered);
    EXPECT_EQ(ctx()->sectorCount, 128);
    EXPECT_EQ(ctx()->sectorMapBytes, 512);
    EXPECT_EQ(ctx()->sectorWrapLimit, 254);
    EXPECT_DOUBLE_EQ(ctx()->sectorHalf, 64.0);
    ASSERT_NE(light->nearList, nullptr);
    EXPECT_EQ(light->nearList->next, nullptr);
    EXPECT_DOUBLE_EQ(light->nearList->nearDistance, 2.0);

    // The far chain ascends in near distance; every item has a map.
    int count = 0;
    double last = 0;
    for (RenderItem *i = light->farList.first; i; i = i->next, ++count) {
        EXPECT_GE(i->nearDistance, last);
        last = i->nearDistance;
        EXPECT_NE(reinterpret_cast<LightItem *>(i)->sectorMap, nullptr);
    }
    EXPECT_EQ(count, 3);
    auto *nearest = reinterpret_cast<LightItem *>(light->farList.first);
    EXPECT_DOUBLE_EQ(nearest->item.nearDistance, 9.0);
    EXPECT_DOUBLE_EQ(nearest->tangent, std::sqrt(99.0));

    // Each sphere covers the cell of its centre's direction in the light's
    // sector frame, and not the cells on the far side of the light.
    const V3 *f = light->sectorFrame;
    for (RenderItem *i = light->farList.first; i; i = i->next) {
        const auto *item = reinterpret_cast<LightItem *>(i);
        const V3 &v = item->offset;
        const double a = v.x * f[0].x + v.y * f[0].y + v.z * f[0].z;
        const double b = v.x * f[1].x + v.y * f[1].y + v.z * f[1].z;
        const double c = v.x * f[2].x + v.y * f[2].y + v.z * f[2].z;
        const double phi = std::atan2(b, a), psi = std::asin(c / std::sqrt(a * a + b * b + c * c));
        const int row = static_cast<int>(std::lround(light->rowScale * phi + 64.0));
        const int column = static_cast<int>(std::lround(16.0 + light->columnScale * psi));
        ASSERT_TRUE(row >= 0 && row < 128 && column >= 0 && column < 32);
        EXPECT_TRUE(Bit(item->sectorMap, row, column));
        EXPECT_FALSE(Bit(item->sectorMap, (row + 64) % 128, column));
    }
    EXPECT_FALSE(Bit(nearest->sectorMap, 64, 0));

    // The root's map is the OR of every item's map.
    ASSERT_NE(light->groupRoot, nullptr);
    const auto *root = static_cast<const uint32_t *>(light->groupRoot->map);
    for (int row = 0; row < 128; ++row) {
        uint32_t all = 0;
        for (RenderItem *i = light->farList.first; i; i = i->next)
            all |= reinterpret_cast<LightItem *>(i)->sectorMap[row];
        EXPECT_EQ(root[row], all) << row;
    }
}

TEST_F(LightBuffers, DefaultLightWhenTheSceneHasNone)
{
    ctx()->settings.flags |= RS_DEFAULT_LIGHT;
    ctx()->settings.viewLight = 8;
    ctx()->axisU = V3{1, 0, 0};
    ctx()->viewDir = V3{0, 0, 1};
    ctx()->aimDistance = 5;
    AddSphere({0, 0, 10}, 1);
    ASSERT_EQ(BuildLightBuffers(ctx()), 0);
    const LightRecord *l = ctx()->lights;
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->next, nullptr);
    EXPECT_DOUBLE_EQ(l->samplePosition.x, 10.0);
    EXPECT_DOUBLE_EQ(l->samplePosition.y, -10.0);
    EXPECT_DOUBLE_EQ(l->samplePosition.z, -5.0);
    EXPECT_EQ(l->colour[0], 200u);
    EXPECT_EQ(l->shadow, SHADOW_TESTED);
    EXPECT_NE(l->farList.first, nullptr);

    // In mode 3 the default light is never shadow-tested: no items.
    ctx()->lights = nullptr;
    ctx()->settings.renderMode = RENDER_LIGHTS;
    ASSERT_EQ(BuildLightBuffers(ctx()), 0);
    ASSERT_NE(ctx()->lights, nullptr);
    EXPECT_EQ(ctx()->lights->shadow, SHADOW_NEVER);
    EXPECT_EQ(ctx()->lights->farList.first, nullptr);
}

// One light and one caster: 24 + 1 bytes per sector after 136 for the lists.
TEST_F(LightBuffers, SectorCountFromTheBudget)
{
    struct Case {
        int32_t budget;
        int16_t mesh;
        int sectors;     // 0: unbuffered
    } cases[] = {
        {1000, 0, 40},
        {336, 0, 12},      // 13 rounded down to a multiple of 4
        {25 * 131, 0, 128},
        {25 * 400, 0, 128},
        {335, 0, 0},       // 7 at the first estimate
        {900336, 1, 12},   // the patch-cache reserve of a scene with a mesh stays
        {100, 0, 0},       // below the reserves: no wrap to a negative count
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.budget);
        FreeRenderPools(ctx());
        ResetRenderPools(ctx());
        ctx()->lights = nullptr;
        ctx()->boundedRecords = nullptr;
        ctx()->casterCount = 0;
        ctx()->sectorCount = 0;
        ctx()->casterSpheres = nullptr;
        ctx()->unboundedCasters = nullptr;
        ctx()->meshPresent = c.mesh;
        tail_ = &ctx()->boundedRecords;
        ctx()->settings.memoryBudget = 100000000;
        LightRecord *light = AddLight({0, 0, 0});
        SphereRecord *s = AddSphere({0, 0, 10}, 1);
        Budget(c.budget);
        ASSERT_EQ(BuildLightBuffers(ctx()), 0);
        if (c.sectors) {
            EXPECT_EQ(ctx()->sectorCount, c.sectors);
            EXPECT_NE(light->groupRoot, nullptr);
        } else {
            EXPECT_GE(ctx()->sectorCount, 0);
            EXPECT_LT(ctx()->sectorCount, 8);
            // The lone caster is tested through the unbounded list.
            auto *caster = static_cast<CasterNode *>(ctx()->unboundedCasters);
            ASSERT_NE(caster, nullptr);
            EXPECT_EQ(caster->record, s);
            EXPECT_EQ(ctx()->casterSpheres, nullptr);
        }
    }
}

TEST_F(LightBuffers, MoreCastersThanTheLargestMapHasCellsTakeTheSphereTreeWhateverTheBudget)
{
    for (const int casters : {kMostMappedCasters, kMostMappedCasters + 1}) {
        SCOPED_TRACE(casters);
        FreeRenderPools(ctx());
        ResetRenderPools(ctx());
        ctx()->lights = nullptr;
        ctx()->boundedRecords = nullptr;
        ctx()->casterSpheres = nullptr;
        ctx()->unboundedCasters = nullptr;
        tail_ = &ctx()->boundedRecords;
        LightRecord *light = AddLight({0, 0, 0});
        for (int i = 0; i < 3; ++i)
            AddSphere({i * 3.0, 0, 10}, 1);
        ctx()->casterCount = casters;
        ctx()->settings.memoryBudget = INT32_MAX;
        ASSERT_EQ(BuildLightBuffers(ctx()), 0);
        if (casters <= kMostMappedCasters) {
            EXPECT_EQ(ctx()->shadowTest, &ShadowTestBuffered);
            EXPECT_NE(light->groupRoot, nullptr);
        } else {
            EXPECT_EQ(ctx()->shadowTest, &ShadowTestUnbuffered);
            EXPECT_EQ(light->farList.first, nullptr);
            EXPECT_NE(ctx()->casterSpheres, nullptr);
        }
    }
}

// The largest sphere of the lowest level of a caster-sphere tree (radii
// squared), and how many casters the tree holds.
void LowestSpheres(const BoundSphere *sphere, double *largest, int *casters)
{
    if (sphere->childRecords) {
        *largest = std::max(*largest, sphere->radius);
        *casters += sphere->childCount;
        return;
    }
    const auto *child = static_cast<const BoundSphere *>(sphere->firstChild);
    for (int i = 0; i < sphere->childCount && child; ++i, child = child->next)
        LowestSpheres(child, largest, casters);
}

TEST_F(LightBuffers, TheCastersOfABigMeshAreGroupedWhereTheyLieAndAFloorUnderThemApart)
{
    // Two clusters of small casters far apart, alternating in the list (as
    // the runs of a mesh's triangles wind around it), and one caster under
    // both as wide as their whole spread.
    LightRecord *light = AddLight({0, 0, 0});
    const int n = kMostMappedCasters + 10;
    for (int i = 0; i < n; ++i)
        AddSphere({(i % 2) * 50.0 + (i / 2 % 20) * 0.1, (i / 40) * 0.1, 10}, 0.05);
    SphereRecord *floor = AddSphere({25, 0, 12}, 60);
    ctx()->casterCount = n + 1;
    ctx()->settings.memoryBudget = INT32_MAX;
    ASSERT_EQ(BuildLightBuffers(ctx()), 0);
    EXPECT_EQ(light->farList.first, nullptr);
    ASSERT_NE(ctx()->casterSpheres, nullptr);
    auto *apart = static_cast<CasterNode *>(ctx()->unboundedCasters);
    ASSERT_NE(apart, nullptr);
    EXPECT_EQ(apart->record, floor);
    EXPECT_EQ(apart->next, nullptr);
    double largest = 0.0;
    int casters = 0;
    LowestSpheres(ctx()->casterSpheres, &largest, &casters);
    EXPECT_EQ(casters, n);
    // In list order the first pair of every sphere would span both clusters.
    EXPECT_LT(largest, 3.0 * 3.0);
}

TEST_F(LightBuffers, CasterSpheresWhenTheProductsExceedThirtyTwoBits)
{
    // 136 * 30000 * 2000000 wraps in 32 bits; the estimate must see it is
    // far beyond the budget.
    LightRecord *light = AddLight({0, 0, 0});
    light->sampleCount = 30000;
    for (int i = 0; i < 12; ++i)
        AddSphere({i * 100.0, 0, 10}, 1);
    RenderRecord *unbounded = NewRecord<RenderRecord>(ctx(), nullptr, 0);
    unbounded->kind = RK_PATCH;
    *tail_ = unbounded;
    ctx()->casterCount = 2000000;
    ctx()->settings.memoryBudget = 2147483647;
    ASSERT_EQ(BuildLightBuffers(ctx()), 0);
    EXPECT_EQ(light->farList.first, nullptr);
    ASSERT_NE(ctx()->casterSpheres, nullptr);
    EXPECT_EQ(ctx()->shadowTest, &ShadowTestUnbuffered);
    auto *caster = static_cast<CasterNode *>(ctx()->unboundedCasters);
    ASSERT_NE(caster, nullptr);
    EXPECT_EQ(caster->record, unbounded);
    EXPECT_EQ(caster->next, nullptr);
    // Radii end squared; the tree holds all twelve bounded casters.
    const BoundSphere *root = ctx()->casterSpheres;
    EXPECT_EQ(root->next, nullptr);
    EXPECT_GT(root->radius, 500.0 * 500.0);
}

TEST_F(LightBuffers, RecordsWithoutABoundStayOnTheNearList)
{
    LightRecord *light = AddLight({0, 0, 0});
    AddSphere({0, 0, 10}, 1);
    RenderRecord *patch = NewRecord<RenderRecord>(ctx(), nullptr, 0);
    patch->kind = RK_PATCH;
    patch->centre = V3{0, 0, 30};
    *tail_ = patch;
    ASSERT_EQ(BuildLightBuffers(ctx()), 0);
    ASSERT_NE(light->nearList, nullptr);
    EXPECT_EQ(light->nearList->record, patch);
    EXPECT_EQ(light->nearList->nearDistance, 0.0);
    ASSERT_NE(light->farList.first, nullptr);
    EXPECT_EQ(light->farList.first->next, nullptr);
}

TEST_F(LightBuffers, RowsWrapAndTopColumnsFillEveryRow)
{
    ctx()->sectorCount = 8;
    ctx()->sectorWrapLimit = 14;
    uint32_t map[8] = {};
    SetSectorBits(ctx(), map, 3, -2, 4, 1);
    for (int row : {6, 7, 0, 1})
        EXPECT_EQ(map[row], (0x80000000u >> 3) | (0x80000000u >> 4)) << row;
    EXPECT_EQ(map[2], 0u);
    uint32_t all[8] = {};
    SetSectorBits(ctx(), all, -1, 0, 5, 7);  // a column outside: every column
    for (uint32_t w : all)
        EXPECT_EQ(w, 0xFFFFFFFFu);
}


// Quadric casters from the shape builders: each light item holds the terms
// the primary-ray item of the same record would hold with the eye at the
// light sample, and the quadrics get sector maps like any bounded caster.
TEST_F(LightBuffers, QuadricCastersTakeTheirPrimaryTermsFromTheSample)
{
    auto cyl = [](V3 o, V3 a1, V3 a2, V3 e0, V3 e1) {
        return CylinderDsc{o, a1, a2, {0, 0, 1}, e0, {1, 0, 0}, {0, 1, 0}, e1, {1, 0, 0}, {0, 1, 0}, 0, 0};
    };
    const CylinderDsc round = cyl({0, 0, 10}, {1, 0, 0}, {0, 1, 0}, {0, 0, 9}, {0, 0, 11});
    const CylinderDsc oval = cyl({4, 0, 12}, {1, 0, 0}, {0, 0.5, 0}, {4, 0, 11}, {4, 0, 13});
    const CylinderDsc hyp = cyl({-4, 1, 12}, {1, 0, 0}, {0, 1, 0}, {-4, 1, 11}, {-4, 1, 13});
    const CylinderDsc hyp3 = cyl({-4, -3, 14}, {1, 0, 0}, {0, 0.5, 0}, {-4, -3, 13}, {-4, -3, 15});
    const ConeDsc cone{{2, 3, 8}, {1, 0, 0}, {0, 1, 0}, {0, 0, 2}, {2, 3, 10}, {1, 0, 0}, {0, 1, 0}, 0, 0};
    const ConeDsc ovalCone{{-2, 3, 8}, {1, 0, 0}, {0, 0.5, 0}, {0, 0, 2}, {-2, 3, 10}, {1, 0, 0}, {0, 1, 0}, 0, 0};
    const EllipsoidDsc spheroid{{0, -4, 16}, {1, 0, 0}, {0, 2, 0}, {0, 0, 1}, 0, 0};
    const EllipsoidDsc ellipsoid{{3, -4, 18}, {1, 0, 0}, {0, 2, 0}, {0, 0, 3}, 0, 0};
    Prim(root_, ObjectType::Cylinder, &round);
    Prim(root_, ObjectType::Cylinder, &oval);
    Prim(root_, ObjectType::Hyperboloid, &hyp);
    Prim(root_, ObjectType::Hyperboloid, &hyp3);
    Prim(root_, ObjectType::Cone, &cone);
    Prim(root_, ObjectType::Cone, &ovalCone);
    Prim(root_, ObjectType::Ellipsoid, &spheroid);
    Prim(root_, ObjectType::Ellipsoid, &ellipsoid);
    ASSERT_EQ(Build(), RENDER_DONE);
    RenderRecord *last = nullptr;
    ASSERT_EQ(BuildClipLists(ctx(), ctx()->tree, &ctx()->boundedRecords, &last, 0), BUILD_DONE);
    const V3 sample{1.5, -2.0, -3.0};
    std::vector<int> kinds;
    for (RenderRecord *r = ctx()->boundedRecords; r; r = r->next) {
        if (r->kind < RK_CYLINDER || r->kind > RK_ELLIPSOID)
            continue;
        kinds.push_back(r->kind / 10 * 10);
        LightItem *light = nullptr;
        ASSERT_EQ(LightItemForRecord(ctx(), &sample, r, &light), 1);
        ASSERT_NE(light, nullptr) << int{r->kind};
        const V3 centre = r->centre;
        r->centre = V3{centre.x - sample.x, centre.y - sample.y, centre.z - sample.z};
        RenderItem *primary = nullptr;
        ASSERT_EQ(SetupRayItem(ctx(), r, &primary), 1);
        r->centre = centre;
        ASSERT_NE(primary, nullptr);
        double terms[kMaxQuadricTerms];
        const int n = QuadricRayTerms(r, light->offset, terms);
        ASSERT_GE(n, 2) << int{r->kind};
        for (int i = 0; i < n; ++i) {
            EXPECT_DOUBLE_EQ(LightItemTerms(light)[i], ItemTerms(primary)[i]) << int{r->kind} << " term " << i;
            EXPECT_DOUBLE_EQ(terms[i], ItemTerms(primary)[i]) << int{r->kind} << " term " << i;
        }
        if (r->boundRadius > 0.0) {
            EXPECT_GT(light->item.nearDistance, 0.0) << int{r->kind};
        }
    }
    std::sort(kinds.begin(), kinds.end());
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    EXPECT_EQ(kinds, (std::vector<int>{130, 140, 150, 160, 170, 180, 190, 200}));

    // With a light the quadrics are buffered in sector maps.
    LightRecord *light = AddLight(sample);
    ctx()->casterCount = 0;
    for (RenderRecord *r = ctx()->boundedRecords; r; r = r->next)
        ++ctx()->casterCount;
    ASSERT_EQ(BuildLightBuffers(ctx()), 0);
    EXPECT_GE(ctx()->sectorCount, 8);
    EXPECT_EQ(ctx()->casterSpheres, nullptr);
    int mapped = 0;
    for (RenderItem *i = light->farList.first; i; i = i->next)
        if (i->record->kind >= RK_CYLINDER && i->record->kind <= RK_ELLIPSOID) {
            EXPECT_NE(reinterpret_cast<LightItem *>(i)->sectorMap, nullptr);
            ++mapped;
        }
    EXPECT_GT(mapped, 0);
    EXPECT_NE(light->groupRoot, nullptr);
}

}  // namespace
