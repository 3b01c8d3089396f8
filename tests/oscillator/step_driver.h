// Test support: records shaped like zorvi's and merta's, and a per-bar driver
// that runs the swing-tracking, mark-clearing, pivot-recording, divergence and
// bridging steps in the order of a main run, once with the production steps
// and once with the literal ones, on two copies of the same series.
//
// The driver stands in for the libraries' own: it takes every input of a run
// (oscillator and peak value of the computed bar, the two engines' flags, the
// second engine's startBar, the peak direction) from the script it is given,
// so the steps see exactly the same inputs on both sides.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "frame/bar_series.h"
#include "literal_steps.h"
#include "oscillator/bridging.h"
#include "oscillator/divergence.h"
#include "oscillator/event_flags.h"
#include "oscillator/oscillator_bar.h"
#include "oscillator/pivot_recording.h"
#include "oscillator/swing_tracking.h"
#include "swing/swing_bar.h"

namespace steps {

using oscillator::EventFlags;

struct ZBar : swing::SwingBar, oscillator::DivergenceFields, oscillator::OscillatorFields, oscillator::HistogramFields {
    using SwingBar::SwingBar;
};
struct MBar : swing::SwingBar, oscillator::DivergenceFields, oscillator::OscillatorFields, oscillator::LevelFields {
    using SwingBar::SwingBar;
};

// The library-specific choices of a run.
template <class Record>
struct Library {
    float Record::*matched;
    std::int32_t lookbackLimit;  // 7 (zorvi) or alignBars (merta)
    bool outsideClearing;        // zorvi only
    bool mainRunSwingMarks;      // zorvi stores the swing marks in main runs, merta leaves them false
    bool warmUpMarkClearing;     // merta clears marks in warm-up runs too
    double bridgePivotCount;
};

inline Library<ZBar> zorvi(double bridgePivotCount) { return {&ZBar::histogram, 7, true, true, false, bridgePivotCount}; }
inline Library<MBar> merta(std::int32_t alignBars) { return {&MBar::oscillator, alignBars, false, false, true, 2.0}; }

struct Parameters {
    std::int32_t alignBars = 3;
    std::int32_t confirmLookback = 40;
    float trendLineTolerance = 5.0f;
    std::int32_t firstMainStage = 68;
};

// Everything a run takes from outside the steps.
struct RunInput {
    std::int32_t n = 0;
    float oscillator = 0.0f;
    float matched = 0.0f;  // the computed bar's histogram (zorvi) or oscillator (merta)
    EventFlags a;          // first engine
    EventFlags b;          // second engine
    std::int32_t startBarB = 0;
    std::int32_t direction = 0;  // peak direction from the peak test
};

// What a run reports.
struct RunOutput {
    oscillator::FixedSwings fixed;
    oscillator::Divergence divergence;
    bool deleteLastTL = false;
    bool isBridging = false;
};

// One side: a series, its state and the steps it runs.
template <class Record>
struct Side {
    frame::BarSeries<Record> series;
    oscillator::DivergenceState state;
    bool literalSteps = false;

    void append(const frame::PriceBar& bar) {
        // DATA stores the bar; the index hears of it when a step next looks.
        series.store(Record(bar.open, bar.high, bar.low, bar.close, bar.bar));
    }

    RunOutput run(const Library<Record>& lib, const Parameters& par, const RunInput& in) {
        RunOutput out;
        const std::int32_t n = in.n;
        Record* cur = series.at(std::int64_t{n} - 1);
        const bool aligned = cur != nullptr && cur->bar == n;
        if (aligned) {
            state.swingLowChanged = false;
            state.swingHighChanged = false;
        }
        const std::int32_t w = aligned ? n - 1 : n - 2;
        if (n < par.firstMainStage) {
            if (lib.warmUpMarkClearing) clearMarks(in.a, w);
            store(lib, in, 0, true, EventFlags{});
            return out;
        }
        if (in.direction == 1) state.posPeakBar = n - 1;
        if (in.direction == -1) state.negPeakBar = n - 1;
        if (literalSteps) {
            out.fixed = literal::trackSwings(series, state, in.a, n, lib.lookbackLimit, lib.outsideClearing);
        } else {
            out.fixed = oscillator::trackSwings(series, state, in.a, n,
                                                oscillator::SwingTrackingOptions{lib.lookbackLimit, lib.outsideClearing});
        }
        clearMarks(in.a, w);
        oscillator::recordPivot(state, in.b, in.startBarB, n);
        if (literalSteps) {
            out.divergence = literal::divergence(series, state, lib.matched, par.alignBars, par.confirmLookback,
                                                 par.trendLineTolerance, out.fixed, in.direction, in.matched, n, w);
        } else {
            const oscillator::DivergenceSettings<Record> settings{lib.matched, par.alignBars, par.confirmLookback,
                                                                  par.trendLineTolerance};
            out.divergence = oscillator::findDivergence(series, state, settings, out.fixed, in.direction, in.matched, n, w);
        }
        out.deleteLastTL = oscillator::replaceTrendLine(series, state, out.divergence, n);
        out.isBridging = oscillator::bridges(series, state, out.divergence, lib.bridgePivotCount);
        store(lib, in, out.divergence.setup, lib.mainRunSwingMarks, in.b);
        return out;
    }

