// A second merta, written straight from the description of the library's
// per-bar driver: every step in its order, every walk record by record to its
// literal end, nothing searched through an index. It shares with the library
// only what has its own tests elsewhere: the oscillator step's core (the log
// return, volatility, strengths and oscillator), the swing engine, and the
// literal swing-tracking, mark-clearing and divergence walks of the oscillator
// tests. The levels, the peak test, pivot recording, the trend-line
// replacement, bridging, the peak-out, the storing of a record, the levels'
// signs and the CALC regimes are written out here again.
//
// Choices names each point where zorvi's machinery does something else than
// merta's. Its defaults are merta's; a test that turns one of them to zorvi's
// shows that the series it runs would catch a library that copied zorvi
// there.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "frame/bar_series.h"
#include "merta/merta.h"
#include "oscillator/event_flags.h"
#include "oscillator/oscillator_bar.h"
#include "oscillator/oscillator_step.h"
#include "swing/swing_engine.h"
#include "tests/oscillator/literal_steps.h"

namespace shadow {

using oscillator::EventFlags;
using std::int32_t;
using std::int64_t;

// merta's record, and zorvi's histogram of the oscillator for the choice
// that matches it instead.
struct Bar : merta::MertaBar {
    using MertaBar::MertaBar;
    float histogram = 0.0f;
    float histogramAbs = 0.0f;
};

struct Choices {
    bool histogramMatched = false;  // zorvi: peaks and trend lines on the oscillator minus its 9-bar mean
    bool zorviLevelWindow = false;  // zorvi: the level over 21 bars at stage 68, growing to 55
    bool significanceTest = false;  // zorvi: a peak must also pass the significance test
    bool heightRule = true;         // zorvi has no minimum peak height
    bool fixedWarmUp = false;       // zorvi: main runs from stage 68 whatever the lengths
    bool sevenBarLookBack = false;  // zorvi: the outside-bar look-back runs while F < 7
    bool clearingWalk = false;      // zorvi: a withdrawing outside bar takes swings back
    bool warmUpClearing = true;     // zorvi clears marks in main runs only
    bool mainRunMarks = false;      // zorvi stores the swing marks in main runs too
    bool resetReported = false;     // zorvi clears peakOutReported whenever it stores a record
    double bridgePivotCount = 2.0;  // zorvi takes the count from INIT
    bool zeroIsPositive = false;    // a slip: levels kept positive for an oscillator of exactly 0.0
    bool firstSwingSide = false;    // a slip: pPeak's side from the first swing of a two-swing event
    bool pPeakResets = false;       // a slip: pPeak 0.0 when no earlier bar carries an event
};

// What the run of one stage reached, for the scenario tests' tallies.
struct Reached {
    bool outsideBar = false;      // swing tracking met an outside bar with two swings
    bool warmUpClearing = false;  // a warm-up run took a mark back
    bool peakOut = false;         // a peak-out was reported
};

class Merta {
public:
    Merta(const merta::MertaParams& p, Choices choices = {})
        : p_(p),
          c_(choices),
          swingA_(kOptions, p.swingBars, p.swingFlag, series),
          swingB_(kOptions, p.swingBars, p.swingFlag, series) {}

    void store(float open, float high, float low, float close, int32_t bar) {
        series.store(Bar(open, high, low, close, bar));
    }

    int32_t calc(int32_t b) {
        reached = Reached{};
        if (b < 1) return -1;  // the library's choice: a bar number below 1 changes nothing
        const int32_t last = lastCalcBar_;
        int32_t result = -1;
        if (b > last && b >= 4) {
            const std::optional<int32_t> run = full(b - 1);
            if (!run) return -1;  // the library's choice: a record the run needs is missing
            result = *run;
        } else if (b == last && b >= 2) {
            const auto step = oscillatorStep(oscillator::StepPositions::aligned(b));
            if (!step) return -1;
            lastOscillator = step->core.oscillator;
            deleteLastTL = false;
            newbar = 0.0f;
            result = 1;
        }
        lastCalcBar_ = b;
        return result;
    }

