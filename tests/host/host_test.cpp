// The host simulator's own parts: reading price files, growing a forming
// bar, printing floats so that they round-trip, and parsing parameters.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "host/bound_library.h"
#include "host/host_error.h"
#include "host/library_description.h"
#include "host/price_file.h"
#include "host/simulation.h"

namespace {

std::string errorOf(const std::string& text) {
    try {
        host::parsePrices(text, "p.csv");
    } catch (const host::HostError& e) {
        return e.what();
    }
    return "";
}

TEST(PriceFile, ColumnsInAnyOrderAnyCaseWithDateAndTimePassedThrough) {
    const auto file = host::parsePrices(
        "time,CLOSE,Volume,low,Date,High,open\r\n09:30,1.5,100,0.5,2020-01-02,2,1\r\n\r\n09:31,2.25,5,1,2020-01-02,2.5,1.5\n",
        "p.csv");
    ASSERT_EQ(file.bars.size(), 2u);
    EXPECT_EQ(file.bars[1].open, 1.5f);
    EXPECT_EQ(file.bars[1].high, 2.5f);
    EXPECT_EQ(file.bars[1].low, 1.0f);
    EXPECT_EQ(file.bars[1].close, 2.25f);
    EXPECT_EQ(file.passThroughNames, (std::vector<std::string>{"time", "Date"}));
    EXPECT_EQ(file.passThrough[0], (std::vector<std::string>{"09:30", "2020-01-02"}));
}

TEST(PriceFile, MalformedFilesNameTheLineAndColumn) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"", "p.csv: no header row (expected columns open, high, low, close)"},
        {"open,high,low\n1,2,3\n", "p.csv:1: the header has no 'close' column"},
        {"open,high,low,close\n", "p.csv: no bars after the header row"},
        {"open,high,low,close\n1,2,0.5,1\n1,2,x,1\n", "p.csv:3: column 3 (low): 'x' is not a number"},
        {"open,high,low,close\n1,2,0.5\n", "p.csv:2: 3 columns where the header has 4"},
        {"open,high,low,close\n1,2,,1\n", "p.csv:2: column 3 (low): '' is not a number"},
        {"Open,open,high,low,close\n", "p.csv:1: column 2: second 'open' column"},
    };
    for (const auto& c : cases) EXPECT_EQ(errorOf(c.text), c.error) << c.text;
}

TEST(PriceFile, NumbersRoundToTheNearestFloat) {
    float f = 0;
    ASSERT_TRUE(host::parseFloat("0.1", f));
    EXPECT_EQ(f, 0.1f);
    ASSERT_TRUE(host::parseFloat("+16777217", f));  // halfway between two floats: rounds to even
    EXPECT_EQ(f, 16777216.0f);
    ASSERT_TRUE(host::parseFloat("nan", f));
    EXPECT_TRUE(std::isnan(f));
    EXPECT_FALSE(host::parseFloat("1.5x", f));
    EXPECT_FALSE(host::parseFloat("", f));
}

TEST(Output, FloatsRoundTripWithNineDigits) {
    for (float f : {0.1f, 1.0f / 3.0f, 123456.789f, -42.0f, 1e-30f, 3.4028235e38f, 0.0f}) {
        const std::string text = host::formatFloat(f);
        float back = 0;
        ASSERT_TRUE(host::parseFloat(text, back)) << text;
        EXPECT_EQ(std::memcmp(&back, &f, sizeof f), 0) << text;
    }
    EXPECT_EQ(host::formatFloat(-42.0f), "-42");
    EXPECT_EQ(host::formatFloat(0.1f), "0.100000001");
}

TEST(FormingBar, GrowsFromTheOpenToTheCompleteBar) {
    const host::PriceBar complete{10.0f, 14.0f, 8.0f, 12.0f};
    const host::PriceBar first = host::formingBar(complete, 1, 4);
    EXPECT_EQ(first.open, 10.0f);
    EXPECT_EQ(first.high, 11.0f);
    EXPECT_EQ(first.low, 9.5f);
    EXPECT_EQ(first.close, 10.5f);
    const host::PriceBar last = host::formingBar(complete, 4, 4);
    EXPECT_EQ(last.high, 14.0f);
    EXPECT_EQ(last.low, 8.0f);
    EXPECT_EQ(last.close, 12.0f);
}

TEST(Parameters, PositionalOrNamedWithDefaultsForTheRest) {
    const host::LibraryDescription& desc = *host::findLibrary("dunra");
    auto v = host::parseParams(desc, "7,flag=256");
    EXPECT_EQ(v[0].i, 7);
    EXPECT_EQ(v[1].i, 30);  // default
    EXPECT_EQ(v[3].i, 256);  // a boolean slot travels as given
    EXPECT_THROW(host::parseParams(desc, "1,2,3,4,5"), host::HostError);
    EXPECT_THROW(host::parseParams(desc, "nosuch=1"), host::HostError);
    EXPECT_THROW(host::parseParams(desc, "x"), host::HostError);
}

}  // namespace
