#include "dunra/dunra.h"

namespace dunra {

namespace {

// Mean close of the m records ending with the n-th, added oldest first.
float closeAverage(const frame::BarSeries<DunraBar>& series, std::int64_t n, std::int32_t length) {
    const std::int64_t m = n < length ? n : length;
    float sum = 0.0f;
    for (std::int64_t k = n - m + 1; k <= n; ++k) sum += series.ordinal(k)->close;
    return sum / static_cast<float>(m);
}

}  // namespace

void Dunra::store(float open, float high, float low, float close, std::int32_t bar) {
    const DunraBar fresh(open, high, low, close, bar);
    DunraBar* tail = series.last();
    if (tail == nullptr || bar > tail->bar) {
        series.append(fresh);
    } else if (bar == tail->bar) {
        // The bar is still forming (bar 1 included): only its prices change.
        tail->copyPrices(fresh);
    } else if (bar == 1) {
        // The host started its bars again: only the first record stays,
        // renewed with the new prices and cleared results. The prior and
        // captured prices and lastCalcBar are kept.
        series.truncate(1);
        series[0] = fresh;
    }
    // Any other older bar is dropped.
}

std::int32_t Dunra::calc(std::int32_t n) {
    if (n <= 1) return -1;
    const DunraBar* current = series.ordinal(n);
    if (current == nullptr) return -1;
    const range::Layout layout = range::layoutFor(n, current->bar);
    if (!range::recordsPresent(series, n, layout, rangeLength)) return -1;

    range::takePriorPrices(prices, series, n, layout);
    DunraBar& r = *series.ordinal(n);
    const DunraBar& previous = *series.ordinal(layout.previous);

    const bool isLong = closeAverage(series, n, averageLength2) > closeAverage(series, n, averageLength1);
    const float range = range::capRange(range::twoBarRange(prices, series, n, layout, r),
                                        previous.rangeMean, rangeCapFactor);

    range::WindowStats stats;
    float startExtreme = r.close;
    bool ready = false;
    if (range::statisticsRun(n, rangeLength)) {
        stats = range::windowStats(series, layout, rangeLength, range);
        startExtreme = previous.extreme;
        ready = n > 2 * static_cast<std::int64_t>(rangeLength);
    }

    float extreme;
    if (isLong) {
        extreme = previous.isLong ? (r.high > startExtreme ? r.high : startExtreme) : r.high;
    } else {
        extreme = !previous.isLong ? (r.low < startExtreme ? r.low : startExtreme) : r.low;
    }

    r.extreme = extreme;
    r.range = range;
    r.rangeMean = stats.mean;
    r.rangeDeviation = stats.deviation;
    r.isLong = isLong;
    prices.lastCalcBar = n;
    return ready ? 1 : -1;
}

float Dunra::line(std::int32_t k, float x) const {
    const DunraBar* r = series.ordinal(k);
    if (r == nullptr || r->extreme == 0.0f) return kNoLine;
    const float offset = x * r->rangeDeviation + r->rangeMean;
    return r->isLong ? r->extreme - offset : r->extreme + offset;
}

}  // namespace dunra
