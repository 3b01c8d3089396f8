// The stretched stochastic's averaged %K and %D of the latest computed bar,
// read by the host through two getters.
#pragma once

#include <cstdint>

#include "frame/bar_series.h"
#include "stochastic/lookback_extremes.h"
#include "stochastic/perm_data.h"
#include "stochastic/stretched_stochastic.h"

namespace ebrin {

// The bars whose CALC gives 0 before the first averages (frame/warm_up.h).
inline std::int64_t warmUpBars(std::int32_t stride, std::int32_t strideCount) {
    return stochastic::Stretch(stride, strideCount).warmUpBars();
}

class Ebrin {
public:
    Ebrin(std::int32_t id, std::int32_t stride, std::int32_t strideCount)
        : id(id), strideCount(strideCount), stride(stride) {}

    void store(float high, float low, float close, std::int32_t bar) {
        series.storeFrom(bar, high, low, close, bar);
    }

    // Computes bar n, the record at position n - 1, and keeps its averages:
    // 1. A bar in warm-up gives 0; a bar without a record, or missing a
    // record it needs, gives -1. Either way the averages of the bar computed
    // before stay.
    std::int32_t calc(std::int32_t n);

    // The averages rounded to the nearest float.
    float permK() const { return static_cast<float>(averageK); }
    float permD() const { return static_cast<float>(averageD); }

    const frame::BarSeries<stochastic::PermData>& bars() const { return series; }

    const std::int32_t id;

private:
    double averageK = 0.0;
    double averageD = 0.0;
    frame::BarSeries<stochastic::PermData> series;
    stochastic::LookbackExtremes extremes;  // of the series' lookback, carried between computations
    const std::int32_t strideCount;
    const std::int32_t stride;
};

}  // namespace ebrin
