// Material layer blending on a hand-made node: without layers the default
// block and the object colour; one layer alone, partly or over-covering;
// several layers averaged by coverage; holes; a last layer that decides
// alone or restarts the blend; the bump vector and its flag. Layers are
// instances of a small test class whose evaluation answers what the test
// gave it, and of the real Material class.
#include "../../model/engine_fixture.h"

#include "core/class_calls.h"
#include "model/material_instance.h"
#include "model/message_id.h"
#include "ren/render_context.h"
#include "ren/render_node.h"
#include "ren/trace/layer_blend.h"

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr unsigned kLayerClass = 4001;

// An instance whose evaluation delivers fixed colours, bump and coverage.
struct TestLayer {
    MaterialInstance base;
    intptr_t coverage;
    uint8_t colour[3][4];
    double bx, by;
    int evaluations;
};

intptr_t TestLayerDispatch(ClassRecord *, void *, uint32_t message, intptr_t argument)
{
    if (message != MSG_EVAL_INSTANCE)
        return 0;
    auto *layer = reinterpret_cast<TestLayer *>(argument);
    ++layer->evaluations;
    std::memcpy(layer->base.colours->colour, layer->colour, sizeof layer->colour);
    *layer->base.context->varBx = layer->bx;
    *layer->base.context->varBy = layer->by;
    return layer->coverage;
}

// The leading fields of a mapping record.
struct Mapping {
    MaterialInstance *instance;
    int16_t kind;
};

class LayerBlend : public EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        ASSERT_NE(ClCreateTags(-1, CLTAG_DISPATCHER, &TestLayerDispatch, CLTAG_NAME, "test layer", CLTAG_ID,
                               kLayerClass, CLTAG_SIZE, sizeof(TestLayer), 0),
                  nullptr);
        context = std::make_unique<RenderContext>();
        DefaultSurfaceProperties(&context->defaultSurface);
        context->varBx = &bx;
        context->varBy = &by;
        context->bumpTangentU = {1, 0, 0};
        context->bumpTangentV = {0, 1, 0};
        const uint8_t object[4] = {100, 50, 0, 9};
        std::memcpy(&context->objectColour, object, 4);
        context->shadingNode = &node;
        layers.reserve(8);
        cells.reserve(8);
        mappings.reserve(8);
    }

    // Appends a layer with these properties and evaluation result.
    TestLayer &Add(intptr_t coverage, int32_t bright, uint16_t evalFlags = 0, uint16_t materialFlags = 0)
    {
        layers.push_back(std::make_unique<TestLayer>());
        TestLayer &l = *layers.back();
        l.base.node.type = kLayerClass;
        l.base.context = context.get();
        DefaultSurfaceProperties(&l.base.props);
        l.base.props.bright = bright;
        l.base.props.notBright = 255 - bright;
        l.base.props.specular = bright;
        l.base.props.evalFlags = evalFlags;
        l.base.props.materialFlags = materialFlags;
        l.coverage = coverage;
        mappings.push_back(Mapping{&l.base, 0});
        cells.push_back(LayerCell{nullptr, &mappings.back()});
        for (size_t i = 0; i + 1 < cells.size(); ++i)
            cells[i].next = &cells[i + 1];
        node.layers = &cells.front();
        return l;
    }

    static void Paint(TestLayer &l, uint8_t r, uint8_t g, uint8_t b)
    {
        for (auto &entry : l.colour)
            entry[0] = r, entry[1] = g, entry[2] = b, entry[3] = 77;
    }

    SurfaceProperties *Blend() { return BlendMaterialLayers(context.get(), nullptr, &accumulator, &colours); }

    void ExpectColour(int entry, int r, int g, int b)
    {
        EXPECT_EQ(colours.colour[entry][0], r) << "entry " << entry;
        EXPECT_EQ(colours.colour[entry][1], g) << "entry " << entry;
        EXPECT_EQ(colours.colour[entry][2], b) << "entry " << entry;
    }

    std::unique_ptr<RenderContext> context;
    RenderNode node{};
    std::vector<std::unique_ptr<TestLayer>> layers;
    std::vector<LayerCell> cells;
    std::vector<Mapping> mappings;
    SurfaceProperties accumulator{};
    SurfaceColours colours{};
    double bx = 0, by = 0;
};

