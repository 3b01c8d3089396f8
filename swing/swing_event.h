// The values a swing engine hands to its owner: the event of a computation,
// the pivots it has committed, and the two leg records it keeps.
#pragma once

#include <cstdint>

#include "swing/classification.h"

namespace swing {

// The two points in which the libraries' engines differ.
struct SwingOptions {
    ClassifierVariant variant = ClassifierVariant::InclusiveOutside;
    // Each computation starts by setting the four distances to 0; otherwise
    // they keep the values of the last event that set them.
    bool clearDistances = true;
};

// A swing pivot: the position of its bar and its price (a high or a low).
struct Pivot {
    std::int32_t position = 0;
    double price = 0.0;
};

// The swing event of a computation.
//
//    1  up swing from the committed low pivot to the working high pivot
//   -1  down swing from the committed high pivot to the working low pivot
//    2  down swing to the working low pivot, then up to the working high pivot
//   -2  up swing to the working high pivot, then down to the working low pivot
//    3  the working high pivot's bar is both ends of a swing after the committed high
//   -3  the working low pivot's bar is both ends of a swing after the committed low
//    0  no event
//
// Distances count bars back from the computed bar (0 = that bar). An event
// writes only the distances and prices it names; the others keep what they
// held: 0 with clearDistances, otherwise the value of the last event that set
// them. The prices are always kept until an event sets them again.
struct SwingEvent {
    std::int32_t peakCode = 0;
    std::int32_t startBar = 0;
    std::int32_t endBar = 0;
    std::int32_t start2Bar = 0;
    std::int32_t start3Bar = 0;
    double startPrice = 0.0;
    double start2Price = 0.0;
    bool deleteLast = false;  // the swing reported before is withdrawn: one of its pivots moved
    bool eventFound = false;  // the computation published a nonzero event
};

}  // namespace swing
