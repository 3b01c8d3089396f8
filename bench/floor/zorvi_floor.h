// zorvi's exact numeric work bar by bar, and nothing else: the oscillator
// step with its histogram, the peak test with the significance test, the two
// swing engines, swing tracking, the divergence step, bridging and the
// peak-out, on flat columns sized once. The results after each bar are those
// zorvi's getters report after DATA and CALC of the same bar.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "bench/floor/divergence_floor.h"
#include "bench/floor/oscillator_floor.h"
#include "frame/bar_series.h"
#include "swing/swing_engine.h"
#include "zorvi/zorvi.h"

namespace floorkernel {

struct ZorviSettings {
    std::int32_t swingBars;
    bool swingFlag;
    std::int32_t minLength, maxLength, alignBars, confirmLookback;
    float minPeakDepth, oscillatorScale, trendLineTolerance, peakOutDeviations, peakOutFloor;
    std::int32_t bridgePivotCount;
    double minPeakHistogram;
};

// What zorvi's getters report after a bar.
struct ZorviReadings {
    bool peakOut = false, posD = false, negD = false, isBridging = false, alert = false, hPeak = false,
         deleteLastTL = false;
    float peakOutAge = 0.0f, lastHistogram = 0.0f, divergeStart = 0.0f, divergeEnd = 0.0f, newbar = 0.0f;
    std::int32_t divConfirmBar = 0;
};

class ZorviFloor {
public:
    ZorviFloor(const ZorviSettings& s, std::size_t capacity)
        : s_(s),
          c_({false, true}, 2 * static_cast<std::size_t>(std::max(s.maxLength, 0)) + 16),
          step_({s.minLength, s.maxLength, s.oscillatorScale, s.peakOutDeviations, s.peakOutFloor}),
          significance_(s.maxLength, s.minPeakHistogram),
          div_({s.alignBars, s.confirmLookback, s.trendLineTolerance, 7, true}, c_, c_.allHistogram),
          swingA_(kSwing, s.swingBars, s.swingFlag, swingSeries_),
          swingB_(kSwing, s.swingBars, s.swingFlag, swingSeries_) {
        c_.reserve(capacity + 1);
        div_.reserve(capacity + 1);
    }

    // Bar number `bars() + 1`: stored, then the bar before it computed.
    void add(float open, float high, float low, float close) {
        const std::int32_t b = ++bars_;
        c_.append(open, high, low, close);
        div_.append();
        swingSeries_.store(swing::SwingBar(open, high, low, close, b));
        if (b >= 4) compute(b - 1);
    }

    const ZorviReadings& readings() const { return out_; }
    std::int32_t bars() const { return bars_; }

private:
    static constexpr swing::SwingOptions kSwing{swing::ClassifierVariant::StrictOutside, false};

    std::int32_t peakTest(float a, std::int32_t n) {
        const std::size_t b = static_cast<std::size_t>(n - 2);
        const RecentColumn& abs = c_.histogramAbs;
        const float f = abs[b], g = abs[b - 1], l = abs[b - 2], m = abs[static_cast<std::size_t>(n - 5)];
        if (!peakShape(a, f, g, l, m)) return 0;
        const bool accepted = acceptPeak(f, g, l, m, a, s_.minPeakDepth, nullptr);
        if (significance_.appliesAt(n) && !significance_.run(abs, n)) return 0;
        if (!accepted) return 0;
        // A report needs a value above 20, so only then is the level read.
        const PeakRecord found{f, f > 20.0f ? step_.level<true>(c_, b) : 0.0f, false};
        if (c_.histogram[b] > 0.0f) {
            div_.posPeakBar = n - 1;
            posPeak_ = found;
            return 1;
        }
        div_.negPeakBar = n - 1;
        negPeak_ = found;
        return -1;
    }

    void compute(std::int32_t n) {
        const float a = step_.run<true, false>(c_, n);
        step_.prepare(c_, n + 1);  // bar n + 1 is stored
        const float h = c_.histogram[static_cast<std::size_t>(n - 1)];
        ZorviReadings& o = out_;
        o.peakOutAge = -1.0f;
        o.peakOut = o.posD = o.negD = o.isBridging = o.alert = o.hPeak = o.deleteLastTL = false;
        o.newbar = 1.0f;
        div_.swingLowChanged = div_.swingHighChanged = false;
        const std::int32_t position = n - 1;
        if (n < zorvi::warmUpBars()) {
            const Flags flagsA = Flags::of(swingA_.compute(position));
            div_.store(position, 0, flagsA, Flags{}, true);
            return;
        }
        std::int32_t direction = 0;
        if (n >= 69) direction = peakTest(a, n);
        const Flags flagsA = Flags::of(swingA_.compute(position));
        const DivergenceFloor::Fixed fixed = div_.trackSwings(flagsA, n);
        div_.clearMarks(flagsA.replaced, flagsA.eventHigh, n - 1);
        const Flags flagsB = Flags::of(swingB_.compute(position));
        div_.recordPivot(flagsB, swingB_.event().startBar, n);
        const DivergenceOutcome d = div_.find(fixed, direction, h, n);
        o.deleteLastTL = div_.replaceTrendLine(d);
        o.isBridging = div_.bridges(d, static_cast<double>(s_.bridgePivotCount));
        o.posD = d.posD;
        o.negD = d.negD;
        o.lastHistogram = h;
        o.alert = d.posD || d.negD;
        o.divergeStart = static_cast<float>(d.earlierPeak);
        o.divergeEnd = static_cast<float>(d.laterPeak);
        o.hPeak = direction != 0;
        o.divConfirmBar = div_.divConfirmBar;

        // The level is at least the floor: below it the level is not formed.
        o.peakOut = !(a < step_.floor()) && a >= step_.level<true>(c_, static_cast<std::size_t>(position));
        if (d.setup == 1 || d.setup == -1) {
            const std::int32_t peakBar = d.setup == 1 ? div_.posPeakBar : div_.negPeakBar;
            PeakRecord& peak = d.setup == 1 ? posPeak_ : negPeak_;
            if (reportPeakOnce(peak, peakBar)) o.peakOutAge = static_cast<float>(n - peakBar);
        }
        div_.store(position, d.setup, flagsA, flagsB, true);
    }

    bool reportPeakOnce(PeakRecord& peak, std::int32_t peakBar) {
        if (!div_.holds(std::int64_t{peakBar} - 1)) return false;
        if (peak.value > peak.level && !peak.reported && peak.value > 20.0f) {
            peak.reported = true;
            return true;
        }
        return false;
    }

    ZorviSettings s_;
    OscillatorColumns c_;
    OscillatorStep step_;
    Significance significance_;
    DivergenceFloor div_;
    frame::BarSeries<swing::SwingBar> swingSeries_;
    swing::SwingEngine<swing::SwingBar> swingA_;
    swing::SwingEngine<swing::SwingBar> swingB_;
    PeakRecord posPeak_, negPeak_;  // of posPeakBar and negPeakBar
    ZorviReadings out_;
    std::int32_t bars_ = 0;
};

}  // namespace floorkernel
