// The interpreter's speed on a tight compiled loop: 10 million passes of
// DO ... LOOP with integer and float arithmetic and variable access.
#include "vnl/vnl.h"
#include "vnl/vnl_sizes.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

constexpr const char *kDefinitions =
    "VARIABLE n FVARIABLE acc "
    ": STEP I 3 * 7 MOD n FETCH + n STORE acc FFETCH 0.5 F* 1.25 F+ acc FSTORE ; "
    ": RUN 0 n STORE 0.0 acc FSTORE 10000000 0 DO STEP LOOP ;";

void BM_VnlDoLoop(benchmark::State &state)
{
    VnlContext *c = VnlCreate(kVnlDefaultDataStack, kVnlDefaultReturnStack, kVnlDefaultControlFlow,
                              kVnlDefaultDictionary, kVnlDefaultStrings);
    if (!c || !VnlInterpret(c, kDefinitions)) {
        state.SkipWithError("cannot define the loop");
        VnlFree(c);
        return;
    }
    for (auto _ : state) {
        if (!VnlInterpret(c, "RUN"))
            state.SkipWithError("the loop failed");
    }
    state.SetItemsProcessed(state.iterations() * 10000000);
    VnlFree(c);
}
BENCHMARK(BM_VnlDoLoop)->Unit(benchmark::kMillisecond);

}  // namespace
