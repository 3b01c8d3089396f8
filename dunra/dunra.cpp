#include "dunra/dunra.h"

namespace dunra {

namespace {

// Mean close of the records ending with the one at `position`, at most
// `length` of them, added oldest first. A length below 1 would average no
// close at all: it counts as 1, the computed record's own close.
float closeAverage(const frame::BarSeries<DunraBar>& series, std::int64_t position, std::int32_t length) {
    const std::int64_t closes = length < 1 ? 1 : length;
    const std::int64_t m = position + 1 < closes ? position + 1 : closes;
    float sum = 0.0f;
    series.forEach(static_cast<std::size_t>(position - m + 1), static_cast<std::size_t>(position + 1),
                   [&](const DunraBar& r) { sum += r.close; });
    return sum / static_cast<float>(m);
}

}  // namespace

// The host started its bars again: only the first record stays, renewed
// with the new prices and cleared results. The prior and captured prices and
// lastCalcBar are kept.
void Dunra::restart(const DunraBar& fresh) {
    series.truncate(1);
    series[0] = fresh;
}

std::int32_t Dunra::calc(std::int32_t n) {
    const std::int64_t position = frame::positionOf(n);
    const auto step = range::begin(prices, series, position, rangeLength);
    if (!step) return -1;
    DunraBar& r = step->current;
    const DunraBar& previous = step->previous;

    // The side compares two close averages that end with the computed
    // record, also in a shifted computation.
    const bool isLong = closeAverage(series, position, averageLength2) > closeAverage(series, position, averageLength1);
    const float range = range::capRange(step->range, previous.rangeMean, rangeCapFactor);
    const range::WindowStats stats = range::windowStats(series, *step, rangeLength, range);

    // Once the statistics run the extreme carries on from the previous bar's;
    // in warm-up it starts from the current close.
    const float startExtreme = step->statistics ? previous.extreme : r.close;
    float extreme;
    if (isLong) {
        extreme = previous.isLong ? (r.high > startExtreme ? r.high : startExtreme) : r.high;
    } else {
        extreme = !previous.isLong ? (r.low < startExtreme ? r.low : startExtreme) : r.low;
    }
    r.extreme = extreme;
    r.isLong = isLong;
    return range::finish(prices, *step, range, stats);
}

}  // namespace dunra
