// The CALC protocol of the libraries that complete a bar and then compute the
// forming one provisionally (zorvi, merta, talvo): the first CALC for a new
// bar completes the bar before it, a further CALC computes the forming bar.
#pragma once

#include <cstdint>
#include <optional>

namespace oscillator {

// Where a library's protocol differs.
struct CalcProtocol {
    std::int32_t firstFullBar;     // the lowest new bar that completes the bar before it
    std::int32_t firstFormingBar;  // the lowest bar computed provisionally
    bool earlierBarIsForming;      // a bar below the latest CALC's is computed provisionally too
};

// zorvi and merta: new bars from 4, the same bar again from 2.
inline constexpr CalcProtocol kDivergenceCalc{4, 2, false};

// CALC(bar) with `lastCalcBar` the bar of the latest CALC:
// - a new bar (above lastCalcBar) from firstFullBar runs full(bar - 1), the
//   computation of the completed bar, whose result CALC returns;
// - the same bar again (or, where the protocol says so, an earlier one) from
//   firstFormingBar runs forming(bar), whose result CALC returns;
// - anything else computes nothing and returns -1.
// lastCalcBar becomes the bar, except where nothing may change: a bar number
// below 1 names no bar at all, and a computation that finds a record it
// needs missing (it returns nothing) has changed nothing.
template <class Full, class Forming>
std::int32_t runCalc(const CalcProtocol& protocol, std::int32_t bar, std::int32_t& lastCalcBar, Full&& full,
                     Forming&& forming) {
    if (bar < 1) return -1;
    std::int32_t result = -1;
    const bool repeated = bar == lastCalcBar || (protocol.earlierBarIsForming && bar < lastCalcBar);
    if (bar > lastCalcBar && bar >= protocol.firstFullBar) {
        const std::optional<std::int32_t> run = full(bar - 1);
        if (!run) return -1;
        result = *run;
    } else if (repeated && bar >= protocol.firstFormingBar) {
        const std::optional<std::int32_t> run = forming(bar);
        if (!run) return -1;
        result = *run;
    }
    lastCalcBar = bar;
    return result;
}

}  // namespace oscillator
