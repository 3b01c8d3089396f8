#include "dunra/dunra.h"

namespace dunra {

namespace {

// closeAverages(), kept in the computation that reads it.
[[gnu::always_inline]] inline CloseAverages averagesAt(const frame::BarSeries<DunraBar>& series, std::int64_t position,
                                                       std::int32_t length1, std::int32_t length2) {
    const auto closes = [&](std::int32_t length) {
        const std::int64_t wanted = length < 1 ? 1 : length;
        return position + 1 < wanted ? position + 1 : wanted;
    };
    const std::int64_t m1 = closes(length1);
    const std::int64_t m2 = closes(length2);
    const auto end = static_cast<std::size_t>(position + 1);
    const auto longer = static_cast<std::size_t>(m1 > m2 ? m1 : m2);
    const auto shorter = static_cast<std::size_t>(m1 > m2 ? m2 : m1);
    float longSum = 0.0f;
    float shortSum = 0.0f;
    if (DunraBar* run = series.run(end - longer, longer)) {
        // Within one chunk, the usual case: the records are walked in place,
        // once for each sum (the shorter's closes are the longer's last).
        series.forEachIn(run, longer, [&](const DunraBar& r) { longSum += r.close; });
        series.forEachIn(run + (longer - shorter), shorter, [&](const DunraBar& r) { shortSum += r.close; });
    } else {
        series.forEach(end - longer, end - shorter, [&](const DunraBar& r) { longSum += r.close; });
        series.forEach(end - shorter, end, [&](const DunraBar& r) {
            longSum += r.close;
            shortSum += r.close;
        });
    }
    return {(m1 > m2 ? longSum : shortSum) / static_cast<float>(m1), (m1 > m2 ? shortSum : longSum) / static_cast<float>(m2)};
}

}  // namespace

CloseAverages closeAverages(const frame::BarSeries<DunraBar>& series, std::int64_t position, std::int32_t length1,
                            std::int32_t length2) {
    return averagesAt(series, position, length1, length2);
}

// The host started its bars again: only the first record stays, renewed
// with the new prices and cleared results. The prior and captured prices and
// lastCalcBar are kept.
void Dunra::restart(const DunraBar& fresh) {
    series.truncate(1);
    series[0] = fresh;
    ranges.clear();
}

std::int32_t Dunra::calc(std::int32_t n) {
    const std::int64_t position = frame::positionOf(n);
    const auto step = range::begin(prices, series, position, rangeLength);
    if (!step) return -1;
    DunraBar& r = step->current;
    const DunraBar& previous = step->previous;

    const float range = range::capRange(step->range, previous.rangeMean, rangeCapFactor);
    range::keepRange(*step, ranges, range);
    // The statistics take the capped range.
    const range::WindowMean mean = range::windowMean(series, ranges, *step, rangeLength, range);

    // The side compares two close averages that end with the computed
    // record, also in a shifted computation.
    const CloseAverages averages = averagesAt(series, position, averageLength1, averageLength2);
    const bool isLong = averages.second > averages.first;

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

    range::windowDeviation(series, *step, rangeLength, range, mean);
    return range::finish(prices, *step, rangeLength);
}

}  // namespace dunra
