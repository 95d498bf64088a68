// The lookup tables stand in for the maths library in per-pixel code, so
// each call should cost a few multiplications and table reads, clearly
// less than the library function it replaces.
#include "core/lookup_tables.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

struct Tables {
    Tables() { InitLookupTables(); }
    ~Tables() { FreeLookupTables(); }
};

const Tables g_tables;

template <double (*F)(double)>
void Unary(benchmark::State &state, double from, double step)
{
    double x = from, sum = 0;
    for (auto _ : state) {
        sum += F(x);
        x += step;
        if (x > 1.0)
            x = from;
    }
    benchmark::DoNotOptimize(sum);
}

double LibAcos(double x) { return std::acos(x); }
double LibSin(double x) { return std::sin(x); }

void BM_TableAcos(benchmark::State &s) { Unary<TableAcos>(s, -1.0, 0.000123); }
void BM_LibraryAcos(benchmark::State &s) { Unary<LibAcos>(s, -1.0, 0.000123); }
void BM_TableSin(benchmark::State &s) { Unary<TableSin>(s, -1.0, 0.000123); }
void BM_LibrarySin(benchmark::State &s) { Unary<LibSin>(s, -1.0, 0.000123); }

void BM_TablePow(benchmark::State &state)
{
    double a = 0.1, sum = 0;
    for (auto _ : state) {
        sum += TablePow(a, 7.5);
        a += 0.001;
        if (a > 20)
            a = 0.1;
    }
    benchmark::DoNotOptimize(sum);
}

void BM_LibraryPow(benchmark::State &state)
{
    double a = 0.1, sum = 0;
    for (auto _ : state) {
        sum += std::pow(a, 7.5);
        a += 0.001;
        if (a > 20)
            a = 0.1;
    }
    benchmark::DoNotOptimize(sum);
}

}  // namespace

BENCHMARK(BM_TableAcos);
BENCHMARK(BM_LibraryAcos);
BENCHMARK(BM_TableSin);
BENCHMARK(BM_LibrarySin);
BENCHMARK(BM_TablePow);
BENCHMARK(BM_LibraryPow);
