// Cost of the render set-up: PrepareRenderContext on a scene of 1,000
// spheres and on one of ten trisets of 10,000 triangles each, from the
// render tree to the opened outputs, so that later work sees how the
// set-up grows with the scene.
#include "core/class_calls.h"
#include "core/engine_globals.h"
#include "model/class_system.h"
#include "model/description.h"
#include "model/message_id.h"
#include "model/object_tree.h"
#include "model/render_settings.h"
#include "pictures/post_processor.h"
#include "platform/vorn/vorn.h"
#include "ren/render_context.h"
#include "ren/render_entry.h"
#include "ren/setup/prepare_context.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr unsigned kBenchOutputId = 992;

// An output that links itself in and accepts the open and the close.
intptr_t BenchOutputDispatch(ClassRecord *cls, void *object, uint32_t message, intptr_t argument)
{
    auto *self = static_cast<PostProcessor *>(object);
    switch (message) {
    case RO_ATTACH: {
        uintptr_t g = 0;
        TagVal(reinterpret_cast<const ArgTag *>(argument), RO_GEOMETRY, &g);
        auto *geometry = reinterpret_cast<RenOutGeometry *>(g);
        // The old head must be saved in next before the head is overwritten, or the outputs
        // attached earlier would drop out of the chain.
        self->next = geometry->chainHead;
        geometry->chainHead = object;
        return 1;
    }
    case RO_OPEN:
    case RO_CLOSE:
        return 1;
    default:
        // Whatever is not handled above, the MSG_DELETE at the end of Prepare included, goes to
        // the parent class.
        return VnInherit(cls, object, message, argument);
    }
}

// Both benchmarks call this through Prepare, and the flag makes later calls do nothing, so the
// context and the class are set up once per process.
void StartEngine()
{
    static bool started = false;
    if (started)
        return;
    started = true;
    g_vorn = static_cast<GlobalContext *>(AllocMem(sizeof(GlobalContext), VN_MEM_CLEAR));
    VnNewList(&g_vorn->materials);
    VnNewList(&g_vorn->classLibraries);
    VnNewList(&g_vorn->pictures);
    VnSetVorn(g_vorn);
    InitClassSystem();
    // The instance size has to be that of PostProcessor, because the dispatcher casts the object
    // to that type and writes its next field. The class can be registered once InitClassSystem has
    // run.
    ClCreateTags(0, CLTAG_DISPATCHER, &BenchOutputDispatch, CLTAG_NAME, "Bench output", CLTAG_ID, kBenchOutputId,
                 CLTAG_SIZE, sizeof(PostProcessor), 0);
}

// A null parent makes a root, and a null templ makes a bare level node with neither colour nor
// description. Returns null when the node cannot be made.
ObjectNode *NewObject(ObjectNode *parent, ObjectType type, const void *templ)
{
    ObjectNode *n = ObjNew(TypeId(type), nullptr);
    if (!n)
        return nullptr;
    if (parent)
        ObjInsert(parent, nullptr, n);
    if (templ) {
        if (!n->prim)
            n->prim = static_cast<PrimRecord *>(AllocMem(sizeof(PrimRecord), VN_MEM_CLEAR));
        n->prim->r = 200, n->prim->g = 100, n->prim->b = 50;
        CreateDescription(n, templ);
    }
    return n;
}

ObjectNode *Spheres()
{
    ObjectNode *root = NewObject(nullptr, ObjectType::UnionLevel, nullptr);
    for (int i = 0; i < 1000; ++i) {
        // 40 columns by 25 rows: x runs from -10 to 9.5 and y from -6 to 6. The spacing of 0.5 is
        // more than twice the axis length of 0.2, so neighbouring spheres do not touch.
        const double x = (i % 40) * 0.5 - 10, y = (i / 40) * 0.5 - 6;
        EllipsoidDsc d{{x, y, 0}, {0.2, 0, 0}, {0, 0.2, 0}, {0, 0, 0.2}, 0, 0};
        NewObject(root, ObjectType::Ellipsoid, &d);
    }
    return root;
}

// Prepare takes a scene builder without arguments, so the triangle count reaches Trisets through
// this global. A count above 10,082 has no effect, as the grid has no more cells to fill.
int g_trianglesPerSet = 10000;

