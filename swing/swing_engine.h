// The swing engine: turns a bar series into a zigzag of alternating swing
// highs and lows, one bar at a time.
//
// A computation classifies the bar (classification.h) and runs the leg step
// for its code (leg_steps.h; inside bars by the table of inside_step.h),
// where a leg that has counted swingBars bars confirms its end as a pivot
// (pivot_confirmation.h, searching with pivot_search.h); then the two correction rules run
// (correction_rules.h), the bar's swing event is published and the working
// pivots are committed (publish.h). The value types the owner reads are in
// swing_event.h, the fields kept in the records in swing_bar.h.
//
// The engine works on its owner's series, which it does not own, and keeps
// its per-bar fields (SwingBar) in the owner's records; several engines may
// work on one series and write the same fields. Records are addressed by
// position (0 = the first record stored).
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>

#include "frame/bar_series.h"
#include "swing/classification.h"
#include "swing/pivot_search.h"
#include "swing/swing_bar.h"
#include "swing/swing_event.h"

namespace swing {

template <class Record>
class SwingEngine {
    static_assert(std::is_base_of_v<SwingBar, Record>, "the engine keeps its fields in a SwingBar");

public:
    // The series must outlive the engine (the owner holds both).
    SwingEngine(SwingOptions options, std::int32_t swingBars, bool useInsideBars,
                frame::BarSeries<Record>& series)
        : options_(options), swingBars_(swingBars), useInsideBars_(useInsideBars), series_(series) {}
    SwingEngine(const SwingEngine&) = delete;
    SwingEngine& operator=(const SwingEngine&) = delete;

    // One computation for the bar at `position` (bar number - 1); returns its
    // event. Position 0 has no predecessor and is never computed. A position
    // with no record, or a series that no longer holds the committed pivots,
    // computes nothing either: nothing changes, and the result is the event
    // of the last computation with eventFound false.
    SwingEvent compute(std::int32_t position);

    // The code of the bar at `position` against the bar before it, with the
    // engine's lastLeg as it stands now. Changes nothing; 0 for position 0
    // and for any position without a record.
    std::int32_t classify(std::int32_t position) const;

    const SwingEvent& event() const { return event_; }  // of the last computation
    Pivot lowPivot() const { return committed_.low; }   // committed at the end of the last computation
    Pivot highPivot() const { return committed_.high; }
    std::int32_t lastLeg() const { return lastLeg_; }  // +1 up, -1 down, 0 before any leg step
    bool deleteOld() const { return false; }           // no rule withdraws an older swing

    SwingOptions options() const { return options_; }
    std::int32_t swingBars() const { return swingBars_; }
    bool useInsideBars() const { return useInsideBars_; }

private:
    // A leg: the bars it has counted, its count when the computation began,
    // and the high (up leg) or low (down leg) of the bar that last extended
    // or started it.
    struct Leg {
        std::int32_t count = 0;
        std::int32_t countAtStart = 0;
        double extreme = 0.0;
    };

    struct Pivots {
        Pivot low;
        Pivot high;
    };

    // ---- Leg steps (leg_steps.h); each returns the event code so far.
    std::int32_t legStep(std::int32_t code);
    std::int32_t outsideStep(std::int32_t code);
    bool extendUp(bool restartResetsStart);
    bool extendDown(bool restartResetsStart);
    bool startUp();
    bool startDown();

    // ---- The inside-step table (inside_step.h).
    std::int32_t insideStep(std::int32_t code);

    // ---- Pivot confirmation (pivot_confirmation.h).
    bool confirmHigh();
    bool confirmLow();

    // ---- Correction rules (correction_rules.h).
    std::int32_t extensionRule(std::int32_t t);
    std::int32_t equalPriceRule(std::int32_t t);

    // ---- Publishing (publish.h).
    void publish(std::int32_t e);
    void commit(std::int32_t e);

    // ---- Records. Every position passed here has been checked to hold one
    // (series_.holds).
    Record& bar(std::int32_t position) const { return series_[static_cast<std::size_t>(position)]; }
    double high(std::int32_t position) const { return static_cast<double>(bar(position).high); }
    double low(std::int32_t position) const { return static_cast<double>(bar(position).low); }
    std::int32_t code(std::int32_t position) const { return bar(position).barCode; }
    // The record computed (at cur_), found once per computation.
    double currentHigh() const { return static_cast<double>(current_->high); }
    double currentLow() const { return static_cast<double>(current_->low); }
    std::int32_t currentCode() const { return current_->barCode; }

    // Counts never wrap, however often a bar is computed again.
    static void addOne(std::int32_t& count) {
        if (count < std::numeric_limits<std::int32_t>::max()) ++count;
    }

    // ---- Library options and parameters.
    const SwingOptions options_;
    const std::int32_t swingBars_;  // bars a leg must count before its end is confirmed
    const bool useInsideBars_;      // false: inside bars extend no leg
    frame::BarSeries<Record>& series_;

    // ---- State carried from one computation to the next.
    Leg up_;
    Leg down_;
    Pivots committed_;  // the starting point of each computation
    std::int32_t lastLeg_ = 0;
    SwingEvent event_;

    // ---- State of one computation.
    std::int32_t cur_ = 0;          // the position computed
    Record* current_ = nullptr;     // its record
    Pivots working_;        // taken from the committed pivots, changed by the steps, committed at the end

    // ---- What the two pivot searches have already seen of the series.
    PivotSearch highSearch_;
    PivotSearch lowSearch_;
};

template <class Record>
SwingEvent SwingEngine<Record>::compute(std::int32_t position) {
    // Every position read below is proven inside the series by this check:
    // the current position and the committed pivots are stored positions,
    // the previous bar is >= 0, and every position a step writes is the
    // current bar, the previous one, or found by a pivot search whose start
    // was checked against the series' end.
    if (position <= 0 || !series_.holds(position) || !series_.holds(committed_.low.position) ||
        !series_.holds(committed_.high.position)) {
        SwingEvent none = event_;
        none.eventFound = false;
        return none;
    }
    cur_ = position;
    current_ = &bar(position);
    event_.eventFound = false;
    event_.deleteLast = false;
    const Record& previous = bar(position - 1);
    const std::int32_t c =
        classifyBar(options_.variant, *current_, previous, previous.barCode, lastLeg_, swingBars_);
    if (options_.clearDistances) {
        event_.startBar = 0;
        event_.endBar = 0;
        event_.start2Bar = 0;
        event_.start3Bar = 0;
    }
    up_.countAtStart = up_.count;
    down_.countAtStart = down_.count;
    working_ = committed_;
    current_->barCode = c;
    std::int32_t e = legStep(c);
    if (committed_.high.position != 0 && committed_.low.position != 0) e = equalPriceRule(extensionRule(e));
    publish(e);
    commit(e);
    return event_;
}

template <class Record>
std::int32_t SwingEngine<Record>::classify(std::int32_t position) const {
    if (position <= 0 || !series_.holds(position)) return 0;
    const Record& previous = bar(position - 1);
    return classifyBar(options_.variant, bar(position), previous, previous.barCode, lastLeg_, swingBars_);
}

}  // namespace swing

#include "swing/correction_rules.h"
#include "swing/inside_step.h"
#include "swing/leg_steps.h"
#include "swing/pivot_confirmation.h"
#include "swing/publish.h"