    void clearMarks(const EventFlags& a, std::int32_t w) {
        if (literalSteps) {
            literal::clearMarks(series, a.replaced, a.eventHigh, w);
        } else {
            oscillator::clearMarks(series, state, a.replaced, a.eventHigh, w);
        }
    }

    // Storing the computed bar's record, as the library drivers do.
    void store(const Library<Record>& lib, const RunInput& in, std::int32_t setup, bool swingMarks, const EventFlags& b) {
        const std::int64_t p = std::int64_t{in.n} - 1;
        Record* r = series.at(p);
        if (r == nullptr) return;
        r->divCode = setup;
        r->swingLowAt = state.swingLowBar;
        r->swingHighAt = state.swingHighBar;
        r->negPeakAt = state.negPeakBar;
        r->posPeakAt = state.posPeakBar;
        r->oscillator = in.oscillator;
        r->*lib.matched = in.matched;
        r->aEvent = in.a.event;
        r->aEventHigh = in.a.eventHigh;
        r->aSecondEvent = in.a.secondEvent;
        r->aSecondEventHigh = in.a.secondEventHigh;
        r->swingHighMark = swingMarks && in.a.highMark();
        r->swingLowMark = swingMarks && in.a.lowMark();
        r->pivotHighMark = b.highMark();
        r->pivotLowMark = b.lowMark();
        r->peakOutReported = false;
        state.marks.refresh(series, p);
    }
};

// ---- Hand-built series for the scenario tests.

// Bars 1 ... count at positions 0 ... count - 1, each with high 10, low 9,
// open and close 9.5 and oscillator 1.0 unless a test sets them; every other
// field as a fresh record has it. index() tells the mark index about every
// record once the test has set their fields.
// firstBar > 1 numbers the records from there (as after skipped bar numbers),
// so that bar X sits at position X - firstBar.
template <class Record>
struct Bars {
    frame::BarSeries<Record> series;
    oscillator::DivergenceState state;
    std::int32_t firstBar;

