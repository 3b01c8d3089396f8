// The fields a swing engine keeps in each bar record of its owner's series.
// A library that embeds the engine derives its own record from SwingBar and
// adds whatever else it needs behind these.
#pragma once

#include <cstdint>

#include "frame/bar_series.h"

namespace swing {

struct SwingBar : frame::PriceBar {
    using PriceBar::PriceBar;
    std::int32_t barCode = 0;    // classification of the bar against its predecessor (-4 ... 4)
    std::int32_t eventCode = 0;  // swing event of the last computation that left its low pivot here
    bool highMark = false;       // marked as a swing high by an event (never cleared)
    bool lowMark = false;        // marked as a swing low by an event (never cleared)
    bool highFirst = false;      // orientation last recorded for a pivot on this bar
};

}  // namespace swing
