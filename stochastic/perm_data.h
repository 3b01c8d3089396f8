// The bar record of the stretched-stochastic libraries: the three prices as
// delivered, the bar number, and the %K and %D the stretched stochastic
// writes. A library that keeps more per bar derives from it.
//
// The prices are kept in single precision, as they arrive, and widened to
// double where they are read: a float widens to double exactly, so every
// computation sees the same double it would see had the record kept one,
// in 12 bytes instead of 24. The one price written back (a close that is not
// above 0, replaced by 2^-126) is itself a float.
#pragma once

#include <cstdint>

namespace stochastic {

struct PermData {
    float high = 0.0f;
    float low = 0.0f;
    float close = 0.0f;
    std::int32_t bar = 0;
    double smoothK = 0.0;  // smoothed %K
    double smoothD = 0.0;  // smoothed %D
    double rawK = 0.0;     // unsmoothed %K

    PermData() = default;
    PermData(float high, float low, float close, std::int32_t bar)
        : high(high), low(low), close(close), bar(bar) {}

    // A bar still forming: new prices, the derived fields kept.
    void copyPrices(const PermData& from) {
        high = from.high;
        low = from.low;
        close = from.close;
    }
};

}  // namespace stochastic