    explicit Bars(std::int32_t count, std::int32_t first = 1) : firstBar(first) {
        for (std::int32_t p = 0; p < count; ++p) {
            Record r(9.5f, 10.0f, 9.0f, 9.5f, first + p);
            r.oscillator = 1.0f;
            series.append(r);
        }
    }
    Record& bar(std::int64_t X) { return series[static_cast<std::size_t>(X - firstBar)]; }
    Record& at(std::int64_t position) { return series[static_cast<std::size_t>(position)]; }
    void prices(std::int64_t X, float open, float high, float low, float close) {
        Record& r = bar(X);
        r.open = open;
        r.high = high;
        r.low = low;
        r.close = close;
    }
    // The first engine's flags and the marks they give, as a driver stores them.
    void storeFlags(std::int64_t X, const EventFlags& a, bool marks = true) {
        Record& r = bar(X);
        r.aEvent = a.event;
        r.aEventHigh = a.eventHigh;
        r.aSecondEvent = a.secondEvent;
        r.aSecondEventHigh = a.secondEventHigh;
        r.swingHighMark = marks && a.highMark();
        r.swingLowMark = marks && a.lowMark();
    }
    void index() {
        for (std::size_t p = 0; p < series.size(); ++p) state.marks.refresh(series, static_cast<std::int64_t>(p));
    }
};

// A swing engine's flags for an event code (found, not withdrawn unless asked).
inline EventFlags code(std::int32_t c, bool replaced = false) { return EventFlags::fromEngine(c != 0 || replaced, c, replaced); }

// ---- Comparing the two sides.

template <class Record>
std::string recordDifference(const Record& x, const Record& y, float Record::*matched) {
    std::string d;
    const auto field = [&](const char* name, bool same) {
        if (!same) d += std::string(" ") + name;
    };
    const auto sameFloat = [](float u, float v) { return (u != u && v != v) || u == v; };
    field("divCode", x.divCode == y.divCode);
    field("swingLowAt", x.swingLowAt == y.swingLowAt);
    field("swingHighAt", x.swingHighAt == y.swingHighAt);
    field("negPeakAt", x.negPeakAt == y.negPeakAt);
    field("posPeakAt", x.posPeakAt == y.posPeakAt);
    field("aEvent", x.aEvent == y.aEvent);
    field("aEventHigh", x.aEventHigh == y.aEventHigh);
    field("aSecondEvent", x.aSecondEvent == y.aSecondEvent);
    field("aSecondEventHigh", x.aSecondEventHigh == y.aSecondEventHigh);
    field("swingHighMark", x.swingHighMark == y.swingHighMark);
    field("swingLowMark", x.swingLowMark == y.swingLowMark);
    field("pivotHighMark", x.pivotHighMark == y.pivotHighMark);
    field("pivotLowMark", x.pivotLowMark == y.pivotLowMark);
    field("oscillator", sameFloat(x.oscillator, y.oscillator));
    field("matched", sameFloat(x.*matched, y.*matched));
    return d;
}

inline std::string stateDifference(const oscillator::DivergenceState& x, const oscillator::DivergenceState& y) {
    std::string d;
    const auto field = [&](const char* name, bool same) {
        if (!same) d += std::string(" ") + name;
    };
    field("negPeakBar", x.negPeakBar == y.negPeakBar);
    field("posPeakBar", x.posPeakBar == y.posPeakBar);
    field("swingLowBar", x.swingLowBar == y.swingLowBar);
    field("swingHighBar", x.swingHighBar == y.swingHighBar);
    field("lastDivStartBar", x.lastDivStartBar == y.lastDivStartBar);
    field("lastConfirmPos", x.lastConfirmPos == y.lastConfirmPos);
    field("lastPosDEndBar", x.lastPosDEndBar == y.lastPosDEndBar);
    field("lastNegDEndBar", x.lastNegDEndBar == y.lastNegDEndBar);
    field("divConfirmBar", x.divConfirmBar == y.divConfirmBar);
    field("savedSwingLowBar", x.savedSwingLowBar == y.savedSwingLowBar);
    field("savedSwingHighBar", x.savedSwingHighBar == y.savedSwingHighBar);
    field("swingLowChanged", x.swingLowChanged == y.swingLowChanged);
    field("swingHighChanged", x.swingHighChanged == y.swingHighChanged);
    const auto samePivots = [](const std::vector<oscillator::PivotRecord>& u, const std::vector<oscillator::PivotRecord>& v) {
        if (u.size() != v.size()) return false;
        for (std::size_t i = 0; i < u.size(); ++i) {
            if (u[i].pivotBar != v[i].pivotBar || u[i].recordedAt != v[i].recordedAt) return false;
        }
        return true;
    };
    field("lowPivots", samePivots(x.lowPivots, y.lowPivots));
    field("highPivots", samePivots(x.highPivots, y.highPivots));
    return d;
}

inline std::string outputDifference(const RunOutput& x, const RunOutput& y) {
    std::string d;
    const auto field = [&](const char* name, bool same) {
        if (!same) d += std::string(" ") + name;
    };
    field("fixed.high", x.fixed.high == y.fixed.high);
    field("fixed.low", x.fixed.low == y.fixed.low);
    field("setup", x.divergence.setup == y.divergence.setup);
    field("posD", x.divergence.posD == y.divergence.posD);
    field("negD", x.divergence.negD == y.divergence.negD);
    field("earlierPivot", x.divergence.earlierPivot == y.divergence.earlierPivot);
    field("laterPivot", x.divergence.laterPivot == y.divergence.laterPivot);
    field("earlierPeak", x.divergence.earlierPeak == y.divergence.earlierPeak);
    field("laterPeak", x.divergence.laterPeak == y.divergence.laterPeak);
    field("deleteLastTL", x.deleteLastTL == y.deleteLastTL);
    field("isBridging", x.isBridging == y.isBridging);
    return d;
}

}  // namespace steps
