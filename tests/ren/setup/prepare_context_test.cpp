// The set-up sequence on small scenes with a test output that accepts the
// attach and the open: camera and grid values, the records it files, the
// refusals of a camera on its aim point and of out-of-range settings, and
// one scene prepared under budgets that switch between sector maps and
// caster spheres, band heights and triangle batches.
#include "ren/setup/prepare_context.h"

#include "../../model/engine_fixture.h"
#include "../../model/scene_builder.h"
#include "core/class_calls.h"
#include "core/vector_ops.h"
#include "model/description.h"
#include "model/message_id.h"
#include "model/object_tree.h"
#include "model/render_settings.h"
#include "pictures/picture.h"
#include "pictures/post_processor.h"
#include "ren/light_record.h"
#include "ren/render_context.h"
#include "ren/render_entry.h"
#include "ren/render_node.h"
#include "ren/render_record.h"
#include "ren/setup/coverage_mask.h"
#include "ren/setup/item_lists.h"
#include "ren/setup/light_buffers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <memory>
#include <vector>

namespace {

// Prepares scenes built in memory and reads the finished RenderContext directly, with no picture
// traced. A small output class registered for each test takes the place of a real output, and
// g_opens counts the opens that reach it. Setup owns the settings, the context and the scene; a
// test changes the settings, adds objects and calls Run, which ends at the first stage that does
// not return RENDER_DONE. BudgetInvariance instead prepares one scene several times, each time in
// a new context, and reduces the result to a Prepared that can be compared across budgets.
constexpr unsigned kOpenOutputId = 991;
int g_opens = 0;

intptr_t OpenOutputDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    auto *self = static_cast<PostProcessor *>(object);
    switch (message) {
    case RO_ATTACH: {
        uintptr_t g = 0;
        // The tag value is a pointer carried as an integer and is used without a test below, so an
        // attach has to carry RO_GEOMETRY.
        TagVal(reinterpret_cast<const ArgTag *>(argument), RO_GEOMETRY, &g);
        auto *geometry = reinterpret_cast<RenOutGeometry *>(g);
        // The output goes in at the head of the chain. Its next link must take the old head before
        // chainHead is overwritten, or outputs attached earlier would be lost.
        self->next = geometry->chainHead;
        geometry->chainHead = object;
        return 1;
    }
    case RO_OPEN:
        ++g_opens;
        return 1;
    case RO_CLOSE:
        return 1;
    default:
        // Whatever is not answered above goes to the parent class, including the MSG_DELETE that
        // TearDown sends to free the object.
        return VnInherit(cls, object, message, argument);
    }
}

class Setup : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The class must exist before the output object is created from its id further down. Its
        // instances have the size of a PostProcessor because the dispatcher casts them to one, and
        // the closing 0 ends the tag list.
        ASSERT_NE(ClCreateTags(0, CLTAG_DISPATCHER, &OpenOutputDispatch, CLTAG_NAME, "Open output", CLTAG_ID,
                               kOpenOutputId, CLTAG_SIZE, sizeof(PostProcessor), 0),
                  nullptr);
        // The counter is a global that outlives the fixture, so without this a test would see the
        // opens of the one before it.
        g_opens = 0;
        settings_ = std::make_unique<RenderSettings>();
        DefaultRenderSettings(settings_.get());
        VnNewList(&settings_->filterCopies);
        settings_->memoryBudget = 100000000;
        settings_->renderMode = RENDER_SHADED;
        settings_->outputObject = ObjCreateTags(kOpenOutputId, 0);
        // The eye is 10 units from its aim and looks along +z with x as the horizontal axis, so an
        // object at the world origin ends up at depth 10.
        settings_->cameraPos = V3{0, 0, -10};
        settings_->aimPoint = V3{0, 0, 0};
        settings_->cameraAxis = V3{1, 0, 0};
        context_ = std::make_unique<RenderContext>();
        // The pools are made valid before any step that can fail, because TearDown closes this
        // context even when the test ended in a refusal.
        ResetRenderPools(ctx());
        scene_ = AddNode(nullptr, 2, "root");
    }
    void TearDown() override
    {
        // The render is closed first, while its output object still exists to be told RO_CLOSE;
        // the base fixture is torn down last, after every object is gone.
        CloseRender(ctx(), RENDER_DONE);
        ObjFree(scene_);
        if (settings_->outputObject)
            VnSendMsg(settings_->outputObject, MSG_DELETE, 0);
        EngineFixture::TearDown();
    }
    RenderContext *ctx() { return context_.get(); }
    ObjectNode *Sphere(V3 c, double r)
    {
        ObjectNode *n = AddNode(scene_, TypeId(ObjectType::Ellipsoid), "ball");
        PrimRecord *p = GivePrim(n);
        p->r = 200, p->g = 100, p->b = 50;
        EllipsoidDsc d = BallDsc(c, r);
        // This is an EXPECT because the ASSERT macros return without a value and cannot be used in
        // a function that returns a node.
        EXPECT_EQ(CreateDescription(n, &d), 1);
        return n;
    }
    int Run()
    {
        const int outputs = SetupRenderOutputs(ctx(), settings_.get());
        if (outputs != RENDER_DONE)
            return outputs;
        // The root is only the container, so the list handed over starts at its first child.
        return PrepareRenderContext(ctx(), scene_->child);
    }
    std::unique_ptr<RenderSettings> settings_;
    std::unique_ptr<RenderContext> context_;
    ObjectNode *scene_ = nullptr;
};

