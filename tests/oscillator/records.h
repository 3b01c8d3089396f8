// Bar records as the oscillator libraries build them from the shared field
// groups, and small helpers for filling a series by hand.
#pragma once

#include <cstdint>
#include <vector>

#include "frame/bar_series.h"
#include "oscillator/oscillator_bar.h"
#include "swing/swing_bar.h"

namespace oscillator_test {

// zorvi's record: oscillator with histogram, divergence fields.
struct HistogramBar : swing::SwingBar, oscillator::OscillatorFields, oscillator::HistogramFields,
                      oscillator::DivergenceFields {
    using SwingBar::SwingBar;
};

// merta's record: oscillator with levels, divergence fields.
struct LevelBar : swing::SwingBar, oscillator::OscillatorFields, oscillator::LevelFields,
                  oscillator::DivergenceFields {
    using SwingBar::SwingBar;
};

// talvo's record carries the oscillator with histogram and no divergence fields.
struct PlainBar : frame::PriceBar, oscillator::OscillatorFields, oscillator::HistogramFields {
    using PriceBar::PriceBar;
};

// n records of bars 1 ... n, every price `price`.
template <class Record>
frame::BarSeries<Record> flatSeries(std::int32_t n, float price = 100.0f) {
    frame::BarSeries<Record> series;
    for (std::int32_t b = 1; b <= n; ++b) series.store(Record(price, price, price, price, b));
    return series;
}

}  // namespace oscillator_test