    float peakOutHisto = 0.0f, peakOutPrice = 0.0f;
    bool posD = false, negD = false, isBridging = false, alert = false;
    float lastOscillator = 0.0f, localVal = 0.0f, globalVal = 0.0f, divergeStart = 0.0f, divergeEnd = 0.0f;
    bool hPeak = false;
    float pPeak = 0.0f;
    bool deleteLastTL = false;
    float newbar = 0.0f;
    oscillator::DivergenceState st;  // its mark index is never used here
    frame::BarSeries<Bar> series;
    Reached reached;

private:
    static constexpr swing::SwingOptions kOptions{swing::ClassifierVariant::InclusiveOutside, false};

    std::optional<oscillator::OscillatorResult> oscillatorStep(const oscillator::StepPositions& at) const {
        const oscillator::OscillatorParameters params{p_.strengthMinLength, p_.strengthMaxLength, p_.oscillatorScale,
                                                      p_.peakOutDeviations, p_.peakOutFloor};
        return oscillator::oscillatorStep<oscillator::OscillatorMode::Levels>(series, params, at);
    }

    Bar& rec(int64_t p) { return series[static_cast<std::size_t>(p)]; }

    // The five flags of one engine computation.
    static EventFlags step(swing::SwingEngine<Bar>& engine, int32_t position) {
        const swing::SwingEvent e = engine.compute(position);
        const bool E = e.eventFound;
        const int32_t c = e.peakCode;
        EventFlags f;
        f.event = E && (c == -2 || c == -1 || c == 1 || c == 2);
        f.eventHigh = E && (c == -2 || c == 1);
        f.secondEvent = E && (c == -2 || c == 2);
        f.secondEventHigh = E && c == 2;
        f.replaced = E && e.deleteLast;
        return f;
    }

    // Swing tracking's outside-bar step will run: two swings in one bar that
    // reaches beyond both prices of the bar before, closing against its first
    // swing.
    bool outsideBar(const EventFlags& a, int32_t n) const {
        const Bar* cur = series.at(int64_t{n} - 1);
        const Bar* prev = series.at(int64_t{n} - 2);
        if (!a.event || cur == nullptr || prev == nullptr) return false;
        const bool outside = cur->high >= prev->high && cur->low <= prev->low;
        return outside && ((a.eventHigh && a.secondEvent && !a.secondEventHigh && cur->open > cur->close) ||
                           (!a.eventHigh && a.secondEvent && a.secondEventHigh && cur->open < cur->close));
    }

    float matched(const Bar& r) const { return c_.histogramMatched ? r.histogram : r.oscillator; }
    float matchedAbs(const Bar& r) const { return c_.histogramMatched ? r.histogramAbs : r.oscillatorAbs; }