TEST_F(Setup, SpheresInFrontOfTheCamera)
{
    // The centres run from x = -1.0 to 1.0 in steps of 0.5; with a radius of 0.2 neighbours stay
    // 0.1 apart and do not touch.
    for (int i = 0; i < 5; ++i)
        Sphere({i * 0.5 - 1.0, 0, 0}, 0.2);
    ASSERT_EQ(Run(), RENDER_DONE);
    EXPECT_EQ(g_opens, 1);
    EXPECT_EQ(ctx()->outputsOpened, 1);
    EXPECT_EQ(ctx()->recordTotal, 5);
    // The scene is in render space: the eye at the origin, the spheres 10 ahead.
    int n = 0;
    // A sphere may be filed in this bucket or in the plain list, so n runs on through both loops
    // and only the sum has to be 5.
    for (RenderItem *i = ctx()->firstBucket.first; i; i = i->next, ++n)
        EXPECT_NEAR(i->record->centre.z, 10.0, 1e-9);
    for (RenderItem *i = ctx()->plainItems; i; i = i->next, ++n)
        EXPECT_NEAR(i->record->centre.z, 10.0, 1e-9);
    EXPECT_EQ(n, 5);
    // The exact comparison holds because the view vector (0, 0, 10) divided by its length 10 gives
    // exactly 1.
    EXPECT_EQ(ctx()->viewDir.z, 1.0);
    EXPECT_NEAR(ctx()->aimDistance, 10.0, 1e-12);
    // 640 x 512: grid shift 2 and 160 x 128 cells.
    EXPECT_EQ(ctx()->shiftX, 2);
    EXPECT_EQ(ctx()->gridW, 160);
    EXPECT_EQ(ctx()->gridH, 128);
    // The limit is eight times the reflection depth, with depth 0 counted as 1: a depth of 4 gives
    // 32, a depth of 0 gives 8.
    EXPECT_EQ(ctx()->reflectLimit, settings_->reflectDepth ? settings_->reflectDepth * 8 : 8);
    EXPECT_EQ(ctx()->largeTrisetCount, 0);
    EXPECT_NE(ctx()->row, nullptr);
    EXPECT_NE(ctx()->mediumCells, nullptr) << "shaded pictures trace media";
}

TEST_F(Setup, PreviewsNeedNoMediumCells)
{
    settings_->renderMode = RENDER_GREY;
    Sphere({0, 0, 0}, 1);
    ASSERT_EQ(Run(), RENDER_DONE);
    EXPECT_EQ(ctx()->mediumCells, nullptr);
    // This budget leaves room for masks of the whole grid, so the picture is a single band.
    EXPECT_EQ(ctx()->bandHeight, ctx()->gridH);
}