ObjectNode *Trisets()
{
    ObjectNode *root = NewObject(nullptr, ObjectType::UnionLevel, nullptr);
    std::vector<V3> points;
    std::vector<Triangle> tris;
    const int side = 72;  // 72 x 72 points give 2 x 71 x 71 = 10,082 triangles
    for (int t = 0; t < 10; ++t) {
        points.clear();
        tris.clear();
        for (int j = 0; j < side; ++j)
            for (int i = 0; i < side; ++i)
                points.push_back(V3{i * 0.05 - 1.8 + t * 0.2, j * 0.05 - 1.8, std::sin(i * 0.2) * 0.1});
        // The limit is tested per cell and again between a cell's two triangles, so an odd count
        // also comes out exactly. A row of cells holds 142 triangles: 500 fills three rows (426)
        // and 37 cells of the fourth. The points are not cut down, and each set keeps all 5,184.
        for (int j = 0; j + 1 < side && tris.size() < static_cast<size_t>(g_trianglesPerSet); ++j)
            for (int i = 0; i + 1 < side && tris.size() < static_cast<size_t>(g_trianglesPerSet); ++i) {
                const auto a = static_cast<uint16_t>(j * side + i);
                // Cell 0 gives the triangles (0, 1, 72) and (1, 73, 72), which share the edge 1-72
                // and run the same way round. The largest index is 5,183, well within uint16_t.
                tris.push_back(Triangle{{a, uint16_t(a + 1), uint16_t(a + side)}, 200, 100, 50, 0, 0});
                if (tris.size() < static_cast<size_t>(g_trianglesPerSet))
                    tris.push_back(
                        Triangle{{uint16_t(a + 1), uint16_t(a + side + 1), uint16_t(a + side)}, 200, 100, 50, 0, 0});
            }
        TrisetDsc d{static_cast<uint16_t>(points.size()), points.data(), static_cast<uint16_t>(tris.size()),
                    tris.data(), 0, 0, nullptr};
        NewObject(root, ObjectType::Triset, &d);
    }
    return root;
}

// Times SetupRenderOutputs and PrepareRenderContext together. Each pass gets a new scene and a new
// context, built and released with the timer paused, while the settings and the output object
// serve all passes.
void Prepare(benchmark::State &state, ObjectNode *(*make)(), int32_t budget)
{
    StartEngine();
    RenderSettings settings{};
    DefaultRenderSettings(&settings);
    VnNewList(&settings.filterCopies);
    settings.memoryBudget = budget;
    settings.renderMode = RENDER_SHADED;
    settings.cameraPos = V3{0, 0, -20};
    settings.aimPoint = V3{0, 0, 0};
    settings.cameraAxis = V3{1, 0, 0};
    settings.outputObject = ObjCreateTags(kBenchOutputId, 0);
    for (auto _ : state) {
        state.PauseTiming();
        ObjectNode *scene = make();
        auto context = std::make_unique<RenderContext>();
        ResetRenderPools(context.get());
        state.ResumeTiming();
        int result = SetupRenderOutputs(context.get(), &settings);
        // The scene is prepared only once the outputs are set up; otherwise the first failure code
        // stays in result for the close and the message below.
        if (result == RENDER_DONE)
            result = PrepareRenderContext(context.get(), scene);
        benchmark::DoNotOptimize(result);
        state.PauseTiming();
        state.counters["records"] = context->recordTotal;
        // The close runs after a failed set-up as well and is told the result. It comes before
        // ObjFree, so the scene outlives the render made from it.
        CloseRender(context.get(), result);
        ObjFree(scene);
        if (result != RENDER_DONE) {
            state.SkipWithError(result == RENDER_NO_MEMORY ? "the set-up ran out of memory" : "the set-up failed");
            break;
        }
        // The next pass starts with PauseTiming, which expects a running timer.
        state.ResumeTiming();
    }
    VnSendMsg(settings.outputObject, MSG_DELETE, 0);
}

void ThousandSpheres(benchmark::State &state) { Prepare(state, &Spheres, 400000000); }
void TenTrisets(benchmark::State &state)
{
    // Has to be set before Prepare, which calls Trisets in every pass.
    g_trianglesPerSet = static_cast<int>(state.range(0));
    Prepare(state, &Trisets, 400000000);
}

BENCHMARK(ThousandSpheres)->Unit(benchmark::kMillisecond);
// Ten trisets of n triangles each; every triangle gets its own outline and
// band mask, so the band masks are the part to watch here. 10,000 is the
// full size; the smaller ones show how the cost grows.
BENCHMARK(TenTrisets)->Arg(500)->Arg(2000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
