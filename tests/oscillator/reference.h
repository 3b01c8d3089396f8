// An independent, straightforward computation of the oscillator for a whole
// series: every bar computed in turn into plain arrays, every float32
// operation done in double and rounded to float32 (which gives the float32
// result exactly for +, -, x, / and square root). Only the volatility's
// division and square root stay double, as the step does.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace oscillator_test {

// Turns high, low and close prices into log returns, their volatility, an up and a down strength,
// the smoothed oscillator and finally its levels. One pass fills the arrays of ReferenceValues in
// ascending order, because later stages read what earlier bars left there. A bar too early for a
// stage keeps 0 in that stage's arrays. The levels parameter picks which of the two closing
// branches runs.
struct ReferenceBar {
    float high, low, close;
};

// floor bounds peakOutLevel and upperLevel from below but lowerLevel from above.
struct ReferenceParameters {
    std::int32_t minLength, maxLength;
    float scale, deviations, floor;
    bool levels;  // merta: the absolute oscillator and two levels, no histogram
};

struct ReferenceValues {
    std::vector<float> logReturn, volatility, up, down, oscillator, histogram, histogramAbs, peakOutLevel,
        oscillatorAbs, upperLevel, lowerLevel;
};

inline float f32(double x) { return static_cast<float>(x); }
// Casting one operand is enough: the other is promoted, so the operation runs in double and is
// rounded once, in f32.
inline float add(float a, float b) { return f32(static_cast<double>(a) + b); }
inline float sub(float a, float b) { return f32(static_cast<double>(a) - b); }
inline float mul(float a, float b) { return f32(static_cast<double>(a) * b); }
inline float quo(float a, float b) { return f32(static_cast<double>(a) / b); }
inline float root(float a) { return f32(std::sqrt(static_cast<double>(a))); }
inline float ln(float a) { return f32(std::log(static_cast<double>(a))); }

// Bar i (stage number i + 1) reads its own prices, the bars i - 1 and i - 2,
// and windows ending at i - 1: the aligned series.
inline ReferenceValues referenceOscillator(const std::vector<ReferenceBar>& bars, const ReferenceParameters& p) {
    const std::size_t count = bars.size();
    ReferenceValues r;
    // The zeros are read as data too: the first strengths, at index 38, are smoothed with the
    // zeros at 37 and 36.
    for (auto* v : {&r.logReturn, &r.volatility, &r.up, &r.down, &r.oscillator, &r.histogram, &r.histogramAbs,
                    &r.peakOutLevel, &r.oscillatorAbs, &r.upperLevel, &r.lowerLevel})
        v->assign(count, 0.0f);
    for (std::size_t i = 1; i < count; ++i) {
        const long n = static_cast<long>(i) + 1;
        const long w = static_cast<long>(i);
        const float ret = ln(quo(bars[i].close, bars[i - 1].close));
        r.logReturn[i] = ret;
        if (n < 9) continue;

        // Float addition depends on order, so the sum starts with the current return and then adds
        // the earlier eight, oldest first. At i = 8 these are indices 0 to 7, including the 0 kept
        // for the first bar.
        float total = ret;
        for (long k = w - 8; k <= w - 1; ++k) total = add(total, r.logReturn[k]);
        const float mean = quo(total, 9.0f);
        float squares = mul(sub(ret, mean), sub(ret, mean));
        for (long k = w - 8; k <= w - 1; ++k) squares = add(squares, mul(sub(r.logReturn[k], mean), sub(r.logReturn[k], mean)));
        const float vol = f32(std::sqrt(static_cast<double>(squares) / 9.0));
        r.volatility[i] = vol;
        // From n = 39 the 30 volatilities averaged below, indices 9 to 38 at first, have all been
        // computed.
        if (n < 39) continue;

        float bestUp = 0.0f, bestDown = 0.0f;
        for (long length = p.minLength; length <= p.maxLength && length <= w; ++length) {
            // A negative length would put q after the current bar.
            if (length < 0) continue;
            const long q = w - length;
            // Length 0 makes the divisor 0: equal high and low then give NaN, which fails both
            // comparisons and leaves the maxima alone.
            const float s = root(static_cast<float>(length));
            const float u = quo(ln(quo(bars[i].high, bars[q].low)), s);
            const float d = quo(ln(quo(bars[q].high, bars[i].low)), s);
            if (u > bestUp) bestUp = u;
            if (d > bestDown) bestDown = d;
        }
        float vols = vol;
        for (long k = w - 29; k <= w - 1; ++k) vols = add(vols, r.volatility[k]);
        const float meanVol = quo(vols, 30.0f);
        // With zero mean volatility there is nothing to divide by, so the previous bar's strength
        // carries on.
        const float upNow = meanVol != 0.0f ? quo(bestUp, meanVol) : r.up[i - 1];
        const float downNow = meanVol != 0.0f ? quo(bestDown, meanVol) : r.down[i - 1];
        r.up[i] = upNow;
        r.down[i] = downNow;
        const float smoothUp = quo(add(add(r.up[i - 1], upNow), r.up[i - 2]), 3.0f);
        const float smoothDown = quo(add(add(r.down[i - 1], downNow), r.down[i - 2]), 3.0f);
        const float osc = mul(sub(smoothUp, smoothDown), p.scale);
        r.oscillator[i] = osc;

        const std::vector<float>* absolutes = nullptr;
        float a = 0.0f;
        long k = 0;
        if (p.levels) {
            a = osc > 0.0f ? osc : -osc;
            r.oscillatorAbs[i] = a;
            absolutes = &r.oscillatorAbs;
            // k counts the earlier values in the window, which starts at index 48 until it is
            // full: 20 values at n = 68, 50 from n = 98 on.
            k = n - 49 < 49 ? n - 49 : 49;
        } else {
            if (n < 48) continue;
            float oscs = osc;
            for (long j = w - 8; j <= w - 1; ++j) oscs = add(oscs, r.oscillator[j]);
            const float h = sub(osc, quo(oscs, 9.0f));
            a = h >= 0.0f ? h : -h;
            r.histogram[i] = h;
            r.histogramAbs[i] = a;
            absolutes = &r.histogramAbs;
            // Here the window starts at index 47, the first histogram value, and grows from 21
            // values at n = 68 to 55 from n = 102 on.
            k = n - 48 < 54 ? n - 48 : 54;
        }
        if (n < 68) continue;

        const float values = static_cast<float>(k + 1);
        float sum = a;
        for (long j = w - k; j <= w - 1; ++j) sum = add(sum, (*absolutes)[j]);
        const float mu = quo(sum, values);
        float spread = mul(sub(a, mu), sub(a, mu));
        for (long j = w - k; j <= w - 1; ++j) spread = add(spread, mul(sub((*absolutes)[j], mu), sub((*absolutes)[j], mu)));
        const float level = add(mul(root(quo(spread, values)), p.deviations), mu);
        if (p.levels) {
            // With floor 2, a level of 1.5 gives upper 2 and lower 1.5, while a level of 3 gives
            // upper 3 and lower 2.
            r.upperLevel[i] = p.floor > level ? p.floor : level;
            r.lowerLevel[i] = level > p.floor ? p.floor : level;
        } else {
            r.peakOutLevel[i] = p.floor > level ? p.floor : level;
        }
    }
    return r;
}

}  // namespace oscillator_test
