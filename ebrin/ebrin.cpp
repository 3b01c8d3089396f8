#include "ebrin/ebrin.h"

#include "stochastic/stretched_stochastic.h"

namespace ebrin {

std::int32_t Ebrin::calc(std::int32_t n) {
    // A bar without a record computes nothing (-1, as for an unknown
    // identifier); a stored bar in warm-up gives 0.
    const std::int64_t position = frame::positionOf(n);
    if (!series.holds(position)) return -1;
    const stochastic::Stretch stretch(stride, strideCount);
    if (stretch.warmingUp(position)) return 0;
    const auto averages = stochastic::stretchedStochastic(series, position, stretch, extremes);
    if (!averages) return -1;
    averageK = averages->averageK;
    averageD = averages->averageD;
    return 1;
}

}  // namespace ebrin
