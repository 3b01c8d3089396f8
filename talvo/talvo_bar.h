// The bar record and the pivot record of the entry-signal library.
#pragma once

#include <cstdint>

#include "frame/bar_series.h"
#include "oscillator/oscillator_bar.h"
#include "swing/swing_bar.h"

namespace talvo {

// One stored bar: the prices and the swing engine's fields (SwingBar), the
// oscillator step's results, and what talvo itself derives for the bar.
// Every derived field is zero when the record is created.
struct TalvoBar : swing::SwingBar, oscillator::OscillatorFields, oscillator::HistogramFields {
    using SwingBar::SwingBar;

    // Swing marks: the event read at this bar and its side (true: high side),
    // the paired second part and its side, and the resulting high-side and
    // low-side marks the distances and the entry rules look for.
    bool eventMark = false;
    bool eventUp = false;
    bool secondMark = false;
    bool secondUp = false;
    bool hPeakMark = false;
    bool lPeakMark = false;

    // A long or short first entry was raised at this bar.
    bool longEnterMark = false;
    bool shortEnterMark = false;

    // Trend stochastic over 21 bars.
    float stoK = 0.0f;
    float stoD = 0.0f;
    float stoRawK = 0.0f;

    // Stretched stochastic, computed in double and kept in single precision.
    float rawK = 0.0f;
    float smoothK = 0.0f;
    float smoothD = 0.0f;
    float averageK = 0.0f;
    float averageD = 0.0f;

    // Momentum oscillator (relative strength, 0 to 100).
    float rsi = 0.0f;
};

// A swing pivot filed from a swing event or copied for a first entry.
struct TalvoPivot {
    std::int32_t position = 0;  // position of the pivot bar in the series
    double price = 0.0;         // its high (high lists) or its low (low lists)
    bool fromEntry = false;     // true in the two entry lists
};

// The records of an instance, in order of arrival.
using TalvoSeries = frame::BarSeries<TalvoBar>;

}  // namespace talvo
