// Encoding and decoding of a large library, the work every save and load does before and after
// encryption. Decoding shares the records out over the thread pool: its CPU column is the whole
// process's.
#include "BenchLibrary.h"

#include <benchmark/benchmark.h>

using namespace orvu;
using orvu::bench::makeLibrary;

namespace {

void encodeLibrary(benchmark::State &bench)
{
    const OrvuState state = makeLibrary(int(bench.range(0)));
    qsizetype bytes = 0;
    for (auto _ : bench) {
        const QByteArray text = state.encode();
        bytes = text.size();
        benchmark::DoNotOptimize(text.constData());
    }
    bench.counters["bytes"] = double(bytes);
}

void decodeLibrary(benchmark::State &bench)
{
    const QByteArray text = makeLibrary(int(bench.range(0))).encode();
    for (auto _ : bench) {
        const OrvuState state = OrvuState::decode(text);
        benchmark::DoNotOptimize(state.reports.size());
    }
    bench.counters["bytes"] = double(text.size());
}

} // namespace

BENCHMARK(encodeLibrary)->Arg(10)->Arg(200)->Unit(benchmark::kMillisecond);
BENCHMARK(decodeLibrary)->Arg(10)->Arg(200)->Arg(1000)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();
BENCHMARK_MAIN();
