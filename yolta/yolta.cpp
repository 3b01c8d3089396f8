#include "yolta/yolta.h"

#include <cmath>

#include "stochastic/stretched_stochastic.h"

namespace yolta {

std::int32_t permissionCode(double averageK, double averageD, std::int32_t upperLevel, std::int32_t lowerLevel,
                            std::int32_t maxSpread, std::int32_t previous) {
    const double upper = upperLevel;
    const double lower = lowerLevel;
    const double spread = maxSpread;
    const double d = std::fabs(averageK - averageD);
    if (averageK > upper && averageD > upper && d <= spread) return 1;
    if (averageK < lower && averageD < lower && d <= spread) return -1;
    if (averageK > averageD) return 2;
    if (averageK < averageD) return -2;
    return previous;
}

std::int32_t Yolta::calc(std::int32_t n) {
    const std::int64_t position = frame::positionOf(n);
    const auto averages =
        stochastic::stretchedStochastic(series, position, stochastic::Stretch(stride, strideCount), extremes);
    if (!averages) return 0;
    YoltaBar& r = series[static_cast<std::size_t>(position)];
    r.averageK = averages->averageK;
    r.averageD = averages->averageD;
    // The record before carries its code over; before the first record there
    // is none, and the code carried is 0 as for a bar in warm-up.
    const YoltaBar* before = series.at(position - 1);
    r.permission = permissionCode(r.averageK, r.averageD, upperLevel, lowerLevel, maxSpread,
                                  before != nullptr ? before->permission : 0);
    return r.permission;
}

}  // namespace yolta
