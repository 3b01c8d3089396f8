// The suite's float32 logarithm: correctly rounded values near 1, the five
// inputs whose double logarithm lands exactly on a float midpoint, and the
// special arguments.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "frame/float_log.h"

namespace {

std::uint32_t bitsOf(float x) {
    std::uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

struct LogCase {
    float x;
    float expected;
};

TEST(FloatLog, CorrectlyRoundedNearOne) {
    // Expected: ln(x) worked out to 60 decimal digits and rounded to the
    // nearest float32. Near 1 a float logarithm computed in float32 loses
    // digits to cancellation; these keep every bit.
    const LogCase cases[] = {
        {1.0f, 0.0f},
        {0x1.000002p+0f, 0x1.fffffep-24f},   // 1 + 2^-23: 2^-23 - 2^-47 + ...
        {0x1.000004p+0f, 0x1.fffffcp-23f},   // 1 + 2^-22
        {0x1.000006p+0f, 0x1.7ffffcp-22f},   // 1 + 3 x 2^-23
        {0x1.fffffep-1f, -0x1p-24f},         // 1 - 2^-24: -2^-24 - 2^-49 - ... rounds to -2^-24
        {0x1.fffffcp-1f, -0x1.000002p-23f},  // 1 - 2^-23
        {0x1.004p+0f, 0x1.ffc00ap-11f},      // 1 + 2^-10
        {0x1.ff8p-1f, -0x1.002006p-10f},     // 1 - 2^-10
        {1.01f, 0x1.460d58p-7f},
        {0.99f, -0x1.49544p-7f},
        {1.001f, 0x1.060676p-10f},
        {0.999f, -0x1.064594p-10f},
        {1.1f, 0x1.8663fep-4f},
        {0.9f, -0x1.af8e8ap-4f},
    };
    for (const LogCase& c : cases) EXPECT_EQ(bitsOf(frame::floatLog(c.x)), bitsOf(c.expected)) << c.x;
}

TEST(FloatLog, CorrectlyRoundedWhereTheDoubleLiesOnAMidpoint) {
    // ln(x) lies within half a double step of a midpoint between two floats:
    // the double logarithm is the midpoint, and rounding it to even would
    // pick the neighbour noted, one float step from the correct value.
    const LogCase cases[] = {
        {0x1.827a74p-7f, -0x1.1c2b1ep+2f},  // even neighbour -0x1.1c2b20p+2
        {0x1.2f1fd6p+3f, 0x1.1fcbcep+1f},   // 0x1.1fcbd0p+1
        {0x1.bacb4ap+25f, 0x1.1e0696p+4f},  // 0x1.1e0694p+4
        {0x1.b121a6p+76f, 0x1.a9a3f2p+5f},  // 0x1.a9a3f0p+5
        {0x1.6351d8p+95f, 0x1.08b512p+6f},  // 0x1.08b510p+6
        {0x1.22d57p-65f, -0x1.676a7cp+5f},  // the midpoint case whose even neighbour is correct
    };
    for (const LogCase& c : cases) EXPECT_EQ(bitsOf(frame::floatLog(c.x)), bitsOf(c.expected)) << c.x;
}

TEST(FloatLog, SpecialArguments) {
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(frame::floatLog(0.0f), -inf);
    EXPECT_EQ(frame::floatLog(-0.0f), -inf);
    EXPECT_EQ(frame::floatLog(inf), inf);
    EXPECT_EQ(frame::floatLog(std::numeric_limits<float>::denorm_min()), -0x1.9d1da0p+6f);  // ln 2^-149
    // Every negative argument gives the same not-a-number, whatever the runtime.
    for (float x : {-1.0f, -1e-30f, -inf}) EXPECT_EQ(bitsOf(frame::floatLog(x)), 0xFFC00000u) << x;
    EXPECT_TRUE(std::isnan(frame::floatLog(std::numeric_limits<float>::quiet_NaN())));
}

}  // namespace
