// Speed of the point maps: every modification passes each point of every
// changed object through one of them, and the render set-up turns the whole
// scene copy into camera space, so a large mesh is the case to watch.
#include "model/mod_vec.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace {

std::vector<V3> Grid(int n)
{
    std::vector<V3> grid;
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i)
            grid.push_back({i * 0.01, j * 0.01, std::sin(i * 0.04) * std::cos(j * 0.03)});
    return grid;
}

ModRecord Request(int method)
{
    ModRecord r;
    std::memset(&r, 0, sizeof r);
    r.method = method;
    r.centre = {1, 1, 0};
    return r;
}

void MapGrid(benchmark::State &state, ModVecMap map, const ModRecord &r)
{
    const std::vector<V3> source = Grid(300);
    std::vector<V3> grid = source;
    for (auto _ : state) {
        std::memcpy(grid.data(), source.data(), source.size() * sizeof(V3));
        for (V3 &p : grid)
            map(&p, &r);
        benchmark::DoNotOptimize(grid.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(grid.size()));
}

void Rotate(benchmark::State &state)
{
    ModRecord r = Request(MOD_ROTATE);
    const double c = std::cos(1e-3), s = std::sin(1e-3);
    r.geo.vec1 = {c, s, 0};
    r.geo.vec2 = {-s, c, 0};
    r.geo.vec3 = {0, 0, 1};
    MapGrid(state, &ModVecMatrix, r);
}
BENCHMARK(Rotate);

void FalloffRotate(benchmark::State &state)
{
    ModRecord r = Request(MOD_FALLOFF_ROTATE);
    r.flags = MODF_FALLOFF_ROUND;
    r.geo.vec1 = {0, 1, 0};
    r.geo.vec2 = {-1, 0, 0};
    r.geo.vec3 = {0, 0, 1};
    r.geo.vec4 = {2, 0, 0};
    MapGrid(state, &ModVecRotateFalloff, r);
}
BENCHMARK(FalloffRotate);

void Bend(benchmark::State &state)
{
    ModRecord r = Request(MOD_BEND);
    r.geo.vec1 = {1, 0, 0};
    r.geo.vec2 = {0, 1, 0};
    r.geo.vec3 = {1, 2, 0.5};
    MapGrid(state, &ModVecField, r);
}
BENCHMARK(Bend);

}  // namespace
