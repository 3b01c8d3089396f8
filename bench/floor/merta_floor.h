// merta's exact numeric work bar by bar, and nothing else: the oscillator
// step with its two levels, the peak test with the minimum height, the two
// swing engines, swing tracking, the divergence step, bridging, the swing
// distance and the peak-out, on flat columns sized once. The results after
// each bar are those merta's getters report after DATA and CALC of the same
// bar.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "bench/floor/divergence_floor.h"
#include "bench/floor/oscillator_floor.h"
#include "frame/bar_series.h"
#include "merta/merta.h"
#include "swing/swing_engine.h"

namespace floorkernel {

// Runs one bar behind its input: add() puts bar b into the columns, the divergence state and the
// swing series, then computes stage b - 1 from them. Each stage runs the oscillator step first;
// after the warm-up the peak test and both swing engines feed the divergence search, whose outcome
// fills the single readings object that compute() overwrites in place. Bars must arrive in order
// without gaps, because the step, the engines and the peak records all carry state from one stage
// to the next.
struct MertaSettings {
    std::int32_t swingBars;
    bool swingFlag;
    std::int32_t minLength, maxLength, alignBars, confirmLookback;
    float minPeakDepth, oscillatorScale, trendLineTolerance, peakOutDeviations, peakOutFloor;
    std::int32_t minPeakHeight;
};

// What merta's getters report after a bar.
struct MertaReadings {
    bool posD = false, negD = false, isBridging = false, alert = false, hPeak = false, deleteLastTL = false;
    // Only the two peak-out distances, the flags and newbar are reset at each stage. The others
    // keep their initial values through the warm-up, and pPeak also keeps its last value when no
    // earlier swing event is found.
    float peakOutHisto = 0.0f, peakOutPrice = 0.0f, lastOscillator = 0.0f, localVal = 0.0f, globalVal = 0.0f,
          divergeStart = 0.0f, divergeEnd = 0.0f, pPeak = 0.0f, newbar = 0.0f;
    std::int32_t divConfirmBar = 0;
};

class MertaFloor {
public:
    // The recent columns reach alignBars + 16 positions back, but level() reads up to 49 back.
    // That is covered by the 64-slot minimum of RecentColumn: alignBars = 5 asks for 21 and gets
    // 64.
    MertaFloor(const MertaSettings& s, std::size_t capacity)
        : s_(s),
          lastWarmUp_(merta::warmUpBars(s.maxLength, s.confirmLookback) - 1),
          c_({true, false}, static_cast<std::size_t>(std::max(s.alignBars, 0)) + 16),
          step_({s.minLength, s.maxLength, s.oscillatorScale, s.peakOutDeviations, s.peakOutFloor}),
          div_({s.alignBars, s.confirmLookback, s.trendLineTolerance, s.alignBars, false}, c_, c_.allOscillator),
          swingA_(kSwing, s.swingBars, s.swingFlag, swingSeries_),
          swingB_(kSwing, s.swingBars, s.swingFlag, swingSeries_) {
        c_.reserve(capacity + 1);
        div_.reserve(capacity + 1);
    }

    // Bar number `bars() + 1`: stored, then the bar before it computed.
    void add(float open, float high, float low, float close) {
        // The first stage computed is 3, on bar 4; after bar 100 the readings describe bar 99.
        const std::int32_t b = ++bars_;
        c_.append(open, high, low, close);
        div_.append();
        swingSeries_.store(swing::SwingBar(open, high, low, close, b));
        if (b >= 4) compute(b - 1);
    }

    const MertaReadings& readings() const { return out_; }

private:
    static constexpr swing::SwingOptions kSwing{swing::ClassifierVariant::InclusiveOutside, false};

    std::int32_t peakTest(float a, std::int32_t n) {
        const std::size_t b = static_cast<std::size_t>(n - 2);
        const RecentColumn& abs = c_.histogramAbs;
        const float f = abs[b], g = abs[b - 1], l = abs[b - 2], m = abs[static_cast<std::size_t>(n - 5)];
        if (!peakShape<true>(a, f, g, l, m)) return 0;
        // With minPeakHeight = 10, depth 0.05 and f = 50, l = 25, the tripled height 30 exceeds
        // the rise of 25, so the top counts as shallow. A g of 45 then fails, its drop of 5 being
        // under 10, while a g of 38 passes.
        if (!acceptPeak<true>(f, g, l, m, a, s_.minPeakDepth, &s_.minPeakHeight)) return 0;
        // The candidate is bar n - 1, so its own level is recorded, not the current bar's. A new
        // record starts unreported.
        const PeakRecord found{f, c_.lowLevel[b], false};
        if (c_.oscillator[b] > 0.0f) {
            div_.posPeakBar = n - 1;
            posPeak_ = found;
            return 1;
        }
        div_.negPeakBar = n - 1;
        negPeak_ = found;
        return -1;
    }