    std::optional<int32_t> full(int32_t n) {
        const Bar* cur = series.at(int64_t{n} - 1);
        if (cur == nullptr) return std::nullopt;
        const bool aligned = cur->bar == n;
        const auto at = aligned ? oscillator::StepPositions::aligned(n) : oscillator::StepPositions::shifted(n);
        const auto stepped = oscillatorStep(at);
        if (!stepped) return std::nullopt;
        const int64_t w = at.w;

        // 1, 2. Reset, alignment.
        peakOutHisto = -1.0f;
        peakOutPrice = -1.0f;
        posD = negD = isBridging = alert = hPeak = deleteLastTL = false;
        newbar = aligned ? 1.0f : 0.0f;
        if (aligned) st.swingLowChanged = st.swingHighChanged = false;

        // The oscillator, its absolute value, the two levels (and zorvi's
        // histogram for the choice that needs it).
        Values v;
        v.core = stepped->core;
        const float o = v.core.oscillator;
        if (n >= 39) v.a = o > 0.0f ? o : -o;
        if (n >= 48) {
            float sum = o;
            for (int64_t q = w - 8; q <= w - 1; ++q) sum += rec(q).oscillator;
            v.h = o - sum / 9.0f;
            v.hAbs = v.h >= 0.0f ? v.h : -v.h;
        }
        if (n >= 68) levels(n, w, v);
        const float now = c_.histogramMatched ? v.h : o;
        const float nowAbs = c_.histogramMatched ? v.hAbs : v.a;

        // 3, 4. The warm-up.
        const int64_t W = c_.fixedWarmUp ? 67
                                         : std::max<int64_t>({67, p_.strengthMaxLength, int64_t{p_.confirmLookback} + 1});
        if (n <= W) {
            const EventFlags a = step(swingA_, n - 1);
            if (c_.warmUpClearing) {
                const std::vector<Bar> before = copies();
                literal::clearMarks(series, a.replaced, a.eventHigh, static_cast<int32_t>(w));
                reached.warmUpClearing = before.size() == series.size() && changedMarks(before);
            }
            storeRecord(n - 1, v, 0, a, EventFlags{}, false);
            return -1;
        }

        // 5. The main run.
        int32_t D = 0;
        if (n >= 69) D = peakTest(nowAbs, at.p1, n);
        const EventFlags a = step(swingA_, n - 1);
        reached.outsideBar = outsideBar(a, n);
        const oscillator::FixedSwings fixed = literal::trackSwings(
            series, st, a, n, c_.sevenBarLookBack ? 7 : p_.alignBars, c_.clearingWalk);
        literal::clearMarks(series, a.replaced, a.eventHigh, static_cast<int32_t>(w));
        const EventFlags b = step(swingB_, n - 1);
        recordPivot(b, swingB_.event().startBar, n);
        const oscillator::Divergence d =
            literal::divergence(series, st, c_.histogramMatched ? &Bar::histogram : &Bar::oscillator, p_.alignBars,
                                p_.confirmLookback, p_.trendLineTolerance, fixed, D, now, n, static_cast<int32_t>(w));
        deleteLastTL = replaceTrendLine(d, aligned);
        isBridging = bridges(d);
        posD = d.posD;
        negD = d.negD;
        lastOscillator = o;
        alert = posD || negD;
        divergeStart = static_cast<float>(d.earlierPeak);
        divergeEnd = static_cast<float>(d.laterPeak);
        hPeak = D != 0;
        peakOut(w, n, d.setup);
        storeRecord(n - 1, v, d.setup, a, b, true);
        const Bar& stored = rec(n - 1);
        const bool positive = c_.zeroIsPositive ? !(stored.oscillator < 0.0f) : stored.oscillator > 0.0f;
        localVal = positive ? stored.lowerLevel : -stored.lowerLevel;
        globalVal = positive ? stored.upperLevel : -stored.upperLevel;
        return 1;
    }

    struct Values {
        oscillator::OscillatorFields core;
        float a = 0.0f, upper = 0.0f, lower = 0.0f, h = 0.0f, hAbs = 0.0f;
    };

    // The two levels over J = k + 1 bars: this bar's absolute oscillator and
    // the k stored before it, k = min(n - 49, 49).
    void levels(int32_t n, int64_t w, Values& v) {
        const int64_t k = c_.zorviLevelWindow ? std::min<int64_t>(n - 48, 54) : std::min<int64_t>(n - 49, 49);
        const float J = static_cast<float>(k + 1);
        float sum = v.a;
        for (int64_t q = w - k; q <= w - 1; ++q) sum += rec(q).oscillatorAbs;
        const float mu = sum / J;
        float squares = (v.a - mu) * (v.a - mu);
        for (int64_t q = w - k; q <= w - 1; ++q) squares += (rec(q).oscillatorAbs - mu) * (rec(q).oscillatorAbs - mu);
        const float sigma = std::sqrt(squares / J);
        const float level = sigma * p_.peakOutDeviations + mu;
        v.upper = p_.peakOutFloor > level ? p_.peakOutFloor : level;
        v.lower = level > p_.peakOutFloor ? p_.peakOutFloor : level;
    }

