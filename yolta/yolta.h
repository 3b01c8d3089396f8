// The stretched stochastic turned into a permission code: whether the
// averaged %K and %D allow trading up (1, 2) or down (-1, -2).
#pragma once

#include <cstdint>

#include "frame/bar_series.h"
#include "stochastic/lookback_extremes.h"
#include "stochastic/perm_data.h"
#include "stochastic/stretched_stochastic.h"

namespace yolta {

struct YoltaBar : stochastic::PermData {
    using PermData::PermData;
    double averageD = 0.0;       // mean smoothD over the averaging window ending here
    double averageK = 0.0;       // mean smoothK over the same window
    std::int32_t permission = 0;  // the bar's permission code
};

// The code for a bar's averages, the first rule that holds:
//   both above the upper level and at most maxSpread apart: 1;
//   both below the lower level and at most maxSpread apart: -1;
//   %K above %D: 2; %K below %D: -2;
//   otherwise (equal, or either not a number): the previous bar's code.
std::int32_t permissionCode(double averageK, double averageD, std::int32_t upperLevel, std::int32_t lowerLevel,
                            std::int32_t maxSpread, std::int32_t previous);

// The bars that compute nothing, CALC 0, before the first permission code
// (frame/warm_up.h). CALC gives a code computed from the prices, so past the
// warm-up it can read 0 as well (the code carried over).
inline std::int64_t warmUpBars(std::int32_t stride, std::int32_t strideCount) {
    return stochastic::Stretch(stride, strideCount).warmUpBars();
}

class Yolta {
public:
    Yolta(std::int32_t id, std::int32_t stride, std::int32_t strideCount, std::int32_t upperLevel,
          std::int32_t lowerLevel, std::int32_t maxSpread)
        : id(id), stride(stride), strideCount(strideCount), upperLevel(upperLevel), lowerLevel(lowerLevel),
          maxSpread(maxSpread) {}

    void store(float high, float low, float close, std::int32_t bar) {
        series.storeFrom(bar, high, low, close, bar);
    }

    // Computes bar n, the record at position n - 1, and returns its
    // permission code; 0 while the bar is in warm-up or when a record it
    // needs is not stored (then nothing changes).
    std::int32_t calc(std::int32_t n);

    const frame::BarSeries<YoltaBar>& bars() const { return series; }

    const std::int32_t id;

private:
    frame::BarSeries<YoltaBar> series;
    stochastic::LookbackExtremes extremes;  // of the series' lookback, carried between computations
    const std::int32_t stride;
    const std::int32_t strideCount;
    const std::int32_t upperLevel;
    const std::int32_t lowerLevel;
    const std::int32_t maxSpread;
};

}  // namespace yolta
