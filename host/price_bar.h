// The prices of one bar as a chart delivers them, the one bar type of the
// host simulator, the tests and the benchmarks.
#pragma once

namespace host {

// Open, high, low and close in single precision. A library whose DATA takes
// three prices is given the high, the low and the close.
struct PriceBar {
    float open = 0.0f;
    float high = 0.0f;
    float low = 0.0f;
    float close = 0.0f;
};

}  // namespace host
