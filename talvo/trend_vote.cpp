/*
 * Computes the stochastic and momentum inputs of the trend vote for one bar. Both functions write
 * their results into the bar's record and read those of earlier records back for smoothing, so
 * bars must be computed in ascending order. The momentum averages are instead returned, and the
 * caller decides whether to keep them.
 */
#include "talvo/trend_vote.h"

#include <algorithm>

namespace talvo {

void trendStochastic(TalvoSeries& series, std::int64_t position, std::int64_t windowEnd) {
    TalvoBar& a = series[static_cast<std::size_t>(position)];
    const std::int64_t n = position + 1;  // the record's number
    // With windowEnd equal to position, n - 2 keeps the first record out: at n = 6 the window is
    // positions 1 to 4 plus the bar.
    const std::int64_t k = std::min<std::int64_t>(n - 2, 20);
    float highest = a.high;
    float lowest = a.low;
    const std::int64_t first = std::max<std::int64_t>(windowEnd - k, 0);
    if (first < windowEnd) {
        series.forEach(static_cast<std::size_t>(first), static_cast<std::size_t>(windowEnd), [&](const TalvoBar& r) {
            if (r.high > highest) highest = r.high;
            if (r.low < lowest) lowest = r.low;
        });
    }
    const float range = highest - lowest;
    a.stoRawK = range == 0.0f ? 0.0f : (a.close - lowest) * 100.0f / range;
    if (n >= 6) {
        const TalvoBar& r1 = series[static_cast<std::size_t>(position - 1)];
        const TalvoBar& r2 = series[static_cast<std::size_t>(position - 2)];
        a.stoK = (a.stoRawK + r1.stoRawK + r2.stoRawK) / 3.0f;
        a.stoD = (a.stoK + r1.stoK + r2.stoK) / 3.0f;
    } else {
        a.stoK = a.stoRawK;
        a.stoD = a.stoRawK;
    }
}

Momentum momentumOscillator(TalvoSeries& series, std::int64_t position, MomentumAverages carried) {
    TalvoBar& a = series[static_cast<std::size_t>(position)];
    const std::int64_t n = position + 1;
    float g = 0.0f;
    float l = 0.0f;
    if (n >= 9) {
        const float delta = a.close - series[static_cast<std::size_t>(position - 1)].close;
        // An average of 2 and a rise of 4 give (14 + 4) / 8 = 2.25.
        g = carried.up * 7.0f;
        l = carried.down * 7.0f;
        if (delta > 0.0f) {
            g += delta;
        } else {
            l -= delta;
        }
        g *= 0.125f;
        l *= 0.125f;
    } else {
        // Rebuilt from all closes, ignoring the carried averages; position must be at least 1, or
        // pairs and m are zero.
        float gains = 0.0f;
        float losses = 0.0f;
        for (std::int64_t p = 1; p <= position; ++p) {
            const float delta = series[static_cast<std::size_t>(p)].close - series[static_cast<std::size_t>(p - 1)].close;
            if (delta > 0.0f) {
                gains += delta;
            } else {
                losses -= delta;
            }
        }
        const auto pairs = static_cast<float>(n - 1);
        g = gains / pairs;
        l = losses / pairs;
    }
    a.rsi = g + l == 0.0f ? 0.0f : g * 100.0f / (g + l);

    const std::int64_t m = std::min<std::int64_t>(n - 1, 8);
    float sum = 0.0f;
    // The mean includes this bar, so a.rsi must already be stored.
    series.forEach(static_cast<std::size_t>(position - m + 1), static_cast<std::size_t>(position) + 1,
                   [&](const TalvoBar& r) { sum += r.rsi; });
    const float mean = sum / static_cast<float>(m);
    return Momentum{a.rsi - mean, MomentumAverages{g, l}};
}

}  // namespace talvo