    static float diff(float x, float y) { return std::fabs(x - y) / std::max(std::fabs(x), std::fabs(y)); }

    int32_t peakTest(float a, int64_t b, int32_t n) {
        const int64_t c = b - 1, d = b - 2, fifth = int64_t{n} - 5, sign = int64_t{n} - 2;
        if (!series.holds(b) || !series.holds(d) || !series.holds(fifth) || !series.holds(sign)) return 0;
        const float f = matchedAbs(rec(b)), g = matchedAbs(rec(c)), l = matchedAbs(rec(d)), m = matchedAbs(rec(fifth));
        if (diff(a, f) < 0.001f) return 0;
        const bool candidate = (f > g && f > a) || (f > l && f > a && diff(f, g) < 0.001f) ||
                               (f > m && g > m && l > m && f > a && g > a && l > a && diff(f, g) < 0.001f &&
                                diff(f, l) < 0.001f && diff(g, l) < 0.001f);
        if (!candidate) return 0;
        const float depth = p_.minPeakDepth;
        const int32_t height = p_.minPeakHeight;
        const float triple = static_cast<float>(static_cast<int32_t>(static_cast<std::uint32_t>(height) * 3u));
        bool accepted = true;
        if (depth > (f - l) / (2.0f * f) || (c_.heightRule && triple > f - l)) {
            const float least = depth > 0.02f ? depth * 1.2f : 0.02f;
            accepted = ((f - g) / f >= least && (!c_.heightRule || f - g >= static_cast<float>(height))) ||
                       (diff(f, g) <= 0.001f && diff(f, l) <= 0.001f && diff(g, l) <= 0.001f && f > a && l > m &&
                        !(depth > (g - m) / (2.0f * f)));
        }
        if (c_.significanceTest && n > p_.strengthMaxLength && !significant(n)) return 0;
        if (!accepted) return 0;
        if (matched(rec(sign)) > 0.0f) {
            st.posPeakBar = n - 1;
            return 1;
        }
        st.negPeakBar = n - 1;
        return -1;
    }

    // zorvi's significance test over the W = strengthMaxLength values before
    // the current bar, with no minimum.
    bool significant(int32_t n) {
        const int64_t W = p_.strengthMaxLength;
        std::vector<double> values;
        for (int64_t q = int64_t{n} - 2; q >= int64_t{n} - W - 1; --q) values.push_back(std::fabs(double{matched(rec(q))}));
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end(), [](double x, double y) { return !std::isnan(x) && (std::isnan(y) || x < y); });
        const double x = static_cast<double>(W - 1) * 0.5;
        const auto i = static_cast<std::size_t>(x);
        const double median = i + 1 >= sorted.size() ? sorted[i] : (1.0 - (x - i)) * sorted[i] + (x - i) * sorted[i + 1];
        double mean = 0.0, M = 0.0;
        for (std::size_t k = 1; k <= values.size(); ++k) {
            const double delta = values[k - 1] - mean;
            mean = mean + delta / static_cast<double>(k);
            M = M + (values[k - 1] - mean) * delta;
        }
        double level = median - std::sqrt(M / static_cast<double>(W)) * significance_;
        if (level < 0.0) level = 0.0;
        significance_ = level;
        return values.front() > level;
    }

    void recordPivot(const EventFlags& b, int32_t startBar, int32_t n) {
        const int64_t pivot = int64_t{n} - startBar;
        if (pivot <= 68 || !b.event) return;
        std::vector<oscillator::PivotRecord>& list = b.eventHigh ? st.highPivots : st.lowPivots;
        if (!list.empty() && list.back().pivotBar == pivot) return;
        list.push_back({static_cast<int32_t>(pivot), n});
    }

