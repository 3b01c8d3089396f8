// The baseline every library is compared with: the frame and the export
// path alone (DATA stores, CALC returns, one getter reads a field).
#include "bench/series_bench.h"
#include "bench/null_library.h"

static void BM_Null(benchmark::State& state, bench::Shape shape) {
    const auto bars = shape(static_cast<std::size_t>(state.range(0)));
    bench::drive(state, bars.size(), [] { Null_INIT(1); }, [&] {
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const auto b = static_cast<std::int32_t>(i + 1);
            Null_DATA(bars[i].open, bars[i].high, bars[i].low, bars[i].close, b, 1);
            benchmark::DoNotOptimize(Null_CALC(b, 1));
            benchmark::DoNotOptimize(Null_Close(b, 1));
        }
    });
}
BENCH_SERIES(Null, BM_Null);
