// TEMPORARY stand-in for the shared oscillator step, used only until that
// step is available to call; to be deleted then. Not part of the library's
// design: talvo calls the shared step.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "talvo/talvo_bar.h"
#include "talvo/trend_vote.h"

namespace talvo::stand_in {

// Fills the oscillator fields of record number n, counted from 1 and stored at position n - 1.
// Each stage reads what earlier calls stored: log returns, their deviation, up and down strengths,
// oscillator, histogram and level. Records must therefore be computed oldest first.
inline float lnFloat(float x) { return static_cast<float>(std::log(static_cast<double>(x))); }

inline void oscillatorStep(TalvoSeries& series, std::int64_t n) {
    const std::int64_t c = n - 1, p1 = n - 2, p2 = n - 3, w = n - 1;
    TalvoBar& A = series[static_cast<std::size_t>(c)];
    // Cleared first, so that an early return leaves the later stages at 0 and a repeated call
    // keeps nothing of its previous result.
    A.logReturn = A.volatility = A.upStrength = A.downStrength = A.oscillator = 0.0f;
    A.histogram = A.histogramAbs = A.peakOutLevel = 0.0f;
    auto at = [&](std::int64_t p) -> const TalvoBar& { return series[static_cast<std::size_t>(p)]; };
    if (n < 2) return;
    const float r = lnFloat(A.close / at(p1).close);
    A.logReturn = r;
    if (n < 9) return;
    float sum = r;
    // With r this makes nine values; at n = 9 it reads positions 0 to 7.
    for (std::int64_t p = w - 8; p <= w - 1; ++p) sum += at(p).logReturn;
    const float m = sum / 9.0f;
    float s = (r - m) * (r - m);
    for (std::int64_t p = w - 8; p <= w - 1; ++p) s += (at(p).logReturn - m) * (at(p).logReturn - m);
    const float v = static_cast<float>(std::sqrt(static_cast<double>(s) / 9.0));
    A.volatility = v;
    if (n < 39) return;
    float up = 0.0f, down = 0.0f;
    for (std::int64_t L = 12; L <= std::min<std::int64_t>(26, w); ++L) {
        const std::int64_t q = w - L;
        const float root = std::sqrt(static_cast<float>(L));
        const float u = lnFloat(A.high / at(q).low) / root;
        const float d = lnFloat(at(q).high / A.low) / root;
        if (u > up) up = u;
        if (d > down) down = d;
    }
    float vs = v;
    for (std::int64_t p = w - 29; p <= w - 1; ++p) vs += at(p).volatility;
    const float vbar = vs / 30.0f;
    float U, D;
    // A mean of 0 cannot divide, so the previous record's strengths are carried on.
    if (vbar != 0.0f) {
        U = up / vbar;
        D = down / vbar;
    } else {
        U = at(p1).upStrength;
        D = at(p1).downStrength;
    }
    A.upStrength = U;
    A.downStrength = D;
    const float o = ((at(p1).upStrength + U + at(p2).upStrength) / 3.0f -
                     (at(p1).downStrength + D + at(p2).downStrength) / 3.0f) * 50.0f;
    A.oscillator = o;
    if (n < 48) return;
    float os = o;
    for (std::int64_t p = w - 8; p <= w - 1; ++p) os += at(p).oscillator;
    const float h = o - os / 9.0f;
    const float a = h >= 0.0f ? h : -h;
    A.histogram = h;
    A.histogramAbs = a;
    if (n < 68) return;
    // The window grows with the series: n = 68 gives k = 20, so 21 records from position 47, the
    // first with a histogram. From n = 102 it stays at 55.
    const std::int64_t k = std::min<std::int64_t>(n - 48, 54);
    const float J = static_cast<float>(k + 1);
    float as = a;
    for (std::int64_t p = w - k; p <= w - 1; ++p) as += at(p).histogramAbs;
    const float mu = as / J;
    float var = (a - mu) * (a - mu);
    for (std::int64_t p = w - k; p <= w - 1; ++p) var += (at(p).histogramAbs - mu) * (at(p).histogramAbs - mu);
    const float sigma = std::sqrt(var / J);
    const float level = sigma * 1.75f + mu;
    // The level is at least 90: mu 50 with sigma 20 gives 85, stored as 90, while sigma 30 gives
    // 102.5. A level that is not a number is stored unchanged.
    A.peakOutLevel = 90.0f > level ? 90.0f : level;
}

}  // namespace talvo::stand_in
