// The swing library: one swing engine per instance, exposed directly, so a
// script can draw the zigzag of swing highs and lows, withdraw a swing whose
// pivot moved and mark the pivot bars.
#pragma once

#include <cstdint>

#include "frame/bar_series.h"
#include "swing/swing_bar.h"
#include "swing/swing_engine.h"

namespace gavri {

// A gavri bar holds the prices and the engine's fields, nothing more.
using GavriBar = swing::SwingBar;

// Inclusive outside bars; the distances of a bar without an event read 0.
constexpr swing::SwingOptions kSwingOptions{swing::ClassifierVariant::InclusiveOutside, true};

// No warm-up beyond bar 1 (frame/warm_up.h): every later bar is computed
// against the bar before it, and CALC tells a swing event, not readiness.
constexpr std::int64_t warmUpBars() { return 1; }

class Gavri {
public:
    Gavri(std::int32_t id, std::int32_t swingBars, bool useInsideBars)
        : id(id), engine_(kSwingOptions, swingBars, useInsideBars, series_) {}
    Gavri(const Gavri&) = delete;
    Gavri& operator=(const Gavri&) = delete;

    // The common storage rule of the bar series.
    void store(float open, float high, float low, float close, std::int32_t bar) {
        series_.storeFrom(bar, open, high, low, close, bar);
    }

    // Computes the bar at position bar - 1: 1 if a swing event was published,
    // -1 otherwise, also for bar 1 and for a bar number with no record (then
    // nothing changes).
    std::int32_t calc(std::int32_t bar);

    const swing::SwingEngine<GavriBar>& engine() const { return engine_; }
    const frame::BarSeries<GavriBar>& bars() const { return series_; }

    const std::int32_t id;

private:
    frame::BarSeries<GavriBar> series_;         // declared before the engine that works on it
    swing::SwingEngine<GavriBar> engine_;
};

}  // namespace gavri
