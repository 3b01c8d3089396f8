// The shared CALC protocol under the two libraries' settings: which bar
// numbers complete the bar before them, which compute the forming bar, what
// CALC returns, and when the latest CALC's bar moves (not below 1, not when a
// computation finds a record missing).
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "oscillator/calc_protocol.h"

namespace {

using oscillator::CalcProtocol;

constexpr CalcProtocol kTalvoLike{3, 3, true};

struct Case {
    const char* name;
    CalcProtocol protocol;
    std::int32_t last;  // the latest CALC's bar before the call
    std::int32_t bar;
    bool missing;       // the computation finds a record missing
    char ran;           // 'F' completed bar - 1, 'P' forming bar, '-' nothing
    std::int32_t result;
    std::int32_t lastAfter;
};

TEST(CalcProtocol, RunsTheComputationTheBarNumberCallsFor) {
    const CalcProtocol div = oscillator::kDivergenceCalc;
    const Case cases[] = {
        {"new bar completes the one before", div, 4, 5, false, 'F', 7, 5},
        {"new bar below the first full bar", div, 1, 3, false, '-', -1, 3},
        {"first full bar", div, 3, 4, false, 'F', 7, 4},
        {"same bar computes the forming bar", div, 5, 5, false, 'P', 8, 5},
        {"same bar below the first forming bar", div, 1, 1, false, '-', -1, 1},
        {"earlier bar computes nothing", div, 9, 5, false, '-', -1, 5},
        {"bar 0 names no bar", div, 5, 0, false, '-', -1, 5},
        {"negative bar names no bar", div, 5, INT32_MIN, false, '-', -1, 5},
        {"missing record on a new bar changes nothing", div, 4, 5, true, 'F', -1, 4},
        {"missing record on the same bar changes nothing", div, 5, 5, true, 'P', -1, 5},
        {"talvo-like: earlier bar is computed provisionally", kTalvoLike, 9, 5, false, 'P', 8, 5},
        {"talvo-like: first full bar", kTalvoLike, -1, 3, false, 'F', 7, 3},
        {"talvo-like: bars 1 and 2 count as the latest CALC", kTalvoLike, 9, 2, false, '-', -1, 2},
        {"talvo-like: missing record on an earlier bar", kTalvoLike, 9, 5, true, 'P', -1, 9},
    };
    for (const Case& c : cases) {
        std::int32_t last = c.last;
        char ran = '-';
        std::int32_t ranWith = 0;
        const auto reply = [&](char kind, std::int32_t n, std::int32_t value) -> std::optional<std::int32_t> {
            ran = kind;
            ranWith = n;
            if (c.missing) return std::nullopt;
            return value;
        };
        const std::int32_t result = oscillator::runCalc(
            c.protocol, c.bar, last, [&](std::int32_t n) { return reply('F', n, 7); },
            [&](std::int32_t n) { return reply('P', n, 8); });
        EXPECT_EQ(ran, c.ran) << c.name;
        if (ran != '-') {
            EXPECT_EQ(ranWith, ran == 'F' ? c.bar - 1 : c.bar) << c.name;
        }
        EXPECT_EQ(result, c.result) << c.name;
        EXPECT_EQ(last, c.lastAfter) << c.name;
    }
}

}  // namespace
