// The bar record of the stretched-stochastic libraries: the three prices
// widened to double, the bar number, and the %K and %D the stretched
// stochastic writes. A library that keeps more per bar derives from it.
#pragma once

#include <cstdint>

namespace stochastic {

struct PermData {
    double high = 0.0;
    double low = 0.0;
    double close = 0.0;
    double smoothK = 0.0;  // smoothed %K
    double smoothD = 0.0;  // smoothed %D
    double rawK = 0.0;     // unsmoothed %K
    std::int32_t bar = 0;

    PermData() = default;
    PermData(float high, float low, float close, std::int32_t bar)
        : high(high), low(low), close(close), bar(bar) {}
    PermData(const PermData&) = default;
    PermData& operator=(const PermData&) = default;

    // A bar still forming: new prices, the derived fields kept.
    void copyPrices(const PermData& from) {
        high = from.high;
        low = from.low;
        close = from.close;
    }
};

}  // namespace stochastic
