// The natural logarithm of a single-precision value, the one every float32
// logarithm of the suite goes through: the correctly rounded float32 result,
// the same on every build.
//
// The logarithm is taken in double precision and rounded once to float32.
// The double result carries 29 bits below float precision, so its rounding
// to float32 can differ from the correctly rounded float32 logarithm only
// when ln(x) lies within half a double step of a midpoint between two
// adjacent floats: then the double is that midpoint and ties-to-even picks
// a neighbour. Over all 2^31 positive finite floats this happens for six
// inputs, and for five of them the even neighbour is the wrong one:
//
//   x = 0x1.827a74p-7   rounds to -0x1.1c2b20p+2 (correct: -0x1.1c2b1ep+2)
//   x = 0x1.2f1fd6p+3   rounds to  0x1.1fcbd0p+1 (correct:  0x1.1fcbcep+1)
//   x = 0x1.bacb4ap+25  rounds to  0x1.1e0694p+4 (correct:  0x1.1e0696p+4)
//   x = 0x1.b121a6p+76  rounds to  0x1.a9a3f0p+5 (correct:  0x1.a9a3f2p+5)
//   x = 0x1.6351d8p+95  rounds to  0x1.08b510p+6 (correct:  0x1.08b512p+6)
//
// (the sixth, x = 0x1.22d57p-65, happens to round correctly). A double that
// lies exactly on a float midpoint is therefore looked up among these five,
// which then get their correct value; every other result is the double
// rounded once. The double logarithms of the Linux, Windows x86-64 and
// Windows x86 runtimes were compared over every positive finite float: they
// round to the same float32 for each, so all builds agree bit for bit.
//
// A negative argument (or negative infinity) gives a not-a-number whose bits
// are the same on every build (the runtimes differ in its sign otherwise);
// 0 gives negative infinity, infinity itself, a not-a-number passes through.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace frame {

namespace detail {

// The correctly rounded logarithm of x when its double logarithm lies
// exactly on a float midpoint; `rounded` (the double rounded once) otherwise.
inline float midpointLog(float x, float rounded) {
    static const struct {
        float x;
        float log;
    } kMidpoints[] = {
        {0x1.827a74p-7f, -0x1.1c2b1ep+2f}, {0x1.2f1fd6p+3f, 0x1.1fcbcep+1f}, {0x1.bacb4ap+25f, 0x1.1e0696p+4f},
        {0x1.b121a6p+76f, 0x1.a9a3f2p+5f}, {0x1.6351d8p+95f, 0x1.08b512p+6f},
    };
    for (const auto& m : kMidpoints) {
        if (m.x == x) return m.log;
    }
    return rounded;
}

}  // namespace detail

inline float floatLog(float x) {
    if (x < 0.0f) return std::copysign(std::numeric_limits<float>::quiet_NaN(), -1.0f);
    const double y = std::log(static_cast<double>(x));
    std::uint64_t bits;
    std::memcpy(&bits, &y, sizeof bits);
    // The 29 bits below float precision are exactly one half: a midpoint.
    constexpr std::uint64_t kBelowFloat = (std::uint64_t{1} << 29) - 1;
    constexpr std::uint64_t kHalf = std::uint64_t{1} << 28;
    if ((bits & kBelowFloat) == kHalf) return detail::midpointLog(x, static_cast<float>(y));
    return static_cast<float>(y);
}

}  // namespace frame