    bool replaceTrendLine(const oscillator::Divergence& d, bool aligned) {
        bool remove = false;
        if (d.posD) {
            if ((d.earlierPivot == st.lastDivStartBar || d.earlierPivot < st.lastPosDEndBar) && aligned) remove = true;
            st.lastDivStartBar = d.earlierPivot;
            st.lastPosDEndBar = d.laterPivot;
        }
        if (d.negD) {
            if ((d.earlierPivot == st.lastDivStartBar || d.earlierPivot < st.lastNegDEndBar) && aligned) remove = true;
            st.lastDivStartBar = d.earlierPivot;
            st.lastNegDEndBar = d.laterPivot;
        }
        return remove;
    }

    // Bridging with the pivot count; bar X is the record at position X - 1.
    // As the library chooses, pivot bars with no record never bridge.
    bool bridges(const oscillator::Divergence& d) {
        if (!d.posD && !d.negD) return false;
        const int64_t S = int64_t{st.lastDivStartBar} - 1, G = int64_t{d.laterPivot} - 1;
        const int64_t E = d.earlierPivot;
        if (!series.holds(S) || !series.holds(G)) return false;
        const double count = c_.bridgePivotCount;
        const auto stored = [&](const oscillator::PivotRecord& r) { return series.at(int64_t{r.pivotBar} - 1); };
        if (d.negD) {
            float top = rec(G).high;
            int64_t tp = G;
            for (int64_t q = S; q <= G - 1; ++q) {
                if (rec(q).high > top) {
                    top = rec(q).high;
                    tp = q;
                }
            }
            float bottom = 3.40282347e38f;
            int64_t bp = 0;
            for (int64_t q = tp - 1; q >= S; --q) {
                if (rec(q).low < bottom) {
                    bottom = rec(q).low;
                    bp = q;
                }
            }
            if (0 < bp && bp < tp) {
                int64_t counted = 0;
                for (auto it = st.highPivots.rbegin(); it != st.highPivots.rend(); ++it) {
                    const int64_t f = it->pivotBar;
                    if (bp < f - 1 && f - 1 < tp) ++counted;
                    if (f < bp) break;
                }
                if (static_cast<double>(counted) >= count) return true;
            }
            int64_t x = static_cast<int64_t>(st.lowPivots.size()) - 1;
            while (x >= 0 && !(st.lowPivots[static_cast<std::size_t>(x)].pivotBar < E)) --x;
            if (x < 0 || count <= 0.0 || static_cast<double>(x) <= count) return false;
            for (int64_t i = std::max<int64_t>(x - 4, 0); i <= x; ++i) {
                const Bar* r = stored(st.lowPivots[static_cast<std::size_t>(i)]);
                if (r == nullptr || r->high > top) return false;
            }
            return true;
        }
        float bottom = rec(G).low;
        int64_t bp = G;
        for (int64_t q = S; q <= G - 1; ++q) {
            if (rec(q).low < bottom) {
                bottom = rec(q).low;
                bp = q;
            }
        }
        float top = 1.17549435e-38f;
        int64_t tp = 0;
        for (int64_t q = bp - 1; q >= S; --q) {
            if (rec(q).high > top) {
                top = rec(q).high;
                tp = q;
            }
        }
        if (0 < tp && tp < bp) {
            int64_t counted = 0;
            for (auto it = st.lowPivots.rbegin(); it != st.lowPivots.rend(); ++it) {
                const int64_t f = it->pivotBar;
                if (tp < f - 1 && f - 1 < bp) ++counted;
                if (f < tp) break;
            }
            if (static_cast<double>(counted) >= count) return true;
        }
        int64_t x = static_cast<int64_t>(st.highPivots.size()) - 1;
        while (x >= 0 && !(st.highPivots[static_cast<std::size_t>(x)].pivotBar < E)) --x;
        if (x < 0 || count <= 0.0 || static_cast<double>(x) <= count) return false;
        for (int64_t i = std::max<int64_t>(x - 4, 0); i <= x; ++i) {
            const Bar* r = stored(st.highPivots[static_cast<std::size_t>(i)]);
            if (r == nullptr || r->low < bottom) return false;
        }
        return true;
    }

