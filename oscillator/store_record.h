// Storing a bar computed by zorvi or merta: the oscillator step's results,
// the setup code, copies of the working bar numbers, the first engine's
// event flags and swing marks, the second engine's pivot marks, and the mark
// index told of the record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/bar_series.h"
#include "oscillator/event_flags.h"
#include "oscillator/oscillator_bar.h"
#include "oscillator/oscillator_step.h"

namespace oscillator {

// How a library stores a bar: zorvi always, and merta in warm-up runs, give
// the record the swing marks of the first engine's flags and clear its
// peak-out report; merta's main runs store no swing marks and keep the report.
struct StoreOptions {
    bool swingMarks = true;
    bool clearPeakOutReport = true;
};

template <class Record>
void storeRecord(frame::BarSeries<Record>& series, DivergenceState& state, std::int64_t position,
                 const OscillatorResult& step, std::int32_t divCode, const EventFlags& a, const EventFlags& b,
                 StoreOptions options = {}) {
    Record& r = series[static_cast<std::size_t>(position)];
    storeResult(r, step);
    r.divCode = divCode;
    r.swingLowAt = state.swingLowBar;
    r.swingHighAt = state.swingHighBar;
    r.negPeakAt = state.negPeakBar;
    r.posPeakAt = state.posPeakBar;
    r.aEvent = a.event;
    r.aEventHigh = a.eventHigh;
    r.aSecondEvent = a.secondEvent;
    r.aSecondEventHigh = a.secondEventHigh;
    r.swingHighMark = options.swingMarks && a.highMark();
    r.swingLowMark = options.swingMarks && a.lowMark();
    if (options.clearPeakOutReport) r.peakOutReported = false;
    r.pivotHighMark = b.highMark();
    r.pivotLowMark = b.lowMark();
    state.marks.refreshStored(series, position, r);
}

}  // namespace oscillator