TEST_F(LayerBlend, NoLayersGiveTheDefaultBlockAndTheObjectColour)
{
    for (bool withNode : {false, true}) {
        context->shadingNode = withNode ? &node : nullptr;
        context->bumpVector = {1, 2, 3};
        std::memset(&colours, 0xEE, sizeof colours);
        SurfaceProperties *p = Blend();
        ASSERT_EQ(p, &context->defaultSurface);
        EXPECT_EQ(p->notBright, 255);
        EXPECT_EQ(p->notClear, 255);
        EXPECT_EQ(p->litSolid, 255);
        EXPECT_EQ(p->bright + p->clear + p->brightSolid + p->litClear + p->brightClear, 0);
        EXPECT_EQ(p->evalFlags & EVAL_BUMP, 0);
        for (int e = 0; e < 3; ++e) {
            ExpectColour(e, 100, 50, 0);
            EXPECT_EQ(colours.colour[e][3], 9);
        }
        EXPECT_EQ(context->bumpVector.x, 0.0);
    }
    // Layers that cover nothing here count as none.
    Add(0, 200);
    Add(0, 100);
    EXPECT_EQ(Blend(), &context->defaultSurface);
}

TEST_F(LayerBlend, ALayerCoveringAloneIsUsedAsItStands)
{
    TestLayer &l = Add(300, 200, EVAL_COLOURS);
    Paint(l, 1, 2, 3);
    EXPECT_EQ(Blend(), &l.base.props);
    ExpectColour(1, 1, 2, 3);
    // With changing properties it is copied out into the accumulator.
    l.base.props.evalFlags = EVAL_COPY_PROPS | EVAL_BUMP;
    l.bx = 0.5, l.by = -0.25;
    SurfaceProperties *p = Blend();
    ASSERT_EQ(p, &accumulator);
    EXPECT_EQ(p->bright, 200);
    EXPECT_EQ(context->bumpVector.x, 0.5);
    EXPECT_EQ(context->bumpVector.y, -0.25);
}

