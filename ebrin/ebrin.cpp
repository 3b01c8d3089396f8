#include "ebrin/ebrin.h"

#include "stochastic/stretched_stochastic.h"

namespace ebrin {

std::int32_t Ebrin::calc(std::int32_t n) {
    // A bar without a record computes nothing (-1, as for an unknown
    // identifier); a stored bar in warm-up gives 0.
    if (series.ordinal(n) == nullptr) return -1;
    const stochastic::Stretch stretch(stride, strideCount);
    if (stretch.warmingUp(n)) return 0;
    const auto averages = stochastic::stretchedStochastic(series, n, stretch);
    if (!averages) return -1;
    averageK = averages->averageK;
    averageD = averages->averageD;
    return 1;
}

}  // namespace ebrin