    // pPeak from the latest record at or below w - 1 with a first-engine
    // event; a peak-out for a setup of either side.
    void peakOut(int64_t w, int32_t n, int32_t s) {
        if (c_.pPeakResets) pPeak = 0.0f;
        for (int64_t q = std::min<int64_t>(w - 1, static_cast<int64_t>(series.size()) - 1); q >= 0; --q) {
            const Bar& r = rec(q);
            if (!r.aEvent) continue;
            const bool high = r.aSecondEvent && !c_.firstSwingSide ? r.aSecondEventHigh : r.aEventHigh;
            pPeak = high ? static_cast<float>(n - r.bar) : static_cast<float>(r.bar - n);
            break;
        }
        if (s != 1 && s != -1) return;
        const int32_t P = s == 1 ? st.posPeakBar : st.negPeakBar;
        Bar* R = series.at(int64_t{P} - 1);
        if (R == nullptr) return;
        if (R->oscillatorAbs > R->lowerLevel && !R->peakOutReported && R->oscillatorAbs > 20.0f) {
            R->peakOutReported = true;
            peakOutHisto = static_cast<float>(n - P);
            peakOutPrice = static_cast<float>(n - (s == 1 ? st.swingHighBar : st.swingLowBar));
            reached.peakOut = true;
        }
    }

    void storeRecord(int32_t position, const Values& v, int32_t divCode, const EventFlags& a, const EventFlags& b,
                     bool mainRun) {
        Bar& r = rec(position);
        static_cast<oscillator::OscillatorFields&>(r) = v.core;
        r.oscillatorAbs = v.a;
        r.upperLevel = v.upper;
        r.lowerLevel = v.lower;
        r.histogram = v.h;
        r.histogramAbs = v.hAbs;
        r.divCode = divCode;
        r.swingLowAt = st.swingLowBar;
        r.swingHighAt = st.swingHighBar;
        r.negPeakAt = st.negPeakBar;
        r.posPeakAt = st.posPeakBar;
        r.aEvent = a.event;
        r.aEventHigh = a.eventHigh;
        r.aSecondEvent = a.secondEvent;
        r.aSecondEventHigh = a.secondEventHigh;
        const bool marks = !mainRun || c_.mainRunMarks;
        r.swingHighMark = marks && ((a.event && a.eventHigh) || (a.secondEvent && a.secondEventHigh));
        r.swingLowMark = marks && ((a.event && !a.eventHigh) || (a.secondEvent && !a.secondEventHigh));
        r.pivotHighMark = (b.event && b.eventHigh) || (b.secondEvent && b.secondEventHigh);
        r.pivotLowMark = (b.event && !b.eventHigh) || (b.secondEvent && !b.secondEventHigh);
        if (!mainRun || c_.resetReported) r.peakOutReported = false;
    }

    std::vector<Bar> copies() const {
        std::vector<Bar> out;
        for (std::size_t q = 0; q < series.size(); ++q) out.push_back(series[q]);
        return out;
    }
    bool changedMarks(const std::vector<Bar>& before) const {
        for (std::size_t q = 0; q < before.size(); ++q) {
            const Bar& x = before[q];
            const Bar& y = series[q];
            if (x.aEvent != y.aEvent || x.aSecondEvent != y.aSecondEvent || x.swingHighMark != y.swingHighMark ||
                x.swingLowMark != y.swingLowMark)
                return true;
        }
        return false;
    }

    merta::MertaParams p_;
    Choices c_;
    int32_t lastCalcBar_ = 1;
    double significance_ = 0.0;
    swing::SwingEngine<Bar> swingA_;
    swing::SwingEngine<Bar> swingB_;
};

}  // namespace shadow
