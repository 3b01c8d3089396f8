// Bar classification: what kind of bar a bar is, compared with the bar
// before it. The code drives every step of the swing engine.
//
//    1 / -1  up bar, closed at or above / below its open
//    2 / -2  down bar, closed above / at or below its open
//    3 / -3  outside bar, closed above / below its open (a doji follows the
//            opposite of the last leg)
//    4 / -4  inside bar, counted as rising / falling
//    0       no family or no sign applies
//
// The three variants differ only in how equal highs and equal lows are read.
#pragma once

#include <cstdint>

#include "frame/bar_series.h"

namespace swing {

enum class ClassifierVariant {
    InclusiveOutside,  // reaching the predecessor's high and its low, equal counting, is outside
    StrictOutside,     // outside only beyond both sides; equal on both is inside, equal on one
                       // side and beyond on the other is no family
    StrictTrend,       // beyond on one side only is up or down, beyond on neither is inside
};

enum class BarFamily { None, Up, Down, Outside, Inside };

// The family from the current high and low (H, L) against the previous bar's
// (h, l). The checks run in the order up, down, outside, inside and the first
// that holds decides. Every comparison with a NaN is false, so a bar with a
// NaN high or low (or after one) belongs to no family.
inline BarFamily barFamily(ClassifierVariant variant, float H, float L, float h, float l) {
    switch (variant) {
        case ClassifierVariant::InclusiveOutside:
            if (H >= h && L > l) return BarFamily::Up;
            if (H < h && L <= l) return BarFamily::Down;
            if (H >= h && L <= l) return BarFamily::Outside;
            if (H < h && L > l) return BarFamily::Inside;
            break;
        case ClassifierVariant::StrictOutside:
            if (H >= h && L > l) return BarFamily::Up;
            if (H < h && L <= l) return BarFamily::Down;
            if (H > h && L < l) return BarFamily::Outside;
            if (H <= h && L >= l) return BarFamily::Inside;
            break;
        case ClassifierVariant::StrictTrend:
            if (H > h && L >= l) return BarFamily::Up;
            if (H <= h && L < l) return BarFamily::Down;
            if (H > h && L < l) return BarFamily::Outside;
            if (H <= h && L >= l) return BarFamily::Inside;
            break;
    }
    return BarFamily::None;
}

// The code of an inside bar that closed at its open (and has a range): it
// follows the previous bar's code, and for up and down bars also whether
// legs are short (swingBars below 2).
inline std::int32_t insideDojiCode(std::int32_t previousCode, std::int32_t swingBars) {
    const bool shortLegs = swingBars < 2;
    switch (previousCode) {
        case 3: return 4;
        case 2: return shortLegs ? -4 : 4;
        case 1: return shortLegs ? 4 : -4;
        case -1: return shortLegs ? -4 : 4;
        case -2: return shortLegs ? 4 : -4;
        case -3: return -4;
        default: return 0;  // 0, or another inside bar
    }
}

// The bar code of `bar` after `previous`. lastLeg is the direction of the leg
// the engine last worked on (+1, -1, 0 before any). Each sign is decided by
// explicit comparisons of close and open, so a NaN open or close gives 0.
inline std::int32_t classifyBar(ClassifierVariant variant, const frame::PriceBar& bar,
                                const frame::PriceBar& previous, std::int32_t previousCode,
                                std::int32_t lastLeg, std::int32_t swingBars) {
    const float O = bar.open, C = bar.close;
    switch (barFamily(variant, bar.high, bar.low, previous.high, previous.low)) {
        case BarFamily::Up:
            if (C >= O) return 1;
            if (C < O) return -1;
            return 0;
        case BarFamily::Down:
            if (C > O) return 2;
            if (C <= O) return -2;
            return 0;
        case BarFamily::Outside:
            if (C > O) return 3;
            if (C < O) return -3;
            if (C == O) return lastLeg == 1 ? -3 : lastLeg == -1 ? 3 : 0;
            return 0;
        case BarFamily::Inside:
            if (C > O) return 4;
            if (C < O) return -4;
            if (C == O) return bar.high == bar.low ? 0 : insideDojiCode(previousCode, swingBars);
            return 0;
        case BarFamily::None:
            break;
    }
    return 0;
}

}  // namespace swing
