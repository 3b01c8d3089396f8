// Trailing stop lines: a warning line and three stops at a volatility-based
// distance from the extreme price of the side the market is on.
#pragma once

#include <cstdint>

#include "frame/bar_series.h"
#include "range/two_bar_range.h"

namespace dunra {

struct DunraBar : frame::PriceBar {
    using PriceBar::PriceBar;
    float extreme = 0.0f;         // anchor price of the lines at this bar
    float range = 0.0f;           // two-bar range, capped
    float rangeMean = 0.0f;       // mean of the window's ranges
    float rangeDeviation = 0.0f;  // population deviation of the window's ranges
    bool isLong = false;          // lines below the extreme (long) or above (short)
};

// The bars whose CALC gives -1 before the lines are ready (frame/warm_up.h).
inline std::int64_t warmUpBars(std::int32_t rangeLength) { return range::warmUpBars(rangeLength); }

// The mean closes of the records ending with the one at `position`, at
// most length1 (first) and length2 (second) of them; a length below 1 would
// average no close at all and counts as 1, the record's own close. Each is
// the sum from 0 of its closes, added oldest first, over their number.
struct CloseAverages {
    float first;
    float second;
};
CloseAverages closeAverages(const frame::BarSeries<DunraBar>& series, std::int64_t position, std::int32_t length1,
                            std::int32_t length2);

// The value every getter gives where there is no line.
constexpr float kNoLine = -42.0f;

class Dunra {
public:
    Dunra(std::int32_t id, std::int32_t rangeLength, std::int32_t averageLength1,
          std::int32_t averageLength2, bool flag)
        : id(id), ranges(rangeLength), rangeLength(rangeLength), averageLength1(averageLength1),
          averageLength2(averageLength2), flag(flag) {}

    // Stores a bar: a new bar number appends, the same one overwrites the
    // last record's prices (bar 1 too), bar 1 after later bars restarts the
    // series, any other older bar is dropped.
    void store(float open, float high, float low, float close, std::int32_t bar) {
        DunraBar* tail = series.last();
        if (tail == nullptr || bar > tail->bar) {
            series.emplace(open, high, low, close, bar);
        } else if (bar == tail->bar) {
            // The bar is still forming (bar 1 included): only its prices change.
            tail->copyPrices(DunraBar(open, high, low, close, bar));
        } else if (bar == 1) {
            restart(DunraBar(open, high, low, close, bar));
        }
        // Any other older bar is dropped.
    }

    // Computes bar n, the record at position n - 1; 1 when its stops are
    // ready, -1 otherwise (also when nothing could be computed).
    std::int32_t calc(std::int32_t n);

    // The line at bar k (position k - 1) for multiplier x: below the extreme
    // on the long side, above it on the short side; kNoLine where the bar has
    // no record or no extreme.
    float line(std::int32_t k, float x) const {
        const DunraBar* r = series.at(frame::positionOf(k));
        if (r == nullptr || r->extreme == 0.0f) return kNoLine;
        const float offset = x * r->rangeDeviation + r->rangeMean;
        return r->isLong ? r->extreme - offset : r->extreme + offset;
    }

    const frame::BarSeries<DunraBar>& bars() const { return series; }
    const range::PriorPrices& prior() const { return prices; }

    const std::int32_t id;
    const float rangeCapFactor = 1.75f;

private:
    void restart(const DunraBar& fresh);

    range::PriorPrices prices;  // lastCalcBar and the prior and captured low and high
    frame::BarSeries<DunraBar> series;
    range::RecentRanges ranges;  // the latest records' ranges, read by the windows
    const std::int32_t rangeLength;
    const std::int32_t averageLength1;
    const std::int32_t averageLength2;
    const bool flag;  // kept as given; no computation reads it
};

}  // namespace dunra
