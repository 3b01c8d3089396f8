// Range thresholds: the mean of a two-bar price range over a window plus a
// caller-chosen multiple of its standard deviation.
#pragma once

#include <cstdint>

#include "frame/bar_series.h"
#include "range/two_bar_range.h"

namespace fenco {

struct FencoBar : frame::PriceBar {
    using PriceBar::PriceBar;
    float range = 0.0f;           // two-bar range, capped
    float rangeMean = 0.0f;       // mean of the window's ranges (uncapped current range)
    float rangeDeviation = 0.0f;  // population deviation of the window's ranges
};

// The bars whose CALC gives -1 before the statistics are ready (frame/warm_up.h).
inline std::int64_t warmUpBars(std::int32_t rangeLength) { return range::warmUpBars(rangeLength); }

// The threshold getter's value for an unknown identifier or a bar with no record.
constexpr float kNoThreshold = -1.0f;

class Fenco {
public:
    Fenco(std::int32_t id, std::int32_t rangeLength, bool flag)
        : id(id), ranges(rangeLength), rangeLength(rangeLength), flag(flag) {}

    void store(float open, float high, float low, float close, std::int32_t bar) {
        series.storeFrom(bar, open, high, low, close, bar);
    }

    // Computes bar n, the record at position n - 1; 1 when its statistics
    // are ready, -1 otherwise (also when nothing could be computed).
    std::int32_t calc(std::int32_t n);

    // x times the deviation plus the mean at bar k, position k - 1 (0 before
    // the statistics run); kNoThreshold where the bar has no record.
    float threshold(std::int32_t k, float x) const {
        const FencoBar* r = series.at(frame::positionOf(k));
        if (r == nullptr) return kNoThreshold;
        return x * r->rangeDeviation + r->rangeMean;
    }

    const frame::BarSeries<FencoBar>& bars() const { return series; }
    const range::PriorPrices& prior() const { return prices; }

    const std::int32_t id;
    const float rangeCapFactor = 1.75f;

private:
    range::PriorPrices prices;  // lastCalcBar and the prior and captured low and high
    frame::BarSeries<FencoBar> series;
    range::RecentRanges ranges;  // the latest records' ranges, read by the windows
    const std::int32_t rangeLength;
    const bool flag;  // kept as given; no computation reads it
};

}  // namespace fenco