    void compute(std::int32_t n) {
        const float a = step_.run<false, true>(c_, n);
        // This must follow run(n): prepare() overwrites the moves and mean volatility that run(n)
        // consumes.
        step_.prepare(c_, n + 1);  // bar n + 1 is stored
        const std::size_t position = static_cast<std::size_t>(n - 1);
        const float o = c_.oscillator[position];
        MertaReadings& r = out_;
        r.peakOutHisto = r.peakOutPrice = -1.0f;
        r.posD = r.negD = r.isBridging = r.alert = r.hPeak = r.deleteLastTL = false;
        r.newbar = 1.0f;
        div_.swingLowChanged = div_.swingHighChanged = false;
        // The step and the first engine run during the warm-up too, as later stages build on their
        // state; the second engine starts only after it.
        if (n <= lastWarmUp_) {
            const Flags flagsA = Flags::of(swingA_.compute(n - 1));
            div_.clearMarks(flagsA.replaced, flagsA.eventHigh, n - 1);
            div_.store(n - 1, 0, flagsA, Flags{}, true);
            return;
        }
        std::int32_t direction = 0;
        if (n >= 69) direction = peakTest(a, n);
        const Flags flagsA = Flags::of(swingA_.compute(n - 1));
        const DivergenceFloor::Fixed fixed = div_.trackSwings(flagsA, n);
        div_.clearMarks(flagsA.replaced, flagsA.eventHigh, n - 1);
        const Flags flagsB = Flags::of(swingB_.compute(n - 1));
        div_.recordPivot(flagsB, swingB_.event().startBar, n);
        const DivergenceOutcome d = div_.find(fixed, direction, o, n);
        r.deleteLastTL = div_.replaceTrendLine(d);
        r.isBridging = div_.bridges(d, 2.0);
        r.posD = d.posD;
        r.negD = d.negD;
        r.lastOscillator = o;
        r.alert = d.posD || d.negD;
        r.divergeStart = static_cast<float>(d.earlierPeak);
        r.divergeEnd = static_cast<float>(d.laterPeak);
        r.hPeak = direction != 0;
        r.divConfirmBar = div_.divConfirmBar;

        // The signed distance to the latest earlier bar with a swing event.
        const std::int64_t found = div_.nearestEvent(std::int64_t{n} - 2);
        // A second event on the bar takes precedence over the first. For n = 100 and position 94
        // (bar 95), a high gives 5 and a low gives -5.
        if (found >= 0) {
            const std::size_t k = static_cast<std::size_t>(found);
            const bool high = div_.aSecondEvent[k] ? div_.aSecondEventHigh[k] : div_.aEventHigh[k];
            const std::int64_t bar = found + 1;
            r.pPeak = static_cast<float>(high ? n - bar : bar - n);
        }
        if (d.setup == 1 || d.setup == -1) {
            const std::int32_t peakBar = d.setup == 1 ? div_.posPeakBar : div_.negPeakBar;
            const std::int32_t extremeBar = d.setup == 1 ? div_.swingHighBar : div_.swingLowBar;
            const std::int64_t p = std::int64_t{peakBar} - 1;
            PeakRecord& peak = d.setup == 1 ? posPeak_ : negPeak_;
            if (div_.holds(p)) {
                // The flag is set through a reference to the member, so a peak is reported at most
                // once however many setups use it.
                if (peak.value > peak.level && !peak.reported && peak.value > 20.0f) {
                    peak.reported = true;
                    r.peakOutHisto = static_cast<float>(n - peakBar);
                    r.peakOutPrice = static_cast<float>(n - extremeBar);
                }
            }
        }
        div_.store(n - 1, d.setup, flagsA, flagsB, false);
        // An oscillator of exactly zero takes the negative side. With o = -3, a floor of 15 and a
        // computed level of 18, localVal is -15 and globalVal -18.
        const bool positive = o > 0.0f;
        r.localVal = positive ? c_.lowLevel[position] : -c_.lowLevel[position];
        r.globalVal = positive ? c_.level[position] : -c_.level[position];
    }

    MertaSettings s_;
    std::int64_t lastWarmUp_;
    // Declared before div_, which is constructed from it; swingSeries_ likewise precedes the two
    // engines.
    OscillatorColumns c_;
    OscillatorStep step_;
    DivergenceFloor div_;
    frame::BarSeries<swing::SwingBar> swingSeries_;
    swing::SwingEngine<swing::SwingBar> swingA_;
    swing::SwingEngine<swing::SwingBar> swingB_;
    PeakRecord posPeak_, negPeak_;  // of posPeakBar and negPeakBar
    MertaReadings out_;
    std::int32_t bars_ = 0;
};

}  // namespace floorkernel
