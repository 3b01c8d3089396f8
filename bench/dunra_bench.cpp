// dunra (rangeLength 30, close averages 10 and 20): DATA + CALC + the four
// getters per bar, beside the same arithmetic in one loop over plain float
// arrays (the floor the library's frame and records are measured against).
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/series_bench.h"
#include "dunra/exports.h"

namespace {

// Times Dunra against PlainDunra, a loop over float arrays meant to give the same lines. calc
// works at zero-based index p, which is bar p + 1 in the library, and reads what earlier calls
// stored, so it must run in ascending order from p = 1; lines reads the row calc has just written.
// Before BM_DunraPlain is timed, both sides go through the same bars and have to agree bit for
// bit.
constexpr std::int32_t kRangeLength = 30;
constexpr std::int32_t kAverage1 = 10;
constexpr std::int32_t kAverage2 = 20;
constexpr float kMultipliers[4] = {1.0f, 2.0f, 3.0f, 4.0f};

// Every bar fed once in order, so every computation is aligned: the
// previous bar's low and high are those of the record before. The sums run
// in the library's order, in float32.
struct PlainDunra {
    std::vector<float> high, low, close, range, mean, deviation, extreme;
    std::vector<char> isLong;

    explicit PlainDunra(const std::vector<host::PriceBar>& bars)
        : range(bars.size()), mean(bars.size()), deviation(bars.size()), extreme(bars.size()), isLong(bars.size()) {
        for (const auto& b : bars) {
            high.push_back(b.high);
            low.push_back(b.low);
            close.push_back(b.close);
        }
    }

    float average(std::size_t p, std::size_t length) const {
        // Early bars average what there is: with length 10, p = 4 takes the 5 closes 0 to 4, while
        // p = 25 takes 16 to 25.
        const std::size_t m = p + 1 < length ? p + 1 : length;
        float sum = 0.0f;
        for (std::size_t q = p + 1 - m; q <= p; ++q) sum += close[q];
        return sum / static_cast<float>(m);
    }

    // The four lines of bar p, added up (Warn reads -42 for a line of 0).
    float lines(std::size_t p) const {
        // All four lines then count as -42, a total of -168. This is what p = 0 gives, since calc
        // never fills that row.
        if (extreme[p] == 0.0f) return -42.0f * 4;
        float total = 0.0f;
        for (int k = 0; k < 4; ++k) {
            const float offset = kMultipliers[k] * deviation[p] + mean[p];
            float line = isLong[p] ? extreme[p] - offset : extreme[p] + offset;
            if (k == 0 && line == 0.0f) line = -42.0f;
            total += line;
        }
        return total;
    }

    // The computation of bar p + 1; its readiness.
    int calc(std::size_t p) {
        // Up to p = 9 both averages cover the same closes and are equal, so the strict comparison
        // gives the short side.
        const bool longSide = average(p, kAverage2) > average(p, kAverage1);
        float r;
        // At p = 1 there is no close two places back, and the unsigned p - 2 would wrap.
        if (p == 1) {
            r = high[p] - low[p];
        } else {
            const float c = close[p - 2];
            float lo = low[p - 1];
            if (low[p] < lo) lo = low[p];
            if (c < lo) lo = c;
            float hi = high[p - 1];
            if (high[p] > hi) hi = high[p];
            if (c > hi) hi = c;
            r = hi - lo;
        }
        const float previousMean = mean[p - 1];
        // The cap comes before the statistics, so the limited range enters its own mean: with a
        // previous mean of 2, a range of 5 counts as 3.5. Means stay 0 until p = 30, so the cap
        // cannot act before p = 31.
        if (previousMean > 0.0f && r > previousMean * 1.75f) r = previousMean * 1.75f;
        float m = 0.0f, d = 0.0f, start = close[p];
        const bool statistics = p >= 5 && p >= static_cast<std::size_t>(kRangeLength);
        if (statistics) {
            // At p = 30 the window is 1 to 30, which leaves out index 0, where no range is
            // computed.
            const std::size_t first = p + 1 - kRangeLength;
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
            start = extreme[p - 1];
        }
        float e;
        if (longSide) {
            // The extreme carries on just while the side is unchanged; after a switch it restarts
            // from this bar's high or, on the short side, its low.
            e = isLong[p - 1] ? (high[p] > start ? high[p] : start) : high[p];
        } else {
            e = !isLong[p - 1] ? (low[p] < start ? low[p] : start) : low[p];
        }
        range[p] = r;
        mean[p] = m;
        deviation[p] = d;
        extreme[p] = e;
        isLong[p] = longSide;
        return statistics && p >= 2 * static_cast<std::size_t>(kRangeLength) ? 1 : -1;
    }

    void run() {
        for (std::size_t p = 0; p < close.size(); ++p) {
            if (p > 0) benchmark::DoNotOptimize(calc(p));
            benchmark::DoNotOptimize(lines(p));
        }
    }
};

// Each line getter at its own multiplier, in export order.
float libraryLines(std::int32_t b) {
    float total = 0.0f;
    std::size_t k = 0;
    dunra::exports::forEachGetter([&](auto getter) { total += getter(b, kMultipliers[k++], 1); });
    return total;
}

void BM_Dunra(benchmark::State& state, bench::Shape shape) {
    const auto bars = shape(static_cast<std::size_t>(state.range(0)));
    bench::drive(state, bars.size(), [] { Dunra_INIT(kRangeLength, kAverage1, kAverage2, 0, 1); }, [&] {
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const auto b = static_cast<std::int32_t>(i + 1);
            Dunra_DATA(bars[i].open, bars[i].high, bars[i].low, bars[i].close, b, 1);
            benchmark::DoNotOptimize(Dunra_CALC(b, 1));
            benchmark::DoNotOptimize(libraryLines(b));
        }
    });
}

void BM_DunraPlain(benchmark::State& state, bench::Shape shape) {
    const auto bars = shape(static_cast<std::size_t>(state.range(0)));
    {
        // The baseline is only a floor if it computes what the library does.
        PlainDunra plain(bars);
        Dunra_INIT(kRangeLength, kAverage1, kAverage2, 0, 1);
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const auto b = static_cast<std::int32_t>(i + 1);
            Dunra_DATA(bars[i].open, bars[i].high, bars[i].low, bars[i].close, b, 1);
            Dunra_CALC(b, 1);
            if (i > 0) plain.calc(i);
            const float mine = plain.lines(i), theirs = libraryLines(b);
            // Comparing bytes demands identical rounding, not closeness, and lets equal NaN
            // patterns match, which == would not.
            if (std::memcmp(&mine, &theirs, sizeof mine) != 0) {
                state.SkipWithError("the plain-array arithmetic differs from the library's");
                return;
            }
        }
        Dunra_INIT(kRangeLength, kAverage1, kAverage2, 0, 1);
    }
    // Declared outside both callables because the first builds a new object and the second runs
    // it.
    std::unique_ptr<PlainDunra> plain;
    bench::drive(state, bars.size(), [&] { plain = std::make_unique<PlainDunra>(bars); }, [&] { plain->run(); });
}

}  // namespace

BENCH_SERIES(Dunra, BM_Dunra);
BENCH_SERIES(DunraPlain, BM_DunraPlain);
BENCH_STRESS(Dunra, BM_Dunra);
BENCH_STRESS(DunraPlain, BM_DunraPlain);
BENCH_FLOOR(Dunra, FencoPlain);