TEST_F(Setup, HorizontalAxisAlongTheViewStillGivesAFrame)
{
    // This axis is parallel to the view direction, so nothing is left of it once the part along
    // the view is removed. The set-up has to find another axis; the test asks only that it be of
    // unit length and square to the view, not which one it is.
    settings_->cameraAxis = V3{0, 0, 1};
    Sphere({0, 0, 0}, 1);
    ASSERT_EQ(Run(), RENDER_DONE);
    EXPECT_NEAR(VecLength(&ctx()->axisU), 1.0, 1e-12);
    EXPECT_NEAR(VecDot(&ctx()->axisU, &ctx()->viewDir), 0.0, 1e-12);
}

TEST_F(Setup, GradientBackgroundStartsAtTheWindowTopAndOddFieldsHalfARowLower)
{
    Sphere({0, 0, 0}, 1);
    settings_->flags |= RS_GRADIENT | RS_FIELD_RENDER;
    settings_->windowY = 10;
    settings_->windowH = 100;
    settings_->frame = 3;
    ASSERT_EQ(Run(), RENDER_DONE);
    const double H = ctx()->geometry.frameHeight;
    EXPECT_EQ(ctx()->gradientOn, 1);
    // The start is windowY 10 plus the half row that field rendering adds because frame 3 is odd.
    // It is divided by the frame height and not by the window's 100 rows, so a partial window
    // shows its own piece of the full gradient.
    EXPECT_DOUBLE_EQ(ctx()->gradientStart, 10.5 / H);
    EXPECT_DOUBLE_EQ(ctx()->gradientStep, 1.0 / H);
    EXPECT_EQ(ctx()->background2On, 0);
}

TEST_F(Setup, FramePicturesComeFromTheListScaledOverTheWholeFrame)
{
    Sphere({0, 0, 0}, 1);
    // No file is read for these pictures: the set-up finds them in the picture list by name, and
    // its scales need only their width and height.
    Picture *sky = NewPicture(), *world = NewPicture();
    std::strcpy(sky->fileName, "sky7.ppm");
    sky->width = 320, sky->height = 256;
    std::strcpy(world->fileName, "world.ppm");
    world->width = 600, world->height = 300;
    AddPicture(sky);
    AddPicture(world);
    settings_->flags |= RS_BACKGROUND_PICTURE | RS_ENV_MAP | RS_FIELD_RENDER;
    // The frame number replaces %d, so frame 7 asks for sky7.ppm, the name of the first picture in
    // the list.
    std::strcpy(settings_->backgroundName, "sky%d.ppm");
    std::strcpy(settings_->envMapName, "world.ppm");
    settings_->frame = 7;
    settings_->windowX = 64, settings_->windowY = 32;
    settings_->windowW = 100, settings_->windowH = 100;
    ASSERT_EQ(Run(), RENDER_DONE);
    ASSERT_EQ(ctx()->geometry.frameWidth, 640);
    ASSERT_EQ(ctx()->geometry.frameHeight, 512);
    EXPECT_EQ(ctx()->background, sky);
    const double *b = ctx()->backgroundScale;
    // Entries 0 and 2 are picture pixels per frame pixel, 320 / 640 and 256 / 512. Entries 1 and 3
    // are where the window starts in the picture: 64 * 0.5 = 32 across, and (32 + 0.5) * 0.5 =
    // 16.25 down.
    EXPECT_DOUBLE_EQ(b[0], 0.5);
    EXPECT_DOUBLE_EQ(b[1], 32.0);
    EXPECT_DOUBLE_EQ(b[2], 0.5);
    EXPECT_DOUBLE_EQ(b[3], 16.25) << "an odd field lies half a row lower";
    EXPECT_TRUE(ctx()->settings.flags & RS_BACKGROUND_PRESENT);
    EXPECT_EQ(ctx()->environment, world);
    // These scales turn angles into pixels: a full turn spans the 600 columns, a half turn the 300
    // rows. The divisors must have just these digits, since a more exact pi would differ by more
    // than EXPECT_DOUBLE_EQ allows.
    EXPECT_DOUBLE_EQ(ctx()->environmentScale[0], 600 / 6.283185308);
    EXPECT_DOUBLE_EQ(ctx()->environmentScale[1], 300 / 3.141592654);
    // The picture list is global, so it is emptied here; otherwise a later test could find these
    // pictures by name.
    FreeAllPictures();
}

