// Prices no chart should deliver: not-a-number, infinite, zero and negative,
// on the first bars, on the bar right after a swing pivot and in the middle
// of a steady trend. DATA stores them as given; CALC keeps returning what
// its regime returns, the getters keep their meanings, and nothing reads or
// computes outside the series (the sanitizer build runs these tests too).
// An identifier never passed to INIT reads 0 from every getter.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "tests/zorvi/zorvi_support.h"

namespace {

using zt::Twin;
using zorvi::ZorviBar;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// 200 bars of a walk, a steady rise of 100 bars (each bar's high and low one
// step above the bar before), then 300 bars of another walk.
std::vector<host::PriceBar> trendingSeries() {
    std::vector<host::PriceBar> bars = zt::randomWalk(200, 3);
    float level = bars.back().close;
    for (int i = 0; i < 100; ++i) {
        const float open = level;
        level = open + 0.25f;
        bars.push_back({open, level + 0.25f, open - 0.25f, level});
    }
    for (const host::PriceBar& x : zt::randomWalk(300, 4)) {
        const float shift = level - 100.0f;
        bars.push_back({x.open + shift, x.high + shift, x.low + shift, x.close + shift});
    }
    return bars;
}

// The first bar after `from` on which swingA reported a swing.
std::int32_t barAfterPivot(const std::vector<host::PriceBar>& bars, std::int32_t from) {
    Twin t(zt::kDefaults, 30);
    t.feed(bars, 1, static_cast<std::int32_t>(bars.size()));
    for (std::int32_t b = from; b < static_cast<std::int32_t>(bars.size()); ++b) {
        if (t.record(b - 1).aEvent) return b + 1;
    }
    return 0;
}

struct Kind {
    const char* name;
    host::PriceBar (*spoil)(host::PriceBar);
};

const Kind kKinds[] = {
    {"not a number", [](host::PriceBar) { return host::PriceBar{kNaN, kNaN, kNaN, kNaN}; }},
    {"infinite high and close", [](host::PriceBar x) { return host::PriceBar{x.open, kInf, x.low, kInf}; }},
    {"minus infinite low", [](host::PriceBar x) { return host::PriceBar{x.open, x.high, -kInf, x.close}; }},
    {"zero", [](host::PriceBar) { return host::PriceBar{0.0f, 0.0f, 0.0f, 0.0f}; }},
    {"zero low", [](host::PriceBar x) { return host::PriceBar{x.open, x.high, 0.0f, x.close}; }},
    {"negative", [](host::PriceBar x) { return host::PriceBar{-x.open, -x.low, -x.high, -x.close}; }},
};

TEST(ZorviBadInput, SpoiledPricesAtTheStartAfterAPivotAndMidTrend) {
    const std::vector<host::PriceBar> clean = trendingSeries();
    const std::int32_t afterPivot = barAfterPivot(clean, 120);
    ASSERT_GT(afterPivot, 0);
    struct Place {
        const char* name;
        std::int32_t first, last;  // the spoiled bars
    };
    const Place places[] = {{"bars 1-3", 1, 3}, {"after a pivot", afterPivot, afterPivot}, {"mid-trend", 250, 250}};
    for (const Kind& kind : kKinds) {
        for (const Place& place : places) {
            SCOPED_TRACE(std::string(kind.name) + ", " + place.name);
            std::vector<host::PriceBar> bars = clean;
            for (std::int32_t b = place.first; b <= place.last; ++b) {
                bars[static_cast<std::size_t>(b - 1)] = kind.spoil(bars[static_cast<std::size_t>(b - 1)]);
            }
            Twin t(zt::kDefaults, 31);
            for (std::int32_t b = 1; b <= static_cast<std::int32_t>(bars.size()); ++b) {
                t.data(bars[static_cast<std::size_t>(b - 1)], b);
                const std::int32_t result = t.calc(b);
                ASSERT_EQ(result, b >= 69 ? 1 : -1) << "CALC(" << b << ")";
                if (b < 4) continue;
                const zt::Getters g = t.getters();
                const std::int32_t n = b - 1;
                EXPECT_EQ(g.newbar, 1.0f);
                EXPECT_EQ(g.pPeak, g.hPeak == 1 ? 1.0f : 0.0f);
                EXPECT_EQ(g.alert, g.posD | g.negD);
                EXPECT_TRUE(g.isBridging == 0 || g.alert == 1);
                EXPECT_TRUE(g.zorviP == -1 || (g.zorviP >= 1 && g.zorviP < n)) << "ZorviP " << g.zorviP;
                if (g.alert) {
                    EXPECT_TRUE(1.0f <= g.divergeStart && g.divergeStart < g.divergeEnd && g.divergeEnd <= n);
                } else {
                    EXPECT_EQ(g.divergeStart, 0.0f);
                    EXPECT_EQ(g.divergeEnd, 0.0f);
                }
                EXPECT_TRUE(0 <= g.divConfirmBar && g.divConfirmBar <= n);
                if (b % 50 == 0) {
                    ASSERT_EQ(t.calc(b), 1) << "repeated CALC(" << b << ")";
                }
            }
            // Stored as given.
            const auto prices = [](float open, float high, float low, float close) {
                std::ostringstream o;
                o << open << ' ' << high << ' ' << low << ' ' << close;
                return o.str();
            };
            const host::PriceBar& spoiled = bars[static_cast<std::size_t>(place.last - 1)];
            const ZorviBar& r = t.record(place.last - 1);
            EXPECT_EQ(prices(r.open, r.high, r.low, r.close),
                      prices(spoiled.open, spoiled.high, spoiled.low, spoiled.close));
        }
    }
}

// A spoiled bar spoils the values of the windows that hold it, and no more:
// once it has left them (the longest, the peak-out level's, holds 55 bars
// of a histogram that itself reaches about 50 bars back), histogram peaks are found
// again. In a walk of 2,000 bars spoiled at bar 1,000, peaks are looked for
// from bar 1,200 on (the clean walk has 107 of them there).
TEST(ZorviBadInput, PeaksAreFoundAgainOnceASpoiledBarHasLeftTheWindows) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.name);
        std::vector<host::PriceBar> bars = zt::randomWalk(2000, 5);
        bars[999] = kind.spoil(bars[999]);
        Twin t(zt::kDefaults, 33);
        bool peakLater = false;
        for (std::int32_t b = 1; b <= static_cast<std::int32_t>(bars.size()); ++b) {
            t.data(bars[static_cast<std::size_t>(b - 1)], b);
            t.calc(b);
            if (b >= 1200 && t.getters().hPeak == 1) peakLater = true;
        }
        EXPECT_TRUE(peakLater);
    }
}

TEST(ZorviBadInput, UnknownIdentifierReadsZero) {
    constexpr std::int32_t never = 424242;
    Twin t(zt::kDefaults, 32);
    t.feed(trendingSeries(), 1, 300);
    EXPECT_EQ(Zorvi_DATA(1.0f, 2.0f, 0.5f, 1.5f, 301, never), -1);
    EXPECT_EQ(Zorvi_CALC(301, never), -1);
    EXPECT_EQ(zt::Getters::read(never).str(), zt::kNoInstance.str());
}

}  // namespace
