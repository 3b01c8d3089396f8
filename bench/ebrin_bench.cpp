// ebrin: DATA + CALC + the two getters per bar, for strides 3 x 5 and
// 8 x 10.
#include "bench/series_bench.h"
#include "ebrin/exports.h"

namespace {

// Replays a whole series through one Ebrin setup, feeding each bar, computing it and reading both
// getters before the next bar goes in. Stride and StrideCount are template arguments, so the INIT
// callback needs no captures.
template <std::int32_t Stride, std::int32_t StrideCount>
void BM_Ebrin(benchmark::State& state, bench::Shape shape) {
    const auto bars = shape(static_cast<std::size_t>(state.range(0)));
    bench::drive(state, bars.size(), [] { Ebrin_INIT(Stride, StrideCount, 1); }, [&] {
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const auto b = static_cast<std::int32_t>(i + 1);
            Ebrin_DATA(bars[i].high, bars[i].low, bars[i].close, b, 1);
            benchmark::DoNotOptimize(Ebrin_CALC(b, 1));
            ebrin::exports::forEachGetter([](auto getter) { benchmark::DoNotOptimize(getter(1)); });
        }
    });
}

}  // namespace

// The inner parentheses keep the comma of the template arguments from splitting the macro's second
// argument.
BENCH_SERIES(Ebrin_3x5, (BM_Ebrin<3, 5>));
BENCH_SERIES(Ebrin_8x10, (BM_Ebrin<8, 10>));
BENCH_STRESS(Ebrin_3x5, (BM_Ebrin<3, 5>));
BENCH_STRESS(Ebrin_8x10, (BM_Ebrin<8, 10>));
BENCH_FLOOR(Ebrin_3x5, FencoPlain);
BENCH_FLOOR(Ebrin_8x10, FencoPlain);