TEST_F(LayerBlend, CoverageWeightsPropertiesAndColours)
{
    struct Case {
        const char *name;
        std::vector<intptr_t> coverage;
        std::vector<int32_t> bright;
        int32_t expected;        // blended bright
        int red;                 // blended red of the coloured layers (each as red as it is bright)
    };
    const Case cases[] = {
        // Half covered: the mean with the default block (bright 0) and the
        // object colour (red 100).
        {"one layer of 128", {128}, {200}, 100, (128 * 200 + 128 * 100) >> 8},
        {"two layers of 200", {200, 200}, {100, 50}, 75, 75},  // 400 divides
        {"a layer of 0 between", {100, 0, 156}, {60, 250, 120}, (100 * 60 + 156 * 120) >> 8,
         (100 * 60 + 156 * 120) >> 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        layers.clear(), cells.clear(), mappings.clear();
        for (size_t i = 0; i < c.coverage.size(); ++i)
            Paint(Add(c.coverage[i], c.bright[i], EVAL_COLOURS), static_cast<uint8_t>(c.bright[i]), 7, 9);
        SurfaceProperties *p = Blend();
        ASSERT_EQ(p, &accumulator);
        EXPECT_EQ(p->bright, c.expected);
        EXPECT_NEAR(p->specular, c.expected, 1.0);
        const bool half = c.coverage.size() == 1;  // the object colour fills the rest
        ExpectColour(0, c.red, half ? (128 * 7 + 128 * 50) >> 8 : 7, half ? (128 * 9) >> 8 : 9);
        EXPECT_EQ(colours.colour[2][3], 77);  // the fourth byte as the layers left it
        EXPECT_EQ(p->evalFlags & EVAL_BUMP, 0);
    }
}

TEST_F(LayerBlend, HolesMakeTheWholePointAHole)
{
    Add(-1, 10);
    EXPECT_EQ(Blend(), nullptr);
    layers.clear(), cells.clear(), mappings.clear();
    Add(100, 10);
    Add(-5, 10);
    EXPECT_EQ(Blend(), nullptr);
}

TEST_F(LayerBlend, TheLastLayerEndsTheBlend)
{
    TestLayer &first = Add(100, 40, EVAL_COLOURS | EVAL_BUMP);
    Paint(first, 40, 40, 40);
    first.bx = 1.0;
    TestLayer &last = Add(256, 220, 0, MATF_LAST_LAYER);
    TestLayer &after = Add(256, 1);
    // Full coverage: the last layer alone decides.
    EXPECT_EQ(Blend(), &last.base.props);
    EXPECT_EQ(after.evaluations, 0);
    EXPECT_EQ(context->bumpVector.x, 0.0);

    // Partial coverage restarts the property blend with it and the default
    // block; the first layer's colours and bump stay.
    last.coverage = 64;
    SurfaceProperties *p = Blend();
    ASSERT_EQ(p, &accumulator);
    EXPECT_EQ(p->bright, (64 * 220) >> 8);
    EXPECT_EQ(p->materialFlags & MATF_LAST_LAYER, MATF_LAST_LAYER);
    EXPECT_EQ(after.evaluations, 0);
    ExpectColour(0, (100 * 40 + 156 * 100) >> 8, (100 * 40 + 156 * 50) >> 8, (100 * 40) >> 8);
    EXPECT_NE(p->evalFlags & EVAL_BUMP, 0);
    EXPECT_DOUBLE_EQ(context->bumpVector.x, 100.0 / 256);
}

TEST_F(LayerBlend, BumpsAreAveragedAlongTheTangents)
{
    context->bumpTangentU = {0, 0, 2};
    TestLayer &a = Add(200, 0, EVAL_BUMP);
    TestLayer &b = Add(200, 0, EVAL_BUMP);
    Add(100, 0);
    a.bx = 1.0, b.bx = 0.5, b.by = 1.0;
    SurfaceProperties *p = Blend();
    ASSERT_NE(p->evalFlags & EVAL_BUMP, 0);
    EXPECT_DOUBLE_EQ(context->bumpVector.z, (200 * 2.0 + 200 * 1.0) / 400);
    EXPECT_DOUBLE_EQ(context->bumpVector.y, 200 * 1.0 / 400);
}

TEST_F(LayerBlend, MaterialInstancesCoverByTheirEffectPercent)
{
    auto *m = static_cast<Material *>(VnObjCreate(CLASS_MATERIAL, nullptr));
    VnSendMsg(m, MSG_DEFAULTS, 0);
    std::strcpy(m->name, "half");
    m->effc = 50;
    m->bril = 100;
    auto *instance = reinterpret_cast<MaterialInstance *>(VnSendMsg(m, MSG_ALLOC_INSTANCE, 0));
    ASSERT_NE(instance, nullptr);
    instance->context = context.get();
    ASSERT_NE(VnSendMsg(m, MSG_SETUP_INSTANCE, reinterpret_cast<intptr_t>(instance)), 0);
    EXPECT_EQ(instance->coverage, 128);
    mappings.push_back(Mapping{instance, 0});
    cells.push_back(LayerCell{nullptr, &mappings.back()});
    node.layers = &cells.back();
    SurfaceProperties *p = Blend();
    ASSERT_EQ(p, &accumulator);
    EXPECT_EQ(p->bright, (128 * 254) >> 8);
    EXPECT_EQ(p->notBright, (128 * 1 + 128 * 255) >> 8);
    ExpectColour(2, 100, 50, 0);  // the material delivers no colours of its own
    VnSendMsg(m, MSG_FREE_INSTANCE, reinterpret_cast<intptr_t>(instance));
    VnSendMsg(m, MSG_DELETE, 0);
}

}  // namespace
