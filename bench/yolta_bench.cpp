// yolta: DATA + CALC per bar (CALC returns the result; there are no
// getters), for strides 3 x 5 and 8 x 10.
#include "bench/series_bench.h"
#include "yolta/exports.h"

namespace {

template <std::int32_t Stride, std::int32_t StrideCount>
void BM_Yolta(benchmark::State& state, bench::Shape shape) {
    const auto bars = shape(static_cast<std::size_t>(state.range(0)));
    bench::drive(state, bars.size(), [] { Yolta_INIT(Stride, StrideCount, 80, 20, 5, 1); }, [&] {
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const auto b = static_cast<std::int32_t>(i + 1);
            Yolta_DATA(bars[i].high, bars[i].low, bars[i].close, b, 1);
            benchmark::DoNotOptimize(Yolta_CALC(b, 1));
        }
    });
}

}  // namespace

BENCH_SERIES(Yolta_3x5, (BM_Yolta<3, 5>));
BENCH_SERIES(Yolta_8x10, (BM_Yolta<8, 10>));
BENCH_STRESS(Yolta_3x5, (BM_Yolta<3, 5>));
BENCH_STRESS(Yolta_8x10, (BM_Yolta<8, 10>));
BENCH_FLOOR(Yolta_3x5, FencoPlain);
BENCH_FLOOR(Yolta_8x10, FencoPlain);
