// Keeps a double within the magnitudes a single-precision float can hold as
// a normal number: at most the largest finite float, at least 2^-126. The
// sign is kept; 0 and not-a-number pass unchanged. The stretched stochastic
// passes every %K and %D through it.
#pragma once

namespace stochastic {

constexpr double kFloatMax = 3.4028234663852886e38;        // largest finite float
constexpr double kFloatMinNormal = 1.1754943508222875e-38;  // 2^-126, smallest normal float

inline double floatRangeClamp(double value) {
    if (value > 0.0) {
        if (value >= kFloatMax) return kFloatMax;
        if (value <= kFloatMinNormal) return kFloatMinNormal;
    } else if (value < 0.0) {
        if (value <= -kFloatMax) return -kFloatMax;
        if (value >= -kFloatMinNormal) return -kFloatMinNormal;
    }
    return value;
}

}  // namespace stochastic