TEST_F(Setup, RefusesACameraOnItsAimPointAndOutOfRangeSettings)
{
    Sphere({0, 0, 0}, 1);
    // With the eye on the aim point the view vector has length zero and gives no direction.
    settings_->aimPoint = settings_->cameraPos;
    EXPECT_EQ(Run(), RENDER_REFUSED);
    // The refusal has to come before any output is opened, so that nothing is started for a
    // picture that cannot be made.
    EXPECT_EQ(g_opens, 0);
}

TEST_F(Setup, OutOfRangeQualityIsRefusedAgain)
{
    for (int which = 0; which < 2; ++which) {
        CloseRender(ctx(), RENDER_DONE);
        context_ = std::make_unique<RenderContext>();
        ResetRenderPools(ctx());
        // The defaults are restored on each turn so that the antiAlias of 9 from the first turn is
        // gone when patchQuality is tried; each turn has one bad value.
        DefaultRenderSettings(settings_.get());
        settings_->renderMode = RENDER_SHADED;
        settings_->memoryBudget = 100000000;
        settings_->cameraPos = V3{0, 0, -10};
        if (which == 0)
            settings_->antiAlias = 9;
        else
            settings_->patchQuality = 11;
        EXPECT_EQ(Run(), RENDER_REFUSED) << which;
    }
}


// What the set-up makes of one scene under one memory budget, in terms that
// do not depend on how the budget was spent.
struct Prepared {
    // Unless this is RENDER_DONE the other fields keep their defaults, because Prepare returns
    // before it reads the context.
    int result = -1;
    int32_t sectors = 0, batchSize = 0;
    int16_t bandHeight = 0, gridH = 0;
    bool casterSpheres = false;
    int triangles = 0;                       // triangles the records stand for
    std::map<int, int> itemsByOwner;           // primary items per object (its place in the tree)
    // Cells are numbered y * gridW + x over the whole grid and not within a band, so contexts with
    // different band heights can be compared.
    std::vector<std::vector<bool>> coverage;   // per outlined item in order, every grid cell
    // Batching changes the number and order of the items, which makes the per-item masks
    // incomparable; the sum over an object still is.
    std::map<int, std::vector<bool>> ownerCoverage;  // the same ORed per object
    int castersSeen = 0;                       // casters the light reaches, by either route
    int records = 0;
    int rootMismatches = 0;                    // cells where the group root and its items disagree
};

// The casters under a caster sphere: its child-count children of the
// level's chain, caster nodes at the lowest level.
int CountSphereCasters(const BoundSphere *sphere)
{
    // childRecords tells what firstChild points to, caster nodes when set and smaller spheres when
    // not, so it must be tested before the cast.
    if (sphere->childRecords) {
        int n = 0;
        // The chain runs on into the children of the neighbouring spheres, so childCount has to
        // end the walk; going on to the null link would count casters more than once.
        for (auto *c = static_cast<const CasterNode *>(sphere->firstChild); c && n < sphere->childCount; c = c->next)
            ++n;
        return n;
    }
    int n = 0;
    const auto *child = static_cast<const BoundSphere *>(sphere->firstChild);
    // Each lower sphere adds the casters of its own subtree, so a sphere over two others with 3
    // and 4 casters gives 7.
    for (int i = 0; i < sphere->childCount && child; ++i, child = child->next)
        n += CountSphereCasters(child);
    return n;
}

