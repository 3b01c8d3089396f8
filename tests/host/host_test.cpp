// The host simulator's own parts: reading price files, growing a forming
// bar, printing floats so that they round-trip, parsing parameters, calling
// an export through its declaration, and the forming run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "frame/export_abi.h"
#include "host/bound_library.h"
#include "host/file_check.h"
#include "host/host_error.h"
#include "host/library_description.h"
#include "host/price_file.h"
#include "host/simulation.h"
#include "host/text.h"

// Exports of a pretend library, declared as a library's exports.h declares
// them. Only Probe_INIT is defined (below): a description needs nothing but
// the declarations.
FRAME_EXPORT std::int32_t FRAME_CALL Probe_INIT(float scale, std::int32_t window, std::int32_t id, double level,
                                                std::int32_t useGaps);
FRAME_EXPORT std::int32_t FRAME_CALL Probe_DATA(float high, float low, float close, std::int32_t bar, std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Probe_CALC(std::int32_t bar, std::int32_t id);
FRAME_EXPORT float FRAME_CALL Probe_Level(std::int32_t bar, float multiplier, std::int32_t id);
FRAME_EXPORT float FRAME_CALL Other_Level(std::int32_t id);

namespace {

struct ProbeCall {
    float scale;
    std::int32_t window, id;
    double level;
    std::int32_t useGaps;
} received;

}  // namespace

FRAME_EXPORT std::int32_t FRAME_CALL Probe_INIT(float scale, std::int32_t window, std::int32_t id, double level,
                                                std::int32_t useGaps) {
    received = {scale, window, id, level, useGaps};
    return 1;
}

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

// The fixtures hold the same three bars as different tools write them
// (tests/fixtures/host/): the prices must come out the same from each, and
// the date and time columns pass through as written.
TEST(PriceFile, EachCommonFormatGivesTheSameBars) {
    const host::PriceBar expected[3] = {
        {44.03f, 44.9f, 43.5f, 44.5f}, {44.5f, 45.25f, 44.1f, 45.0f}, {45.0f, 45.5f, 44.0f, 44.25f}};
    const struct {
        const char* file;
        char delimiter;
        std::vector<std::string> names;
        std::vector<std::string> firstDate;
    } cases[] = {
        // Quoted header and fields, CRLF, a quoted date holding a comma, a quoted "1,200" volume.
        {"quoted-crlf.csv", ',', {"Date"}, {"Jan 2, 2015"}},
        // A byte-order mark before the header; Adj Close and Volume ignored.
        {"bom.csv", ',', {"Date"}, {"2015-01-02"}},
        // Semicolons, decimal commas.
        {"semicolon.csv", ';', {"date"}, {"2015-01-02"}},
        // Tabs; date and time in two columns.
        {"tab.tsv", '\t', {"Date", "Time"}, {"2015-01-02", "09:30"}},
        // A trading terminal's export: names in angle brackets, tick volume, volume, spread.
        {"terminal.csv", ',', {"DATE", "TIME"}, {"2015.01.02", "00:00:00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const host::PriceFile file = host::readPriceFile(std::string("fixtures/host/") + c.file);
        EXPECT_EQ(file.delimiter, c.delimiter);
        EXPECT_EQ(file.passThroughNames, c.names);
        ASSERT_EQ(file.bars.size(), 3u);
        EXPECT_EQ(file.passThrough[0], c.firstDate);
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(std::memcmp(&file.bars[b], &expected[b], sizeof expected[b]), 0) << "bar " << b + 1;
        }
        EXPECT_TRUE(file.skipped.empty());
    }
}

// A data site's file with a holiday of "null" prices (line 3) and a row cut
// short (line 5): refused as it stands, read without them when asked.
TEST(PriceFile, RowsThatCannotBeReadStopTheRunOrAreSkippedWhenAsked) {
    const std::string path = "fixtures/host/holidays.csv";
    try {
        host::readPriceFile(path);
        ADD_FAILURE() << "the null row was read";
    } catch (const host::HostError& e) {
        EXPECT_STREQ(e.what(), "fixtures/host/holidays.csv:3: column 2 (Open): 'null' is not a number");
    }
    const host::PriceFile file = host::readPriceFile(path, true);
    ASSERT_EQ(file.bars.size(), 3u);
    EXPECT_EQ(file.bars[2].close, 44.25f);
    EXPECT_EQ(file.passThrough[1], std::vector<std::string>{"2015-01-05"});
    ASSERT_EQ(file.skipped.size(), 2u);
    EXPECT_EQ(file.skipped[0].line, 3u);
    EXPECT_EQ(file.skipped[1].line, 5u);
    EXPECT_EQ(file.skipped[1].reason, "fixtures/host/holidays.csv:5: 2 columns where the header has 7");

    // Nothing readable at all is still an error.
    EXPECT_THROW(host::parsePrices("open,high,low,close\nnull,null,null,null\n", "p.csv", true), host::HostError);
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
        {"<OPEN>,High,low,CLOSE,open\n", "p.csv:1: column 5: second 'open' column"},
        {"Date,Open,High,Low,Adj Close\n1,2,3,4,5\n", "p.csv:1: the header has no 'close' column"},
        {"\"open\",high,low,close\n1,\"2,1,1\n", "p.csv:2: a quoted field is not closed"},
        {"open;high;low;close\n1;2;0,5;1,5\n1;2;x;1\n", "p.csv:3: column 3 (low): 'x' is not a number"},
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

// What a reader with these options gives, or the error it stops on.
struct Read {
    std::vector<host::PriceBar> bars;
    std::vector<std::vector<std::string>> passThrough;
    std::vector<std::size_t> skippedLines;
    std::size_t fedAsIs = 0;
    std::string error;
};

Read readWith(const std::string& text, const host::ReadOptions& options) {
    Read r;
    try {
        host::PriceReader reader(text, "p.csv", options);
        host::PriceBar bar;
        std::vector<std::string> pass;
        while (reader.next(bar, pass)) {
            r.bars.push_back(bar);
            r.passThrough.push_back(pass);
        }
        for (const host::SkippedRow& s : reader.skipped()) r.skippedLines.push_back(s.line);
        r.fedAsIs = reader.fedAsIs();
    } catch (const host::HostError& e) {
        r.error = e.what();
    }
    return r;
}

host::ReadOptions policy(host::InvalidPrices invalid) {
    host::ReadOptions o;
    o.invalid = invalid;
    return o;
}

// Prices a library must not be given stop the run naming the line and the
// column; skipped, the rest of the file runs; fed, they reach the library.
TEST(PriceFile, BadPricesStopTheRunOrAreSkippedOrFedAsTheyAre) {
    const std::string head = "date,open,high,low,close\n2020-01-01,1,2,0.5,1.5\n";
    const std::string tail = "2020-01-03,1,2,0.5,1.5\n";
    const std::string hint = " (--skip-invalid leaves such rows out, --feed-as-is gives them to the library)";
    const struct {
        const char* row;
        std::string error;
        bool feedable;
    } cases[] = {
        {"2020-01-02,nan,2,0.5,1.5", "p.csv:3: column 2 (open): 'nan' is not a number" + hint, true},
        {"2020-01-02,1,inf,0.5,1.5", "p.csv:3: column 3 (high): 'inf' is infinite" + hint, true},
        {"2020-01-02,1,2,-inf,1.5", "p.csv:3: column 4 (low): '-inf' is infinite" + hint, true},
        {"2020-01-02,1,2,0.5,0", "p.csv:3: column 5 (close): '0' is not above 0" + hint, true},
        {"2020-01-02,1,2,-0.5,1", "p.csv:3: column 4 (low): '-0.5' is not above 0" + hint, true},
        {"2020-01-02,1,1.5,2,1.75", "p.csv:3: column 3 (high): high 1.5 is below low 2" + hint, true},
        // Beyond single precision: out of range, not "not a number"; never fed.
        {"2020-01-02,1,1e39,0.5,1.5", "p.csv:3: column 3 (high): '1e39' is out of the range of single precision", false},
        {"2020-01-02,1,2,0.5,null", "p.csv:3: column 5 (close): 'null' is not a number", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const std::string text = head + c.row + "\n" + tail;
        EXPECT_EQ(readWith(text, policy(host::InvalidPrices::Stop)).error, c.error);

        const Read skipped = readWith(text, policy(host::InvalidPrices::Skip));
        EXPECT_EQ(skipped.error, "");
        EXPECT_EQ(skipped.bars.size(), 2u);
        EXPECT_EQ(skipped.skippedLines, std::vector<std::size_t>{3});
        EXPECT_EQ(skipped.passThrough.back(), std::vector<std::string>{"2020-01-03"});

        const Read fed = readWith(text, policy(host::InvalidPrices::Feed));
        if (c.feedable) {
            EXPECT_EQ(fed.error, "");
            ASSERT_EQ(fed.bars.size(), 3u);
            EXPECT_EQ(fed.fedAsIs, 1u);
            EXPECT_TRUE(host::priceProblem(fed.bars[1], {"open", "high", "low", "close"}));
        } else {
            EXPECT_EQ(fed.error, c.error);
        }
    }
    // Only the prices the library takes are checked and needed: a library
    // taking the high, low and close runs over a file without an open, and
    // a bad open of a file that has one is not its concern.
    host::ReadOptions threePrices;
    threePrices.prices = {"high", "low", "close"};
    const Read noOpen = readWith("date,high,low,close\n2020-01-01,2,0.5,1.5\n", threePrices);
    EXPECT_EQ(noOpen.error, "");
    ASSERT_EQ(noOpen.bars.size(), 1u);
    EXPECT_TRUE(std::isnan(noOpen.bars[0].open));
    EXPECT_EQ(noOpen.bars[0].close, 1.5f);
    EXPECT_EQ(readWith("date,open,high,low,close\n2020-01-01,0,2,0.5,1.5\n", threePrices).error, "");
    EXPECT_EQ(readWith("date,high,low,close\n2020-01-01,2,0.5,1.5\n", host::ReadOptions()).error,
              "p.csv:1: the header has no 'open' column");
}

// A file that is not oldest-first, or repeats a time, would run as a
// plausible table of the wrong bars: refused naming the line and both
// times, unless sorting or dropping identical repeats is asked for.
TEST(PriceFile, BarsOutOfTimeOrderOrRepeatedAreRefusedUnlessAskedOtherwise) {
    const std::string header = "Date,Time,Open,High,Low,Close\n";
    const std::string newestFirst = header + "2020-01-03,10:00,3,3,3,3\n2020-01-02,10:00,2,2,2,2\n2020-01-01,10:00,1,1,1,1\n";
    const std::string repeated = header + "2020-01-01,10:00,1,1,1,1\n2020-01-01,10:01,2,2,2,2\n2020-01-01,10:01,2,2,2,2\n";
    const std::string conflicting = header + "2020-01-01,10:00,1,1,1,1\n2020-01-01,10:01,2,2,2,2\n2020-01-01,10:01,2,3,2,2\n";
    const std::string shuffledRepeat = header + "2020-01-02,10:00,2,2,2,2\n2020-01-01,10:00,1,1,1,1\n2020-01-02,10:00,2,2,2,2\n";
    host::ReadOptions sort, drop, both;
    sort.sort = true;
    drop.dropDuplicates = true;
    both.sort = both.dropDuplicates = true;
    const struct {
        const char* what;
        const std::string& text;
        host::ReadOptions options;
        std::string error;
        std::vector<float> closes;
    } cases[] = {
        {"newest first", newestFirst, {},
         "p.csv:3: the bar at '2020-01-02 10:00' comes after the later bar at '2020-01-03 10:00' (line 2): the bars are "
         "not oldest-first (--sort puts them in order)", {}},
        {"newest first, sorted", newestFirst, sort, "", {1, 2, 3}},
        {"repeated", repeated, {},
         "p.csv:4: the time '2020-01-01 10:01' repeats the bar at '2020-01-01 10:01' (line 3) (--drop-duplicates "
         "leaves out rows identical to the one before)", {}},
        {"repeated, dropped", repeated, drop, "", {1, 2}},
        {"repeated, sorted", repeated, sort,
         "p.csv:4: the time '2020-01-01 10:01' repeats the bar at '2020-01-01 10:01' (line 3) (--drop-duplicates "
         "leaves out rows identical to the one before)", {}},
        {"conflicting, dropped", conflicting, drop,
         "p.csv:4: the time '2020-01-01 10:01' repeats the bar at '2020-01-01 10:01' (line 3) with other values: the "
         "rows conflict", {}},
        {"repeat apart, sorted and dropped", shuffledRepeat, both, "", {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Read r = readWith(c.text, c.options);
        EXPECT_EQ(r.error, c.error);
        std::vector<float> closes;
        for (const host::PriceBar& b : r.bars) closes.push_back(b.close);
        if (c.error.empty()) {
            EXPECT_EQ(closes, c.closes);
        }
    }
    // Sorting keeps each bar's own date with it.
    EXPECT_EQ(readWith(newestFirst, sort).passThrough[0], (std::vector<std::string>{"2020-01-01", "10:00"}));
    // A file without dates cannot be sorted.
    EXPECT_EQ(readWith("open,high,low,close\n1,1,1,1\n", sort).error,
              "p.csv:1: --sort needs a date or time column, and the header has none");
}

TEST(PriceFile, AFileOfSeveralSymbolsIsRefusedUnlessOneIsChosen) {
    const std::string text =
        "Ticker,Date,Open,High,Low,Close\nAAA,2020-01-01,1,1,1,1\nBBB,2020-01-01,5,5,5,5\nAAA,2020-01-02,2,2,2,2\n";
    EXPECT_EQ(readWith(text, {}).error,
              "p.csv:3: column 1 (Ticker): symbol 'BBB' where line 2 has 'AAA': the file holds more than one symbol "
              "(--symbol chooses one)");
    host::ReadOptions chosen;
    chosen.symbol = "AAA";
    const Read aaa = readWith(text, chosen);
    EXPECT_EQ(aaa.error, "");
    ASSERT_EQ(aaa.bars.size(), 2u);
    EXPECT_EQ(aaa.passThrough[1], (std::vector<std::string>{"AAA", "2020-01-02"}));
    chosen.symbol = "CCC";
    EXPECT_EQ(readWith("Date,Open,High,Low,Close\n2020-01-01,1,1,1,1\n", chosen).error,
              "p.csv:1: --symbol CCC is given but the header has no symbol or ticker column");
}

// Times as the common tools write them, read into one order.
TEST(Timestamp, CommonFormatsReadToTheSameTime) {
    const std::int64_t day = 16437;  // 2015-01-02
    const struct {
        const char* text;
        std::int64_t seconds;
    } cases[] = {
        {"2015-01-02", day * 86400},
        {"2015.01.02 09:30", day * 86400 + 34200},
        {"2015/01/02 09:30:15", day * 86400 + 34215},
        {"20150102 093015", day * 86400 + 34215},
        {"2015-01-02T09:30:15Z", day * 86400 + 34215},
        {"01/02/2015 9:30 PM", day * 86400 + 77400},
        {"02.01.2015 12:05 AM", day * 86400 + 300},
        {"Jan 2, 2015", day * 86400},
        {"Fri, 02 Jan 2015 09:30:15 GMT", day * 86400 + 34215},
        {"2 January 2015 0930", day * 86400 + 34200},
        {"1420191015", day * 86400 + 34215},
    };
    for (const auto& c : cases) {
        const std::optional<host::Timestamp> t = host::parseTimestamp(c.text);
        ASSERT_TRUE(t.has_value()) << c.text;
        EXPECT_EQ(t->seconds, c.seconds) << c.text;
    }
    EXPECT_EQ(host::parseTimestamp("2015-01-02 09:30:15.25")->nanoseconds, 250000000);
    for (const char* bad : {"", "yesterday", "2015-13-02", "2015-01-02 25:00", "1/2"}) {
        EXPECT_FALSE(host::parseTimestamp(bad).has_value()) << bad;
    }
}

// Pass-through fields holding a comma, a quote, a CR and an LF (quoted in a
// CRLF file) come out quoted by the CSV rules, so every row has the
// header's width.
TEST(Csv, PassThroughFieldsAreQuotedByTheCsvRules) {
    const host::PriceFile prices = host::readPriceFile("fixtures/host/quoted-fields.csv");
    ASSERT_EQ(prices.bars.size(), 3u);
    EXPECT_EQ(prices.passThrough[2], (std::vector<std::string>{"Jan 2, 2015", "09:32", "A,\"B\"\rC\nD"}));
    host::SimulationResult result;
    result.columns = {{"X", 0, 0, 0, host::ResultType::Int}};
    result.bars = 3;
    result.cells.resize(3);
    for (int b = 0; b < 3; ++b) result.cells[b].i = b;
    EXPECT_EQ(host::toCsv(result, prices),
              "Date,Time,Symbol,bar,X\n"
              "\"Jan 2, 2015\",09:30,\"A,\"\"B\"\"\rC\nD\",1,0\n"
              "\"Jan 2, 2015\",09:31,\"A,\"\"B\"\"\rC\nD\",2,1\n"
              "\"Jan 2, 2015\",09:32,\"A,\"\"B\"\"\rC\nD\",3,2\n");
}

// The check of a file counts every problem a run would stop on and says
// what the file holds.
TEST(FileCheck, SaysWhatTheFileHoldsAndEveryProblem) {
    host::ReadOptions inspect;
    inspect.inspect = true;
    host::PriceReader reader(
        "Date,Open,High,Low,Close\n2020-01-01,1,2,0.5,1\n2020-01-02,1,2,0.5,1\n2020-01-03,1,2,0.5,1\n"
        "2020-01-02,1,2,0.5,1\n2020-01-03,1,2,0.5,1\n2020-01-20,1,0.25,0.5,1\n2020-01-21,1,2,x,1\n2020-01-22,1,3,0.5,1\n",
        "p.csv", inspect);
    std::ostringstream out;
    EXPECT_FALSE(host::checkFile(reader, out));
    EXPECT_EQ(out.str(),
              "p.csv: 4 bars (lines 2 to 9) and 4 rows with the problems below\n"
              "passed through: Date\n"
              "first: 2020-01-01\n"
              "last:  2020-01-22\n"
              "prices from 0.5 to 3\n"
              "spacing: usually 1 day; 1 gap longer than 3 times that\n"
              "  19 days from 2020-01-03 to 2020-01-22 (line 9)\n"
              "problems (a run stops at the first):\n"
              "  1 rows that cannot be read\n"
              "  1 bars with prices a library must not be given\n"
              "  1 bars out of time order\n"
              "  1 repeated times\n"
              "  p.csv:5: the bar at '2020-01-02' comes after the later bar at '2020-01-03' (line 4): the bars are not "
              "oldest-first (--sort puts them in order)\n"
              "  p.csv:6: the time '2020-01-03' repeats the bar at '2020-01-03' (line 4) (--drop-duplicates leaves out "
              "rows identical to the one before)\n"
              "  p.csv:7: column 3 (High): high 0.25 is below low 0.5\n"
              "  p.csv:8: column 4 (Low): 'x' is not a number\n");
}

TEST(Output, FloatsPrintAsTheShortestTextThatReadsBackBitForBit) {
    // Prices as typed, the no-line value, thirds and extremes: each prints as
    // the fewest digits that still name exactly this float32.
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {44.03f, "44.03"},      {0.1f, "0.1"},        {-42.0f, "-42"},          {1.0f / 3.0f, "0.33333334"},
        {123456.79f, "123456.79"}, {1e-30f, "1e-30"}, {3.4028235e38f, "3.4028235e+38"}, {0.0f, "0"},
        {-0.0f, "-0"},          {1e-45f, "1e-45"},    {16777216.0f, "16777216"},
    };
    for (const auto& c : cases) EXPECT_EQ(host::formatFloat(c.value), c.text);

    // Around each of them, the neighbouring floats read back to themselves.
    for (const auto& c : cases) {
        float f = c.value;
        for (int step = 0; step < 4; ++step, f = std::nextafter(f, std::numeric_limits<float>::infinity())) {
            const std::string text = host::formatFloat(f);
            float back = 0;
            ASSERT_TRUE(host::parseFloat(text, back)) << text;
            EXPECT_EQ(std::memcmp(&back, &f, sizeof f), 0) << text;
        }
    }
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

TEST(Text, CommaListsSplitIntoTrimmedFields) {
    const struct {
        const char* text;
        std::vector<std::string> fields;
    } cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {" 1.5 , x=2,", {"1.5", "x=2", ""}},
        {"\t,,\r", {"", "", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(host::splitCommas(c.text), c.fields) << c.text;
}

host::LibraryDescription probe(const std::vector<host::InitArgument>& arguments) {
    return host::Describe("probe")
        .init(HOST_EXPORT(Probe_INIT), arguments)
        .data(HOST_EXPORT(Probe_DATA))
        .calc(HOST_EXPORT(Probe_CALC))
        .getter(HOST_EXPORT(Probe_Level), "-1", "the level at the bar")
        .calcResults({1, -1})
        .warmUp([](const host::NamedParams& p) { return std::int64_t{p.i("window")} * 3; });
}

const std::vector<host::InitArgument> kProbeArguments = {
    host::param("scale", "0.5", ""),        host::param("window", "20", ""), host::instanceId(),
    host::param("level", "0.1", ""), host::flag("useGaps", "true", ""),
};

// The warm-up query reads the parameters by name, whatever their place, and
// refuses a name the library lacks or a parameter that is no int32.
TEST(Description, WarmUpQueryReadsTheParametersByName) {
    const host::LibraryDescription d = probe(kProbeArguments);
    EXPECT_EQ(host::warmUpBars(d, host::defaultParams(d)), 60);
    EXPECT_EQ(host::warmUpBars(d, host::parseParams(d, "window=2147483647")), 6442450941);

    const std::pair<const char*, const char*> refused[] = {
        {"scale", "probe warm-up: parameter scale is not an int32"},
        {"length", "probe warm-up: no parameter length"},
    };
    for (const auto& [name, message] : refused) {
        host::LibraryDescription odd = d;
        static const char* asked;
        asked = name;
        odd.warmUp = [](const host::NamedParams& p) { return std::int64_t{p.i(asked)}; };
        try {
            host::warmUpBars(odd, host::defaultParams(odd));
            ADD_FAILURE() << name << " was read";
        } catch (const host::HostError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
    EXPECT_THROW(host::warmUpBars(d, {}), host::HostError);
}

TEST(Description, TypesComeFromTheDeclaration) {
    const host::LibraryDescription d = probe(kProbeArguments);
    ASSERT_EQ(d.params.size(), 4u);
    EXPECT_EQ(d.params[0].type, host::ParamType::Float);
    EXPECT_EQ(d.params[1].type, host::ParamType::Int);
    EXPECT_EQ(d.params[2].type, host::ParamType::Double);
    EXPECT_EQ(d.params[3].type, host::ParamType::Bool);
    EXPECT_EQ(d.idArgument, 2u);
    EXPECT_EQ(d.exportNames(), (std::vector<std::string>{"Probe_INIT", "Probe_DATA", "Probe_CALC", "Probe_Level"}));
    EXPECT_EQ(d.getters[0].result, host::ResultType::Float);
    EXPECT_EQ(d.getters[0].args, host::GetterArgs::BarMultiplierId);
}

TEST(Description, InitIsCalledWithEachValueAsItsDeclaredTypeAndTheIdentifierInItsSlot) {
    const host::LibraryDescription d = probe(kProbeArguments);
    const auto args = host::initArguments(d, host::parseParams(d, "0.1,7,level=3.25,257"), -5);
    received = {};
    EXPECT_EQ(d.init.call(reinterpret_cast<void*>(&Probe_INIT), args), 1);
    EXPECT_EQ(received.scale, 0.1f);
    EXPECT_EQ(received.window, 7);
    EXPECT_EQ(received.id, -5);
    EXPECT_EQ(received.level, 3.25);
    EXPECT_EQ(received.useGaps, 257);  // a boolean slot travels as given
    EXPECT_THROW(host::initArguments(d, {}, 1), host::HostError);
}

TEST(Description, OneThatDoesNotFitTheDeclarationIsRefused) {
    using host::flag;
    using host::instanceId;
    using host::param;
    const struct {
        std::vector<host::InitArgument> arguments;
        const char* error;
    } cases[] = {
        {{param("scale", "1", ""), param("window", "2", ""), instanceId(), param("level", "3", "")},
         "probe description of Probe_INIT: 4 arguments described, 5 declared"},
        {{param("scale", "1", ""), param("window", "2", ""), param("id", "3", ""), param("level", "4", ""),
          param("useGaps", "0", "")},
         "probe description of Probe_INIT: no argument takes the identifier"},
        {{instanceId(), param("window", "2", ""), param("id", "3", ""), param("level", "4", ""),
          param("useGaps", "0", "")},
         "probe description of Probe_INIT, argument 1 (id): only an int32 slot carries a flag or the identifier"},
        {{flag("scale", "1", ""), param("window", "2", ""), instanceId(), param("level", "4", ""),
          param("useGaps", "0", "")},
         "probe description of Probe_INIT, argument 1 (scale): only an int32 slot carries a flag or the identifier"},
        {{param("scale", "1", ""), instanceId(), instanceId(), param("level", "4", ""), param("useGaps", "0", "")},
         "probe description of Probe_INIT, argument 3 (id): a second identifier"},
        {{param("scale", "1", ""), param("window", "2.5", ""), instanceId(), param("level", "4", ""),
          param("useGaps", "0", "")},
         "probe description of Probe_INIT, argument 2 (window) default: '2.5' is not a valid value; it takes a whole "
         "number from -2147483648 to 2147483647"},
    };
    for (const auto& c : cases) {
        std::string error;
        try {
            probe(c.arguments);
        } catch (const host::HostError& e) {
            error = e.what();
        }
        EXPECT_EQ(error, c.error);
    }

    // Exports named for another library. (An export of the wrong shape, CALC
    // where DATA belongs, does not compile.)
    std::string error;
    try {
        host::LibraryDescription d = host::Describe("other").init(HOST_EXPORT(Probe_INIT), kProbeArguments);
    } catch (const host::HostError& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "other description: Probe_INIT is not its Other_INIT");
    error.clear();
    try {
        host::LibraryDescription d = host::Describe("probe").getter(HOST_EXPORT(Other_Level), "0", "a level");
    } catch (const host::HostError& e) {
        error = e.what();
    }
    EXPECT_EQ(error, "probe description: Other_Level is not a getter named Probe_...");
}

// 300 bars of the bundled sample, with their dates.
host::PriceFile samplePrices() {
    host::PriceFile file = host::readPriceFile("../data/sample-daily.csv");
    file.bars.resize(300);
    file.passThrough.resize(300);
    return file;
}

TEST(Simulation, FormingRunEndsEveryBarWithThePlainRunsValuesWhereCalcRecomputes) {
    // Bar 1 arrives once, complete; every later bar as four updates with CALC
    // after each. Where a repeated CALC computes the bar again from its
    // stored prices, every row is the plain run's; where it steps the
    // library's state again, only bar 1's row is.
    const host::PriceFile prices = samplePrices();
    for (const host::LibraryDescription* desc : host::allLibraries()) {
        const host::BoundLibrary lib(*desc, std::string(SUITE_LIBRARY_DIR) + "/lib" + desc->name + ".so");
        host::SimulationOptions options;
        options.instances = {host::defaultParams(*desc), host::parseParams(*desc, desc->alternativeParams)};
        if (!desc->defaultMultipliers.empty()) options.multipliers = host::splitCommas(desc->defaultMultipliers);
        const std::string plain = host::simulate(lib, prices, options);
        options.formingSteps = 4;
        const std::string forming = host::simulate(lib, prices, options);

        if (desc->repeatedCalc == host::RepeatedCalc::Recomputes) {
            EXPECT_EQ(forming, plain) << desc->name;
        } else {
            auto firstRows = [](const std::string& text) { return text.substr(0, text.find('\n', text.find('\n') + 1)); };
            EXPECT_EQ(firstRows(forming), firstRows(plain)) << desc->name;
            EXPECT_NE(forming, plain) << desc->name;
        }
    }
}

}  // namespace
