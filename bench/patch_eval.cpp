// Speed of bicubic patch evaluation and tessellation: the tracer's patch
// records and the mesh builders evaluate and tessellate control grids for
// every picture, so these are the loops to keep fast.
#include "model/geom/bspline.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace {

std::vector<V3> Grid(int nu, int nv)
{
    std::vector<V3> grid;
    for (int j = 0; j < nv; ++j)
        for (int i = 0; i < nu; ++i)
            grid.push_back({i * 1.0, j * 1.0, std::sin(i * 0.4) * std::cos(j * 0.3)});
    return grid;
}

void SpanPoint(benchmark::State &state)
{
    const std::vector<V3> block = Grid(4, 4);
    double u = 0.0;
    V3 out;
    for (auto _ : state) {
        u = u > 0.99 ? 0.0 : u + 0.0137;
        benchmark::DoNotOptimize(BSplinePatchSpanPoint(&out, block.data(), u, 1.0 - u));
    }
}
BENCHMARK(SpanPoint);

void PatchPoint(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    const std::vector<V3> grid = Grid(n, n);
    double u = 0.0;
    V3 out;
    for (auto _ : state) {
        u = u > 0.99 ? 0.0 : u + 0.0137;
        benchmark::DoNotOptimize(BSplinePatchPoint(&out, grid.data(), n, n, u, 1.0 - u, kGridClosedU));
    }
}
BENCHMARK(PatchPoint)->Arg(8)->Arg(64);

void PatchNormal(benchmark::State &state)
{
    const std::vector<V3> grid = Grid(16, 16);
    double u = 0.0;
    V3 out;
    for (auto _ : state) {
        u = u > 0.99 ? 0.0 : u + 0.0137;
        benchmark::DoNotOptimize(BSplinePatchNormal(&out, grid.data(), 16, 16, u, 1.0 - u, 0));
    }
}
BENCHMARK(PatchNormal);

void PatchToBezier(benchmark::State &state)
{
    const std::vector<V3> block = Grid(4, 4);
    V3 net[16];
    for (auto _ : state) {
        BSplinePatchToBezier(net, block.data());
        benchmark::DoNotOptimize(net);
    }
}
BENCHMARK(PatchToBezier);

// A whole grid into count x count samples per span; items are samples.
void Tessellate(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0)), count = static_cast<int>(state.range(1));
    const std::vector<V3> grid = Grid(n, n);
    const int width = count * (n - 3) + 1;
    std::vector<V3> out(static_cast<size_t>(width) * width);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            BSplinePatchTessellate(out.data(), grid.data(), n, n, width, width, count, 0));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}
BENCHMARK(Tessellate)->Args({16, 4})->Args({64, 8});

}  // namespace