// Scene must run once before the first Prepare. It appends to points_ and tris_, so a second call
// would add a second copy of the mesh data.
class BudgetInvariance : public Setup {
protected:
    void Scene()
    {
        // Shadows have to be on, because the tests count the casters that the light reaches.
        settings_->renderMode = RENDER_LIGHTS_SHADOWS;
        settings_->cameraPos = V3{0, 0, -40};
        settings_->width = 160, settings_->height = 120;
        settings_->windowW = 160, settings_->windowH = 120;
        // Four columns by three rows: x runs from -2.25 to 2.25, y from -1.5 to 1.5, and the depth
        // grows from 1.0 to 2.1, in front of the mesh.
        for (int i = 0; i < 12; ++i)
            Sphere({(i % 4) * 1.5 - 2.25, (i / 4) * 1.5 - 1.5, 1.0 + 0.1 * i}, 0.4);
        // The light is a sphere as well, yet it makes no primary item: the tests find 13 owners,
        // the twelve balls and the triset.
        ObjectNode *light = Sphere({6, 6, -8}, 0.1);
        light->flag |= OF_LIGHT;
        // 11 x 11 points make 10 x 10 squares of two triangles each, which is where the 200 in the
        // tests comes from.
        const int side = 11;
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i)
                points_.push_back(V3{i * 0.5 - 2.5, j * 0.5 - 2.5, 3.0 + 0.05 * i});
        for (int j = 0; j + 1 < side; ++j)
            for (int i = 0; i + 1 < side; ++i) {
                // a is the square's first corner, and the two triangles share the diagonal from a
                // + 1 to a + side. The first square gives (0, 1, 11) and (1, 12, 11).
                const auto a = static_cast<uint16_t>(j * side + i);
                tris_.push_back(Triangle{{a, uint16_t(a + 1), uint16_t(a + side)}, 90, 90, 90, 0, 0});
                tris_.push_back(Triangle{{uint16_t(a + 1), uint16_t(a + side + 1), uint16_t(a + side)}, 90, 90, 90, 0, 0});
            }
        ObjectNode *n = AddNode(scene_, TypeId(ObjectType::Triset), "mesh");
        GivePrim(n);
        TrisetDsc d{static_cast<uint16_t>(points_.size()), points_.data(), static_cast<uint16_t>(tris_.size()),
                    tris_.data(), 0, 0, nullptr};
        ASSERT_EQ(CreateDescription(n, &d), 1);
    }
    // The context stays open after the return, so a caller can go on reading ctx() until the next
    // Prepare closes it.
    Prepared Prepare(int32_t budget)
    {
        Prepared p;
        CloseRender(ctx(), RENDER_DONE);
        context_ = std::make_unique<RenderContext>();
        ResetRenderPools(ctx());
        settings_->memoryBudget = budget;
        // Preparation works on a copy so that scene_ is unchanged for the next budget. The copy is
        // freed before the results are read, also after a failure, so the code below may use only
        // what the context itself holds.
        ObjectNode *copy = ObjCopyFiltered(scene_);
        p.result = SetupRenderOutputs(ctx(), settings_.get());
        if (p.result == RENDER_DONE)
            p.result = PrepareRenderContext(ctx(), copy->child);
        ObjFree(copy);
        if (p.result != RENDER_DONE)
            return p;
        RenderContext *c = ctx();
        p.sectors = c->sectorCount;
        p.batchSize = c->largeTrisetCount;
        p.bandHeight = c->bandHeight;
        p.gridH = c->gridH;
        p.casterSpheres = c->casterSpheres || c->unboundedCasters;
        // Node addresses differ from one context to the next, so an object is known by its
        // position in the top-level list. A record whose owner is not in that list makes place.at
        // throw.
        std::map<const RenderNode *, int> place;
        int at = 0;
        for (const RenderNode *n = c->tree; n; n = n->next)
            place[n] = at++;
        auto count = [&](RenderItem *first) {
            for (RenderItem *i = first; i; i = i->next)
                ++p.itemsByOwner[place.at(i->record->owner)];
        };
        count(c->outlinedItems);
        count(c->plainItems);
        for (RenderRecord *list : {c->boundedRecords, c->unboundedRecords})
            for (const RenderRecord *r = list; r; r = r->next) {
                ++p.records;
                // In a batch record sideFlag holds the number of triangles it stands for; counting
                // records alone would fall short of 200 as soon as faces are batched.
                if (r->kind == RK_TRIANGLE_BATCH || r->kind == RK_SMOOTH_TRIANGLE_BATCH)
                    p.triangles += r->sideFlag;
                else if (r->kind != RK_SPHERE)
                    ++p.triangles;  // the only faces of the scene are the triset's
            }
        // The coverage of every outlined item, band by band.
        std::vector<const RenderItem *> outlined;
        for (const RenderItem *i = c->outlinedItems; i; i = i->next)
            outlined.push_back(i);
        p.coverage.assign(outlined.size(), std::vector<bool>(static_cast<size_t>(c->gridW) * c->gridH));
        const int rowBytes = c->bandMask ? c->bandMask->rowBytes : 0;
        // The last band may be short, which is why the row loops also stop at gridH: 30 rows in
        // bands of 8 start at 0, 8, 16 and 24, and the last has 6 rows.
        for (int first = 0; c->bandMask && first < c->gridH; first += c->bandHeight) {
            // The masks hold one band at a time, with rows counted from its first, so each band
            // must be set and copied out before the next one is set.
            EXPECT_EQ(SetCoverageBand(c, first), 1);
            // The hierarchy's root covers exactly the cells of all its items.
            const auto *root = c->groupRoot ? static_cast<const uint8_t *>(c->groupRoot->map) : nullptr;
            for (int y = first; root && y < first + c->bandHeight && y < c->gridH; ++y)
                for (int x = 0; x < c->gridW; ++x) {
                    bool any = false;
                    for (const RenderItem *i : outlined)
                        if (const uint8_t *m = i->record->outlineMask ? *i->record->outlineMask : nullptr)
                            any = any || ((m[(y - first) * rowBytes + (x >> 3)] >> (x & 7)) & 1);
                    // Eight cells share a byte, lowest bit first: cell x = 10 is bit 2 of byte 1.
                    const bool covered = (root[(y - first) * rowBytes + (x >> 3)] >> (x & 7)) & 1;
                    if (covered != any)
                        ++p.rootMismatches;
                }
            for (size_t k = 0; k < outlined.size(); ++k) {
                const uint8_t *mask = outlined[k]->record->outlineMask ? *outlined[k]->record->outlineMask : nullptr;
                if (!mask)
                    continue;
                std::vector<bool> &owner = p.ownerCoverage[place.at(outlined[k]->record->owner)];
                // The first item of an object makes its grid with all cells clear. Later items
                // find it at full size already, so the cells set before are kept.
                owner.resize(p.coverage[k].size());
                for (int y = first; y < first + c->bandHeight && y < c->gridH; ++y)
                    for (int x = 0; x < c->gridW; ++x) {
                        const size_t cell = static_cast<size_t>(y) * c->gridW + x;
                        p.coverage[k][cell] = (mask[(y - first) * rowBytes + (x >> 3)] >> (x & 7)) & 1;
                        if (p.coverage[k][cell])
                            owner[cell] = true;
                    }
            }
        }
        // Every caster is reached from the light: through its items, or
        // through the caster spheres and the unbounded casters.
        for (LightRecord *l = c->lights; l && !p.casterSpheres; l = l->next) {
            for (RenderItem *i = l->nearList; i; i = i->next)
                ++p.castersSeen;
            for (RenderItem *i = l->farList.first; i; i = i->next)
                ++p.castersSeen;
        }
        if (p.casterSpheres) {
            p.castersSeen = c->casterSpheres ? CountSphereCasters(c->casterSpheres) : 0;
            // Casters without bounds lie under no sphere, so they are added to the count from the
            // tree.
            for (auto *n = static_cast<CasterNode *>(c->unboundedCasters); n; n = n->next)
                ++p.castersSeen;
        }
        return p;
    }
    std::vector<V3> points_;
    std::vector<Triangle> tris_;
};

