#include "fenco/fenco.h"

namespace fenco {

std::int32_t Fenco::calc(std::int32_t n) {
    if (n <= 1) return -1;
    const FencoBar* current = series.ordinal(n);
    if (current == nullptr) return -1;
    const range::Layout layout = range::layoutFor(n, current->bar);
    if (!range::recordsPresent(series, n, layout, rangeLength)) return -1;

    range::takePriorPrices(prices, series, n, layout);
    FencoBar& r = *series.ordinal(n);
    const float range = range::twoBarRange(prices, series, n, layout, r);

    // The statistics take this bar's full range; the record keeps it capped,
    // so later windows read the capped value.
    range::WindowStats stats;
    bool ready = false;
    if (range::statisticsRun(n, rangeLength)) {
        stats = range::windowStats(series, layout, rangeLength, range);
        ready = n > 2 * static_cast<std::int64_t>(rangeLength);
    }
    r.range = range::capRange(range, series.ordinal(layout.previous)->rangeMean, rangeCapFactor);
    r.rangeMean = stats.mean;
    r.rangeDeviation = stats.deviation;
    prices.lastCalcBar = n;
    return ready ? 1 : -1;
}

float Fenco::threshold(std::int32_t k, float x) const {
    const FencoBar* r = series.ordinal(k);
    if (r == nullptr) return kNoThreshold;
    return x * r->rangeDeviation + r->rangeMean;
}

}  // namespace fenco
