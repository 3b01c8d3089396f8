// The entry-signal instance: for every completed bar it decides the bar's
// direction, votes three momentum indicators on the trend, grades the vote by
// a stretched stochastic into permission levels, follows the pivots of its
// swing engine and raises long and short buy and first-entry signals.
//
// The first CALC of a new bar number completes the bar before it (a final
// computation, which also steps the swing engine, the pivot lists, the
// momentum averages and the buy state); a repeated CALC computes the forming
// bar provisionally, with no swing marks and no signals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "frame/bar_series.h"
#include "oscillator/oscillator_step.h"
#include "oscillator/stage_ahead.h"
#include "swing/swing_engine.h"
#include "talvo/entry_rules.h"
#include "talvo/stretched_permission.h"
#include "talvo/swing_marks.h"
#include "talvo/talvo_bar.h"
#include "talvo/trend_vote.h"

namespace talvo {

// Strict-trend classification; the distances of a bar without an event keep
// the values of the last event that set them.
constexpr swing::SwingOptions kSwingOptions{swing::ClassifierVariant::StrictTrend, false};

// The INIT arguments, in the order the host passes them (the identifier last).
struct TalvoParams {
    std::int32_t swingBars = 0;
    std::int32_t strideCount = 0;
    std::int32_t stride = 0;
    std::int32_t option4 = 0;
    bool option5 = false;
    std::int32_t option6 = 0;
    bool useInsideBars = false;
    bool option8 = false;
    std::int32_t option9 = 0;
    std::int32_t option10 = 0;
    bool option11 = false;
    bool longOutsideEntry = false;
    bool shortOutsideEntry = false;
};

// The bars whose CALC gives 0 or -1 before the first that gives 1
// (frame/warm_up.h): CALC(b) completes bar b - 1, ready once that is past
// bar 42, whatever the parameters.
constexpr std::int64_t warmUpBars() { return 43; }

class Talvo {
public:
    Talvo(std::int32_t id, const TalvoParams& params);
    Talvo(const Talvo&) = delete;
    Talvo& operator=(const Talvo&) = delete;

    void store(float open, float high, float low, float close, std::int32_t bar) {
        series_.store(TalvoBar(open, high, low, close, bar));
    }

    // CALC for bar number b: the final computation of bar b - 1 for a new bar
    // number, the provisional one of bar b otherwise; 1 when the computed bar
    // is past bar 42, else 0. -1 for bars 1 and 2 (which compute nothing but
    // count as the latest CALC), and for a bar number below 1 or when a record
    // the computation needs does not exist (then nothing at all changes).
    std::int32_t calc(std::int32_t b);

    const TalvoSeries& bars() const { return series_; }
    const std::vector<TalvoPivot>& highPivotList() const { return highPivots_; }
    const std::vector<TalvoPivot>& lowPivotList() const { return lowPivots_; }
    const std::vector<TalvoPivot>& longEntryPivotList() const { return longEntryPivots_; }
    const std::vector<TalvoPivot>& shortEntryPivotList() const { return shortEntryPivots_; }
    const SwingMarks& swingMarks() const { return marks_; }

    // Results of the latest computation.
    bool OutsideReversal = false;
    bool OutsideSame = false;
    bool UpC = false;
    bool DownC = false;
    bool Lperm1 = false;
    bool Lperm2 = false;
    bool Lperm3 = false;  // never set
    bool Lbuy = false;
    float HPeak = 0.0f;
    bool V81_Lenter = false;
    bool Sperm1 = false;
    bool Sperm2 = false;
    bool Sperm3 = false;  // never set
    bool Sbuy = false;
    float LPeak = 0.0f;
    bool V81_Senter = false;
    float FxRet = 0.0f;      // never set
    bool IsInitSig = false;  // never set
    bool TBSret = false;     // never set
    bool Newbar = false;
    bool FirstSignal = false;

    const std::int32_t id;
    const TalvoParams params;

    // Whole-series runs (talvo/whole_series_plan.h): the next computation
    // takes its oscillator step from `stage` (nullptr: it computes it).
    void takeStage(const oscillator::StageAhead* stage) { ahead_ = stage; }

private:
    // The bar computation for bar number n, final or provisional.
    std::int32_t compute(std::int32_t n, bool final);

    // Makes every allocation a bar computation can need, before it changes
    // anything: out of memory half-way would leave the instance part
    // computed. Mostly the room made before still serves, which is told
    // here without a call.
    void makeRoom() {
        if (pivotRoom_ != 0 && series_.size() <= roomFor_) {
            --pivotRoom_;
            return;
        }
        makeMoreRoom();
    }
    void makeMoreRoom();

    // The two places the swing engine is used: its fresh classification of a
    // position, and one step read into talvo's view of the event.
    std::int32_t classify(std::int64_t position) const;
    SwingEventView stepSwing(std::int64_t position);

    // The shared oscillator step with talvo's fixed parameters, its results
    // stored in the record at `position`.
    void runOscillator(std::int64_t position);

    std::int32_t lastCalcBar_ = -1;
    TalvoSeries series_;  // declared before the engine that works on it
    std::vector<TalvoPivot> highPivots_;
    std::vector<TalvoPivot> lowPivots_;
    std::vector<TalvoPivot> shortEntryPivots_;
    std::vector<TalvoPivot> longEntryPivots_;
    swing::SwingEngine<TalvoBar> swing_;
    SwingMarks marks_;
    BuyState previousBuy_;       // prevLongBuy1 ... prevShortBuy2
    MomentumAverages momentum_;  // rsiAverageUp, rsiAverageDown
    oscillator::StrengthCandidates strengths_;  // the oscillator's, carried from bar to bar
    WindowExtremes lookback_;                  // the stretched stochastic's, carried from bar to bar
    std::size_t roomFor_ = 0;                  // makeRoom() has made room for a series of up to this size
    std::size_t marksCover_ = 0;               // the mark sets have room for the positions below this
    static constexpr std::size_t kFirstMarkRoom = 1024;  // a few years of daily bars, a bit each per set
    static constexpr std::size_t kPivotRoom = 16;
    static constexpr std::size_t kFirstPivotRoom = 256;  // each pivot list's, made with the instance
    std::size_t pivotRoom_ = 0;                // computations the pivot lists have room for
    const oscillator::StageAhead* ahead_ = nullptr;
};

}  // namespace talvo
