// Prices that are not numbers or are infinite, fed to every library through
// its shared object: every float result that is not a number reads as the
// one quiet NaN, bits 0x7fc00000. Which NaN an operation gives depends on
// its operands' order (an invalid operation makes a negative one, a NaN
// operand passes its own on), so without this the bits would follow the
// code the compiler generated and differ between builds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "host/library_description.h"
#include "tests/robustness/session.h"

namespace host {
void PrintTo(const LibraryDescription* desc, std::ostream* os) { *os << desc->name; }
}  // namespace host

namespace {

constexpr std::uint32_t kQuietNan = 0x7fc00000u;

// The sample bars with prices made not-a-number or infinite, alone and
// together (an infinite high over an infinite low gives inf - inf), some
// bars apart and some in a row, so that they enter every window.
std::vector<host::PriceBar> oddBars(std::size_t count) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    std::vector<host::PriceBar> bars(robustness::sampleBars().begin(), robustness::sampleBars().begin() + count);
    for (std::size_t i = 40; i < count; i += 23) {
        host::PriceBar& b = bars[i];
        switch ((i / 23) % 5) {
            case 0: b.close = kNan; break;
            case 1: b.high = kInf; break;
            case 2: b.high = kInf, b.low = kInf, b.close = kInf; break;
            case 3: b.low = -kInf, b.close = -kInf; break;
            default: b.open = b.high = b.low = b.close = kNan; break;
        }
    }
    for (std::size_t i = 150; i < 156 && i < count; ++i) bars[i].high = kInf;
    return bars;
}

class NanResults : public ::testing::TestWithParam<const host::LibraryDescription*> {};

TEST_P(NanResults, EveryFloatResultThatIsNotANumberIsTheOneQuietNan) {
    const robustness::Loaded lib(*GetParam(), robustness::libraryPath(*GetParam()));
    const auto& getters = lib.lib.desc().getters;
    const auto bars = oddBars(260);
    const auto lastBar = static_cast<std::int32_t>(bars.size());
    std::size_t nans = 0;
    for (bool alternative : {false, true}) {
        constexpr std::int32_t kId = 7;
        ASSERT_EQ(lib.lib.init(alternative ? lib.alternative : lib.defaults, kId), 1);
        for (std::int32_t b = 1; b <= lastBar; ++b) {
            ASSERT_EQ(lib.lib.data(bars[static_cast<std::size_t>(b - 1)], b, kId), 1);
            lib.lib.calc(b, kId);
            auto check = [&](std::size_t g, std::int32_t at, float multiplier) {
                const host::Reading r = lib.lib.get(g, at, multiplier, kId);
                if (r.type != host::ResultType::Float || !std::isnan(r.f)) return;
                ++nans;
                std::uint32_t bits = 0;
                std::memcpy(&bits, &r.f, sizeof bits);
                EXPECT_EQ(bits, kQuietNan) << getters[g].name << " after CALC(" << b << ")"
                                           << (getters[g].args == host::GetterArgs::Id ? "" : " of bar " + std::to_string(at));
            };
            for (std::size_t g = 0; g < getters.size(); ++g) {
                if (getters[g].args == host::GetterArgs::Id) {
                    check(g, 0, 0.0f);
                } else {
                    for (std::int32_t at = b - 2; at <= b; ++at) {
                        for (float x : {1.0f, -2.5f, std::numeric_limits<float>::infinity()}) check(g, at, x);
                    }
                }
            }
            if (HasFailure()) return;
        }
    }
    RecordProperty("nan_results", static_cast<int>(nans));
}

INSTANTIATE_TEST_SUITE_P(Libraries, NanResults, ::testing::ValuesIn(host::allLibraries()),
                         [](const auto& info) { return info.param->name; });

}  // namespace