TEST_F(BudgetInvariance, ATrisetOfManyTrianglesPerGridCellIsBatchedWhateverTheBudget)
{
    // The 200 triangles over a 16 x 12 picture: about one a grid cell, so
    // batches of 2 sqrt(200 / 192), rounded up, whether the budget is
    // large or small; every triangle is still there and casts its shadow.
    Scene();
    // This has to follow Scene, which sets the size to 160 x 120.
    settings_->width = settings_->windowW = 16;
    settings_->height = settings_->windowH = 12;
    for (const int32_t budget : {100000000, 600000}) {
        const Prepared p = Prepare(budget);
        ASSERT_EQ(p.result, RENDER_DONE) << budget;
        // 200 / 192 is 1.04, twice its root is 2.04, and rounding up gives 3.
        EXPECT_EQ(p.batchSize, 3) << budget;
        EXPECT_EQ(p.triangles, 200) << budget;
        EXPECT_EQ(p.castersSeen, p.records) << budget;
        EXPECT_EQ(p.rootMismatches, 0) << budget;
    }
}

TEST_F(BudgetInvariance, SectorMapsCasterSpheresBandsAndBatchesMakeEquivalentContexts)
{
    Scene();
    // The largest budget is the reference: sector maps, one band and no batches.
    const Prepared full = Prepare(100000000);
    ASSERT_EQ(full.result, RENDER_DONE);
    EXPECT_GE(full.sectors, 8);
    EXPECT_FALSE(full.casterSpheres);
    EXPECT_EQ(full.bandHeight, full.gridH);
    EXPECT_LE(full.batchSize, 1);
    EXPECT_EQ(full.triangles, 200);
    EXPECT_EQ(full.itemsByOwner.size(), 13u) << "twelve spheres and the triset";
    EXPECT_EQ(full.rootMismatches, 0);

    const struct {
        int32_t budget;
        bool maps, bands, batches;
    } cases[] = {
        {600000, true, true, false},    // sector maps, shorter bands
        {300000, false, true, false},   // caster spheres, shorter bands still
        {150000, false, true, true},    // and triangles in batches
    };
    for (const auto &c : cases) {
        const Prepared p = Prepare(c.budget);
        ASSERT_EQ(p.result, RENDER_DONE) << c.budget;
        // The budget did change how the picture is prepared...
        EXPECT_EQ(p.sectors >= 8, c.maps) << c.budget;
        // The two shadow structures exclude each other, so a budget without sector maps must show
        // caster spheres.
        EXPECT_EQ(p.casterSpheres, !c.maps) << c.budget;
        EXPECT_EQ(p.bandHeight < p.gridH, c.bands) << c.budget;
        EXPECT_EQ(p.batchSize > 1, c.batches) << c.budget;
        // ...but not what can be seen or what casts shadows.
        EXPECT_EQ(p.triangles, 200) << c.budget;
        EXPECT_EQ(p.castersSeen, p.records) << c.budget;
        // ctx() is still the context of this Prepare, so the set-up's own count can be checked
        // against both walks.
        EXPECT_EQ(p.castersSeen, ctx()->casterCount) << c.budget;
        EXPECT_EQ(p.rootMismatches, 0) << c.budget;
        if (!c.batches) {
            EXPECT_EQ(p.itemsByOwner, full.itemsByOwner) << c.budget;
            // EXPECT_TRUE on the comparison keeps a failure from printing every cell of both
            // masks, as EXPECT_EQ would.
            EXPECT_TRUE(p.coverage == full.coverage) << c.budget << ": the band masks differ";
        } else {
            // A batch's outline covers at least the cells of its triangles.
            ASSERT_EQ(p.ownerCoverage.size(), full.ownerCoverage.size()) << c.budget;
            // The test goes one way only: a cell covered without batches must stay covered, while
            // extra cells are allowed.
            for (const auto &[owner, cells] : full.ownerCoverage) {
                const std::vector<bool> &batched = p.ownerCoverage.at(owner);
                for (size_t i = 0; i < cells.size(); ++i)
                    if (cells[i]) {
                        ASSERT_TRUE(batched[i]) << c.budget << " object " << owner << " cell " << i;
                    }
            }
        }
    }
}

}  // namespace
