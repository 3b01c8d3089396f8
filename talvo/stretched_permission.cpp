#include "talvo/stretched_permission.h"

#include <algorithm>
#include <cmath>

#include "stochastic/float_range_clamp.h"

namespace talvo {

using stochastic::floatRangeClamp;
using stochastic::kFloatMinNormal;

std::int32_t permissionCode(bool warmingUp, double averageK, double averageD) {
    if (warmingUp) return -42;
    const double spread = std::fabs(averageK - averageD);
    if (averageK > 85.0 && averageD > 85.0 && spread <= 2.0) return 1;
    if (averageK < 15.0 && averageD < 15.0 && spread <= 2.0) return -1;
    if (averageK > averageD) return 2;
    if (averageK < averageD) return -2;
    return 0;
}

Permission codeZeroPermission(float k1, float d1, float k2, float d2) {
    Permission p;
    const float spread = std::fabs(k1 - d1);
    if ((k1 > d1 && k1 <= 85.0f) || (k1 > d1 && k1 - d1 >= 2.0f) ||
        (d1 >= k1 && spread < 2.0f && d1 < 15.0f && k1 < 15.0f) || (k1 == d1 && d2 > k2)) {
        p.longSide = true;
    } else if ((d1 > k1 && k1 >= 15.0f) || (d1 > k1 && d1 - k1 >= 2.0f) ||
               (k1 >= d1 && spread < 2.0f && d1 > 85.0f && k1 > 85.0f) || (k1 == d1 && k2 > d2)) {
        p.shortSide = true;
    }
    return p;
}

Permission stretchedPermission(TalvoSeries& series, std::int64_t position, std::int32_t stride,
                               std::int32_t strideCount, const TalvoBar* prior, const TalvoBar* beforePrior,
                               WindowExtremes* kept) {
    TalvoBar& a = series[static_cast<std::size_t>(position)];
    const std::int64_t n = position + 1;  // the record's number
    const std::int64_t s = stride;
    const std::int64_t lookback = s * strideCount;

    // Starting extremes: a price not above 0 (or not a number) starts at 2^-126;
    // such a close is replaced in the record, and the later steps see it.
    // Every price and 2^-126 are floats, and widening to double keeps both
    // the values and every comparison between them: the extremes are found
    // in single precision and widened for the arithmetic that follows.
    constexpr float kFloor = static_cast<float>(kFloatMinNormal);
    float lowest = a.low > 0.0f ? a.low : kFloor;
    float highest = a.high > 0.0f ? a.high : kFloor;
    a.close = keptClose(a.close);

    // Lookback over the w records ending with this one, oldest first.
    const std::int64_t w = std::min(lookback, n);
    if (kept != nullptr && w >= 1 && lookback > kLongestScannedLookback) {
        // The records before this one, then this one.
        const WindowExtremes::Extremes before = kept->fold(series, n - w, position, {lowest, highest});
        lowest = before.lowest;
        highest = before.highest;
        if (a.low < lowest) lowest = a.low;
        if (a.high > highest) highest = a.high;
    } else {
        series.forEach(static_cast<std::size_t>(n - w), static_cast<std::size_t>(position) + 1, [&](const TalvoBar& r) {
            if (r.low < lowest) lowest = r.low;
            if (r.high > highest) highest = r.high;
        });
    }
    double range = static_cast<double>(highest) - static_cast<double>(lowest);
    if (!(range > 0.01)) range = 0.01;

    const double rawK =
        floatRangeClamp((static_cast<double>(a.close) - static_cast<double>(lowest)) * 100.0 / range);
    a.rawK = static_cast<float>(rawK);

    // Smoothing with the records one and two strides back; a partner outside
    // the series (a stride below 1) counts as a record never computed.
    double smoothK = rawK;
    double smoothD = rawK;
    if (n > 2 * s) {
        const TalvoBar* pa = series.at(position - s);
        const TalvoBar* pb = series.at(position - 2 * s);
        const double aRawK = pa != nullptr ? pa->rawK : 0.0;
        const double bRawK = pb != nullptr ? pb->rawK : 0.0;
        const double aSmoothK = pa != nullptr ? pa->smoothK : 0.0;
        const double bSmoothK = pb != nullptr ? pb->smoothK : 0.0;
        smoothK = floatRangeClamp((rawK + aRawK + bRawK) / 3.0);
        smoothD = floatRangeClamp((smoothK + aSmoothK + bSmoothK) / 3.0);
    }
    a.smoothK = static_cast<float>(smoothK);
    a.smoothD = static_cast<float>(smoothD);

    // Averages of the stored smoothK and smoothD over the T records ending
    // with this one, newest first, each value kept within the float range;
    // 0 until T records exist (and for a window below 1, outside the argument
    // domain). Every smoothK and smoothD a record holds was stored above from
    // a clamped value (rounding to float keeps it within the clamp's range),
    // or is the 0 of a record never computed, and the clamp leaves both as
    // they are: the values are added as they stand.
    const std::int64_t t = std::min<std::int64_t>(2 * s, strideCount);
    double averageK = 0.0;
    double averageD = 0.0;
    if (t >= 1 && n >= t) {
        double sumK = 0.0;
        double sumD = 0.0;
        series.forEachBackward(static_cast<std::size_t>(position + 1 - t), static_cast<std::size_t>(position) + 1,
                               [&](const TalvoBar& r) {
                                   sumK += r.smoothK;
                                   sumD += r.smoothD;
                               });
        averageK = sumK / static_cast<double>(t);
        averageD = sumD / static_cast<double>(t);
    }
    a.averageK = static_cast<float>(averageK);
    a.averageD = static_cast<float>(averageD);

    // A stride or stride count below 1 leaves the averaging window empty:
    // like a lookback longer than the series, it keeps the bar in warm-up,
    // with neither permission, rather than grading the vote by averages of
    // nothing.
    const std::int32_t code = permissionCode(n < lookback || t < 1, averageK, averageD);
    if (code == 1 || code == 2) return Permission{true, false};
    if (code == -1 || code == -2) return Permission{false, true};
    if (code == -42) return Permission{};
    // Code 0: decided from the earlier records; a record that does not exist
    // reads as one never computed.
    const float k1 = prior != nullptr ? prior->averageK : 0.0f;
    const float d1 = prior != nullptr ? prior->averageD : 0.0f;
    const float k2 = beforePrior != nullptr ? beforePrior->averageK : 0.0f;
    const float d2 = beforePrior != nullptr ? beforePrior->averageD : 0.0f;
    return codeZeroPermission(k1, d1, k2, d2);
}

}  // namespace talvo
