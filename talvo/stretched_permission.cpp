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

void LookbackExtremes::makeRoom(const TalvoSeries& series, std::int64_t lookback) {
    const std::int64_t count = std::min(lookback, static_cast<std::int64_t>(series.size()));
    if (count < 1 || lookback <= kShortest) return;
    lows_.reserve(static_cast<std::size_t>(count));
    highs_.reserve(static_cast<std::size_t>(count));
}

LookbackExtremes::Extremes LookbackExtremes::fold(const TalvoSeries& series, std::int64_t first, std::int64_t end,
                                                  Extremes extremes) {
    if (end < next_ || first < first_ || first > next_) {
        lows_.clear();
        highs_.clear();
        next_ = first;
    }
    first_ = first;
    lows_.dropBefore(first);
    highs_.dropBefore(first);
    if (next_ < end) {
        series.forEach(static_cast<std::size_t>(next_), static_cast<std::size_t>(end), [&](const TalvoBar& r) {
            if (r.low == r.low) {
                while (!lows_.empty() && lows_.back().price > r.low) lows_.popBack();
                lows_.pushBack({next_, r.low});
            }
            if (r.high == r.high) {
                while (!highs_.empty() && highs_.back().price < r.high) highs_.popBack();
                highs_.pushBack({next_, r.high});
            }
            ++next_;
        });
    }
    if (!lows_.empty() && lows_.front().price < extremes.lowest) extremes.lowest = lows_.front().price;
    if (!highs_.empty() && highs_.front().price > extremes.highest) extremes.highest = highs_.front().price;
    return extremes;
}

Permission stretchedPermission(TalvoSeries& series, std::int64_t position, std::int32_t stride,
                               std::int32_t strideCount, const TalvoBar* prior, const TalvoBar* beforePrior,
                               LookbackExtremes* kept) {
    TalvoBar& a = series[static_cast<std::size_t>(position)];
    const std::int64_t n = position + 1;  // the record's number
    const std::int64_t s = stride;
    const std::int64_t lookback = s * strideCount;

    // Starting extremes: a price not above 0 (or not a number) starts at 2^-126;
    // such a close is replaced in the record, and the later steps see it.
    double lowest = a.low > 0.0f ? static_cast<double>(a.low) : kFloatMinNormal;
    double highest = a.high > 0.0f ? static_cast<double>(a.high) : kFloatMinNormal;
    a.close = keptClose(a.close);

    // Lookback over the w records ending with this one, oldest first.
    const std::int64_t w = std::min(lookback, n);
    if (kept != nullptr && w >= 1 && lookback > LookbackExtremes::kShortest) {
        // The records before this one, then this one.
        const LookbackExtremes::Extremes before = kept->fold(series, n - w, position, {lowest, highest});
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
    double range = highest - lowest;
    if (!(range > 0.01)) range = 0.01;

    const double rawK = floatRangeClamp((static_cast<double>(a.close) - lowest) * 100.0 / range);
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
    // with this one, newest first; 0 until T records exist (and for a window
    // below 1, outside the argument domain).
    const std::int64_t t = std::min<std::int64_t>(2 * s, strideCount);
    double averageK = 0.0;
    double averageD = 0.0;
    if (t >= 1 && n >= t) {
        double sumK = 0.0;
        double sumD = 0.0;
        for (std::int64_t p = position; p > position - t; --p) {
            const TalvoBar& r = series[static_cast<std::size_t>(p)];
            sumK += floatRangeClamp(r.smoothK);
            sumD += floatRangeClamp(r.smoothD);
        }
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
