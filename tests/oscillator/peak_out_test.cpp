// Peak-outs: zorvi's (peakOut flag, peakOutAge, reported once per peak bar)
// and merta's (swing distance pPeak, peakOutHisto, peakOutPrice), and the
// index of event positions against a plain walk on random series.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "frame/bar_series.h"
#include "oscillator/mark_index.h"
#include "oscillator/peak_out.h"
#include "tests/oscillator/records.h"

namespace {

using oscillator::DivergenceState;
using oscillator_test::HistogramBar;
using oscillator_test::LevelBar;

// Bar numbers start at 1 and positions at 0, so bar b sits at position b - 1. The tests below
// convert by hand, as in series[kPeak - 1], and a peak at bar 90 seen from stage 100 has an age of
// 10.
constexpr std::int32_t kN = 100;      // stage number
constexpr std::int32_t kPeak = 90;    // the peak's bar number: record at position 89

// The neutral names let one table drive both peak-out functions; each test copies the values into
// the fields its own record type uses.
struct PeakBar {
    float value;  // histogramAbs (zorvi) or oscillatorAbs (merta)
    float level;  // peakOutLevel (zorvi) or lowerLevel (merta)
    bool reported;
};

// Setup 1 selects posPeakBar and -1 selects negPeakBar; with other codes nothing is reported. The
// side that is not under test usually points at bar 1, a flat record that must not be reported, so
// reading the wrong side changes the result.
struct ReportCase {
    const char* name;
    PeakBar peak;
    std::int32_t setup;
    std::int32_t posPeakBar, negPeakBar;
    bool reports;
};

// Both limits are strict: 25 against a level of 25 fails, and so does 20.0 against a level of 10,
// while 20.5 passes. Every row runs through both functions, so a new row has to hold for both.
const ReportCase kReportCases[] = {
    {"above its level and above 20", {30.0f, 25.0f, false}, 1, kPeak, 1, true},
    {"at its level", {25.0f, 25.0f, false}, 1, kPeak, 1, false},
    {"at 20.0", {20.0f, 10.0f, false}, 1, kPeak, 1, false},
    {"just above 20", {20.5f, 10.0f, false}, 1, kPeak, 1, true},
    {"already reported", {30.0f, 25.0f, true}, 1, kPeak, 1, false},
    {"no setup", {30.0f, 25.0f, false}, 0, kPeak, kPeak, false},
    {"a setup code other than 1 and -1", {30.0f, 25.0f, false}, 2, kPeak, kPeak, false},
    {"setup at lows reads the negative peak", {30.0f, 25.0f, false}, -1, 1, kPeak, true},
    {"setup at lows, the peak is the positive one", {30.0f, 25.0f, false}, -1, kPeak, 1, false},
    {"setup at highs, the peak is the negative one", {30.0f, 25.0f, false}, 1, 1, kPeak, false},
    {"a peak bar with no record (bar 0)", {30.0f, 25.0f, false}, 1, 0, 1, false},
    {"a peak bar beyond the series", {30.0f, 25.0f, false}, -1, 1, 500, false},
};

TEST(PeakOut, HistogramPeakReportedWhenItStoodAboveItsLevel) {
    for (const ReportCase& c : kReportCases) {
        SCOPED_TRACE(c.name);
        auto series = oscillator_test::flatSeries<HistogramBar>(kN);
        // A reference into the series, so the mark that the call leaves on the record can be
        // checked afterwards.
        HistogramBar& peak = series[kPeak - 1];
        peak.histogramAbs = c.peak.value;
        peak.peakOutLevel = c.peak.level;
        peak.peakOutReported = c.peak.reported;
        DivergenceState state;
        state.posPeakBar = c.posPeakBar;
        state.negPeakBar = c.negPeakBar;
        // The current histogram 1 lies under its level 2, which keeps peakOut false in every row,
        // even where an old peak is reported. The age and the flag are thus shown to be
        // independent.
        const auto out = oscillator::histogramPeakOut(series, 1.0f, 2.0f, kN, c.setup, state);
        EXPECT_EQ(out.peakOutAge, c.reports ? static_cast<float>(kN - kPeak) : -1.0f);
        // The mark ends up set if it was set before or if this call reported, and a rejected peak
        // stays unmarked.
        EXPECT_EQ(peak.peakOutReported, c.peak.reported || c.reports);
        EXPECT_FALSE(out.peakOut);
        // Position 0 is where a wrong side (bar 1) or a badly handled bar 0 would leave its mark.
        EXPECT_FALSE(series[0].peakOutReported);
    }
}

TEST(PeakOut, LevelPeakReportedWithTheDistanceToTheSwingExtreme) {
    for (const ReportCase& c : kReportCases) {
        SCOPED_TRACE(c.name);
        auto series = oscillator_test::flatSeries<LevelBar>(kN);
        LevelBar& peak = series[kPeak - 1];
        peak.oscillatorAbs = c.peak.value;
        peak.lowerLevel = c.peak.level;
        peak.upperLevel = 1000.0f;  // not the level a merta peak is measured against
        peak.peakOutReported = c.peak.reported;
        DivergenceState state;
        state.posPeakBar = c.posPeakBar;
        state.negPeakBar = c.negPeakBar;
        // The two swing bars differ so that the price distance shows which one was used: 100 - 85
        // = 15 for setup 1 and 100 - 70 = 30 for setup -1.
        state.swingHighBar = 85;
        state.swingLowBar = 70;
        oscillator::LevelPeakOut out;
        out.pPeak = 7.0f;
        oscillator::levelPeakOut(series, kN - 1, kN, c.setup, state, out);
        EXPECT_EQ(out.peakOutHisto, c.reports ? static_cast<float>(kN - kPeak) : -1.0f);
        const float price = c.setup == 1 ? static_cast<float>(kN - 85) : static_cast<float>(kN - 70);
        EXPECT_EQ(out.peakOutPrice, c.reports ? price : -1.0f);
        EXPECT_EQ(peak.peakOutReported, c.peak.reported || c.reports);
        EXPECT_EQ(out.pPeak, 7.0f);  // no record carries an event: kept
    }
}

TEST(PeakOut, ReportedAtMostOncePerPeakBar) {
    // Five spare records keep the series long enough for the last stage used, 104.
    auto series = oscillator_test::flatSeries<HistogramBar>(kN + 5);
    series[kPeak - 1].histogramAbs = 30.0f;
    series[kPeak - 1].peakOutLevel = 25.0f;
    DivergenceState state;
    state.posPeakBar = kPeak;
    // Only the first stage reports, with 100 - 90 = 10. The mark is kept in the peak's record, so
    // later stages find it and return -1 although the state still names the same peak.
    const float expected[] = {static_cast<float>(kN - kPeak), -1.0f, -1.0f, -1.0f};
    for (std::int32_t k = 0; k < 4; ++k) {
        const auto out = oscillator::histogramPeakOut(series, 1.0f, 2.0f, kN + k, 1, state);
        EXPECT_EQ(out.peakOutAge, expected[k]) << "stage " << kN + k;
    }
    // A later peak on the same side is reported in its turn.
    series[kN - 1].histogramAbs = 40.0f;
    series[kN - 1].peakOutLevel = 25.0f;
    // Bar 100 has its own unset mark, so moving the peak there permits a new report: 104 - 100 =
    // 4.
    state.posPeakBar = kN;
    EXPECT_EQ(oscillator::histogramPeakOut(series, 1.0f, 2.0f, kN + 4, 1, state).peakOutAge, 4.0f);
}

TEST(PeakOut, PeakOutFlagIsTheCurrentHistogramAtItsLevel) {
    auto series = oscillator_test::flatSeries<HistogramBar>(kN);
    const DivergenceState state;
    struct Case {
        float a, e;
        bool peakOut;
    };
    // Equality counts as a peak-out here, unlike the strict test for past peaks, and the setup
    // code has no influence.
    for (const Case& c : {Case{5.0f, 5.0f, true}, Case{5.5f, 5.0f, true}, Case{4.999f, 5.0f, false}}) {
        for (std::int32_t setup : {0, 1, -1})
            EXPECT_EQ(oscillator::histogramPeakOut(series, c.a, c.e, kN, setup, state).peakOut, c.peakOut) << c.a;
    }
}

// ---------------------------------------------------------------------------
// merta's swing distance.

struct Flags {
    // The second pair describes a later swing on the same bar and overrides the first pair's side,
    // but it counts only when event is set too.
    bool event, eventHigh, second, secondHigh;
};

void setFlags(LevelBar& r, const Flags& f) {
    r.aEvent = f.event;
    r.aEventHigh = f.eventHigh;
    r.aSecondEvent = f.second;
    r.aSecondEventHigh = f.secondHigh;
}

// The distance is positive for a high and negative for a low; nullopt means that no event is
// found. Position 80 holds bar 81, hence 100 - 81 = 19.
struct DistanceCase {
    const char* name;
    std::vector<std::pair<std::int32_t, Flags>> records;  // position and flags
    std::int32_t w;
    std::optional<float> distance;
};

TEST(PeakOut, SwingDistanceToTheLatestEarlierEvent) {
    const Flags high{true, true, false, false};
    const Flags low{true, false, false, false};
    const std::int32_t n = kN;
    const DistanceCase cases[] = {
        {"a high: n - its bar number", {{80, high}}, n - 1, 19.0f},
        {"a low: its bar number - n", {{80, low}}, n - 1, -19.0f},
        {"the latest one counts", {{60, low}, {80, high}}, n - 1, 19.0f},
        {"a low then a high on one bar: the high", {{80, {true, false, true, true}}}, n - 1, 19.0f},
        {"a high then a low on one bar: the low", {{80, {true, true, true, false}}}, n - 1, -19.0f},
        {"a second swing without a first is no event", {{80, {false, true, true, true}}, {50, low}}, n - 1, -49.0f},
        {"the scan starts at w - 1", {{98, high}, {97, low}}, 98, -2.0f},
        {"w - 1 itself is read", {{98, high}}, 99, 1.0f},
        {"position 0 is read", {{0, high}}, n - 1, 99.0f},
        {"no event: nothing", {}, n - 1, std::nullopt},
        {"no event at or below w - 1", {{99, high}}, 99, std::nullopt},
        {"a window end beyond the series starts at its last record", {{99, low}}, 150, 0.0f},
    };
    for (const DistanceCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto series = oscillator_test::flatSeries<LevelBar>(kN);
        DivergenceState state;
        for (const auto& [position, flags] : c.records) {
            setFlags(series[static_cast<std::size_t>(position)], flags);
            // The index has to be refreshed after the flags are written, once for each changed
            // position. The rows list positions in either order.
            state.marks.refresh(series, position);
        }
        const auto d = oscillator::swingDistance(series, c.w, n, state.marks);
        // Must be an ASSERT: if only d held a value, the comparison below would dereference an
        // empty optional.
        ASSERT_EQ(d.has_value(), c.distance.has_value());
        if (d) {
            EXPECT_EQ(*d, *c.distance);
        }
        // levelPeakOut keeps pPeak when nothing is found.
        oscillator::LevelPeakOut out;
        out.pPeak = 3.0f;
        // Setup 0 rules out a peak report, leaving the swing distance as the only thing under
        // test.
        oscillator::levelPeakOut(series, c.w, n, 0, state, out);
        EXPECT_EQ(out.pPeak, c.distance.value_or(3.0f));
    }
}

// The walk the index stands for: from `from` down to position 0.
template <class Record>
std::int64_t walkDown(const frame::BarSeries<Record>& series, std::int64_t from) {
    // The start is clamped to the last record, and a negative start or an empty series skips the
    // loop. The signed 64-bit position lets p fall to -1 and end the loop instead of wrapping
    // round.
    for (std::int64_t p = std::min<std::int64_t>(from, static_cast<std::int64_t>(series.size()) - 1); p >= 0; --p)
        if (series[static_cast<std::size_t>(p)].aEvent) return p;
    return -1;
}

TEST(SwingDistance, AgreesWithTheWalkDownOnRandomSeries) {
    // Records are stored as a driver stores them (mostly new bars, now and
    // then an earlier bar computed again), events are cleared as the
    // clearing steps clear them (each change refreshed in the mark index),
    // and look-ups come from any window end, beyond the series included.
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        // Seeding from the loop counter makes a failure repeatable from the seed and step in its
        // message.
        std::mt19937 rng(seed);
        // Between 1 and 60 percent, so that both long gaps and dense runs of events occur.
        const std::uint32_t eventPercent = 1 + rng() % 60;
        frame::BarSeries<LevelBar> series;
        DivergenceState state;
        // Rewrites the flags of a record already in the series, then refreshes the index, so the
        // same helper serves new bars and recomputed ones.
        auto storeAt = [&](std::int64_t position) {
            LevelBar& r = series[static_cast<std::size_t>(position)];
            r.aEvent = rng() % 100 < eventPercent;
            r.aEventHigh = rng() % 2 == 0;
            state.marks.refresh(series, position);
        };
        for (std::int32_t step = 0; step < 3000; ++step) {
            const std::uint32_t action = rng() % 100;
            // An empty series always takes this branch, so the later branches never compute a
            // remainder by zero.
            if (action < 45 || series.empty()) {
                series.store(LevelBar(1, 1, 1, 1, static_cast<std::int32_t>(series.size()) + 1));
                storeAt(static_cast<std::int64_t>(series.size()) - 1);
            } else if (action < 55) {
                storeAt(static_cast<std::int64_t>(rng() % series.size()));
            } else if (action < 70) {
                // A clearing walk: the latest event at or below a position loses it.
                const std::int64_t p = walkDown(series, static_cast<std::int64_t>(rng() % series.size()));
                if (p >= 0) {
                    series[static_cast<std::size_t>(p)].aEvent = false;
                    state.marks.refresh(series, p);
                }
            } else {
                const std::int64_t size = static_cast<std::int64_t>(series.size());
                // Gives -2 to size + 7, for example -2 to 17 with 10 records, which covers window
                // ends before the first record and past the last.
                const auto w = static_cast<std::int32_t>(rng() % (size + 10)) - 2;
                const std::int64_t p = walkDown(series, std::int64_t{w} - 1);
                // At most 3000 bars are stored, so stage 5000 lies beyond them all: a high always
                // gives a positive distance and a low a negative one, and a mixed-up side cannot
                // pass.
                const auto d = oscillator::swingDistance(series, w, 5000, state.marks);
                ASSERT_EQ(d.has_value(), p >= 0) << "seed " << seed << " step " << step << " w " << w;
                if (d) {
                    const LevelBar& r = series[static_cast<std::size_t>(p)];
                    // The side is worked out from the record the plain walk found, so a wrong
                    // position from the index shows up as a wrong distance.
                    const bool high = r.aSecondEvent ? r.aSecondEventHigh : r.aEventHigh;
                    EXPECT_EQ(*d, high ? 5000.0f - r.bar : r.bar - 5000.0f);
                }
            }
        }
    }
}

}  // namespace
