// fenco (rangeLength 30): DATA + CALC + three thresholds per bar, beside the
// same arithmetic in one loop over plain float arrays (the floor the
// library's frame and records are measured against).
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/series_bench.h"
#include "fenco/exports.h"

namespace {

// Replays a price series bar by bar through two implementations, the library by way of DATA, CALC
// and its getter, PlainFenco by way of calc and thresholds. BM_FencoPlain first runs both side by
// side and gives up at the first bar whose threshold sums differ in a single bit. The plain side
// therefore has to add, multiply and cap in the library's order, since float32 results depend on
// it.
constexpr std::int32_t kRangeLength = 30;
constexpr float kMultipliers[3] = {0.0f, 1.0f, 2.0f};

// Every bar fed once in order, so every computation is aligned. The sums
// run in the library's order, in float32.
struct PlainFenco {
    std::vector<float> high, low, close, range, mean, deviation;

    explicit PlainFenco(const std::vector<host::PriceBar>& bars)
        : range(bars.size()), mean(bars.size()), deviation(bars.size()) {
        for (const auto& b : bars) {
            high.push_back(b.high);
            low.push_back(b.low);
            close.push_back(b.close);
        }
    }

    // Position 0 is never computed, so its zeros add up to 0. A mean of 2 and a deviation of 0.5
    // give 2 + 2.5 + 3 = 7.5.
    float thresholds(std::size_t p) const {
        float total = 0.0f;
        for (float x : kMultipliers) total += x * deviation[p] + mean[p];
        return total;
    }

    // Needs p of at least 1 and every earlier position computed already, as it reads mean[p - 1]
    // and the stored ranges.
    int calc(std::size_t p) {
        float r;
        if (p == 1) {
            r = high[p] - low[p];
        } else {
            // The range spans two bars and the close before them: highs 11 and 12, lows 9 and 10
            // and a close of 8 give 12 - 8 = 4.
            const float c = close[p - 2];
            float lo = low[p - 1];
            if (low[p] < lo) lo = low[p];
            if (c < lo) lo = c;
            float hi = high[p - 1];
            if (high[p] > hi) hi = high[p];
            if (c > hi) hi = c;
            r = hi - lo;
        }
        float m = 0.0f, d = 0.0f;
        const bool statistics = p >= 5 && p >= static_cast<std::size_t>(kRangeLength);
        if (statistics) {
            // At the first full window, p = 30, this is 1, which leaves out position 0 and its
            // missing range.
            const std::size_t first = p + 1 - kRangeLength;
            // The current range goes in first and from r, because range[p] is not written yet.
            float sum = r;
            for (std::size_t q = first; q < p; ++q) sum += range[q];
            m = sum / static_cast<float>(kRangeLength);
            const float d0 = r - m;
            float squares = d0 * d0;
            for (std::size_t q = first; q < p; ++q) {
                const float dq = range[q] - m;
                squares += dq * dq;
            }
            d = std::sqrt(squares / static_cast<float>(kRangeLength));
        }
        // Capping comes after the statistics: this bar's mean sees the raw range, later windows
        // the capped one. With a previous mean of 2, a range of 5 is stored as 3.5.
        const float previousMean = mean[p - 1];
        if (previousMean > 0.0f && r > previousMean * 1.75f) r = previousMean * 1.75f;
        range[p] = r;
        mean[p] = m;
        deviation[p] = d;
        return statistics && p >= 2 * static_cast<std::size_t>(kRangeLength) ? 1 : -1;
    }

    void run() {
        for (std::size_t p = 0; p < close.size(); ++p) {
            if (p > 0) benchmark::DoNotOptimize(calc(p));
            benchmark::DoNotOptimize(thresholds(p));
        }
    }
};

float libraryThresholds(std::int32_t b) {
    float total = 0.0f;
    fenco::exports::forEachGetter([&](auto getter) {
        for (float x : kMultipliers) total += getter(b, x, 1);
    });
    return total;
}

void BM_Fenco(benchmark::State& state, bench::Shape shape) {
    const auto bars = shape(static_cast<std::size_t>(state.range(0)));
    bench::drive(state, bars.size(), [] { Fenco_INIT(kRangeLength, 0, 1); }, [&] {
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const auto b = static_cast<std::int32_t>(i + 1);
            Fenco_DATA(bars[i].open, bars[i].high, bars[i].low, bars[i].close, b, 1);
            benchmark::DoNotOptimize(Fenco_CALC(b, 1));
            benchmark::DoNotOptimize(libraryThresholds(b));
        }
    });
}

void BM_FencoPlain(benchmark::State& state, bench::Shape shape) {
    const auto bars = shape(static_cast<std::size_t>(state.range(0)));
    {
        // The baseline is only a floor if it computes what the library does.
        PlainFenco plain(bars);
        Fenco_INIT(kRangeLength, 0, 1);
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const auto b = static_cast<std::int32_t>(i + 1);
            Fenco_DATA(bars[i].open, bars[i].high, bars[i].low, bars[i].close, b, 1);
            Fenco_CALC(b, 1);
            if (i > 0) plain.calc(i);
            const float mine = plain.thresholds(i), theirs = libraryThresholds(b);
            // Comparing bytes also tells 0 from -0, which == would not.
            if (std::memcmp(&mine, &theirs, sizeof mine) != 0) {
                state.SkipWithError("the plain-array arithmetic differs from the library's");
                return;
            }
        }
        Fenco_INIT(kRangeLength, 0, 1);
    }
    std::unique_ptr<PlainFenco> plain;
    // Declared outside both callbacks, since the first builds the columns and the second runs over
    // them.
    bench::drive(state, bars.size(), [&] { plain = std::make_unique<PlainFenco>(bars); }, [&] { plain->run(); });
}

}  // namespace

BENCH_SERIES(Fenco, BM_Fenco);
BENCH_SERIES(FencoPlain, BM_FencoPlain);
BENCH_STRESS(Fenco, BM_Fenco);
// fenco's bare window arithmetic is the floor of every simple library.
BENCH_STRESS(FencoPlain, BM_FencoPlain);
BENCH_FLOOR(Fenco, FencoPlain);
