// The protocol every library follows, checked once for all of them through
// their exports, loaded by file name as the host loads them: the export
// list, unknown identifiers, a second INIT, interleaved instances, getters
// that change nothing, a bar that forms before it completes, calls and
// prices outside the protocol, and the getters described as boolean.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "host/bound_library.h"
#include "host/library_description.h"
#include "host/price_file.h"
#include "tests/support/fixture.h"
#include "host/simulation.h"
#include "host/text.h"

namespace host {
// Test names and failure messages show the library, not its address.
void PrintTo(const LibraryDescription* desc, std::ostream* os) { *os << desc->name; }
}  // namespace host

namespace {

using host::BoundLibrary;
using host::GetterArgs;
using host::LibraryDescription;
using host::PriceBar;

constexpr std::int32_t kBars = 300;
// Updates of a forming bar, the last one the complete bar.
constexpr int kFormingSteps = 4;

const std::vector<PriceBar>& sampleBars() {
    static const std::vector<PriceBar> bars = [] {
        auto all = fixture::sampleBars();
        all.resize(400);
        return all;
    }();
    return bars;
}

const PriceBar& sample(std::int32_t bar) { return sampleBars()[static_cast<std::size_t>(bar - 1)]; }

const float kMultipliers[] = {0.0f, 1.5f};

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Every getter's reading after the CALC of bar b, one text per bar; the
// bar-indexed getters are read at b and, as scripts also do, at b - 3.
std::string readAll(const BoundLibrary& lib, std::int32_t b, std::int32_t id) {
    std::string row;
    for (std::size_t g = 0; g < lib.desc().getters.size(); ++g) {
        if (lib.desc().getters[g].args == GetterArgs::Id) {
            row += host::format(lib.get(g, b, 0.0f, id)) + ",";
        } else {
            for (float x : kMultipliers) {
                row += host::format(lib.get(g, b, x, id)) + ",";
                row += host::format(lib.get(g, b - 3, x, id)) + ",";
            }
        }
    }
    return row;
}

// How the bars from bar 2 on reach an instance (bar 1 always arrives once,
// complete, as on a chart).
enum class Feed {
    Once,              // DATA, CALC
    FormingCalcEach,   // N updates growing to the complete bar, CALC after each
    FormingCalcLast,   // the same updates, CALC once after the last
    ResentCalcEach,    // the complete bar N times, CALC after each
    OnceCalcRepeated,  // the complete bar once, CALC N times
    FormingReadFirst,  // as FormingCalcEach, the getters read after the first CALC
};

class Contract : public ::testing::TestWithParam<const LibraryDescription*> {
protected:
    void SetUp() override {
        const LibraryDescription& desc = *GetParam();
        lib = std::make_unique<BoundLibrary>(desc, std::string(SUITE_LIBRARY_DIR) + "/lib" + desc.name + ".so");
        defaults = host::defaultParams(desc);
        alternative = host::parseParams(desc, desc.alternativeParams);
    }

    // CALC for bar b, then every getter: "result:readings".
    std::string calcAndRead(std::int32_t b, std::int32_t id, int getterReads = 1) {
        const std::string result = std::to_string(lib->calc(b, id));
        std::string reading;
        for (int k = 0; k < getterReads; ++k) reading = readAll(*lib, b, id);
        return result + ":" + reading;
    }

    // Feeds bars [from, to] (1-based) to instance id with DATA, CALC and the
    // getters, returning one row per bar; `getterReads` repeats the reading.
    std::vector<std::string> drive(std::int32_t id, std::int32_t from, std::int32_t to, int getterReads = 1) {
        std::vector<std::string> rows;
        for (std::int32_t b = from; b <= to; ++b) {
            EXPECT_EQ(lib->data(sample(b), b, id), 1);
            rows.push_back(calcAndRead(b, id, getterReads));
        }
        return rows;
    }

    // A fresh instance fed the sample bars the given way: per bar the last
    // CALC's result and the getters read after it.
    std::vector<std::string> run(Feed feed) {
        const std::int32_t id = 77;
        lib->init(defaults, id);
        std::vector<std::string> rows;
        for (std::int32_t b = 1; b <= kBars; ++b) {
            const PriceBar& complete = sample(b);
            std::int32_t result = 0;
            std::string row;
            auto data = [&](const PriceBar& p) { EXPECT_EQ(lib->data(p, b, id), 1); };
            auto calc = [&] {
                result = lib->calc(b, id);
                if (feed != Feed::FormingReadFirst || row.empty()) row = std::to_string(result) + ":" + readAll(*lib, b, id);
            };
            if (b == 1 || feed == Feed::Once) {
                data(complete);
                calc();
            } else {
                const bool forming =
                    feed == Feed::FormingCalcEach || feed == Feed::FormingCalcLast || feed == Feed::FormingReadFirst;
                for (int k = 1; k <= kFormingSteps; ++k) {
                    if (forming) data(host::formingBar(complete, k, kFormingSteps));
                    else if (feed == Feed::ResentCalcEach || k == 1) data(complete);
                    if (feed != Feed::FormingCalcLast) calc();
                }
                if (feed == Feed::FormingCalcLast) calc();
            }
            rows.push_back(row);
        }
        return rows;
    }

    // The readings a provisional CALC computes as the completion does.
    std::string providedReadings(std::int32_t id) const {
        static const std::map<std::string, std::vector<std::string>> kProvided = {
            {"zorvi", {"Zorvi_KXZorvival"}},
            {"merta", {"Merta_KXMertaval"}},
            {"talvo", {"Talvo_UpC", "Talvo_DownC", "Talvo_Lperm1", "Talvo_Lperm2", "Talvo_Sperm1", "Talvo_Sperm2"}},
        };
        const LibraryDescription& desc = lib->desc();
        std::string row;
        for (const std::string& name : kProvided.at(desc.name)) {
            const std::size_t g = host::getterIndex(desc, name);
            EXPECT_LT(g, desc.getters.size()) << name;
            if (g < desc.getters.size()) row += name + "=" + host::format(lib->get(g, 0, 0.0f, id)) + " ";
        }
        return row;
    }

    bool documentedCalc(std::int32_t result) const {
        const LibraryDescription& desc = lib->desc();
        return result == desc.nothingComputed ||
               std::find(desc.calcResults.begin(), desc.calcResults.end(), result) != desc.calcResults.end();
    }

    // Runs `feed` (every call for one instance, returning a transcript of
    // its results) on two instances side by side, with a third instance fed
    // the sample bars in between. Whatever the calls, the two give the same
    // results (each reads only its own series), the third gives the results
    // of a run alone, and a second INIT of the first restarts it from
    // nothing. Returns the transcript.
    std::vector<std::string> runAlongsideCleanInstance(const std::vector<host::Value>& params,
                                                       const std::function<std::string(std::int32_t, int)>& feed,
                                                       int calls) {
        lib->init(params, 30);
        const auto alone = drive(30, 1, kBars);

        lib->init(params, 31);
        lib->init(params, 32);
        lib->init(params, 33);
        std::vector<std::string> first, second, clean;
        for (int i = 0; i < calls; ++i) {
            first.push_back(feed(31, i));
            if (i < kBars) clean.push_back(drive(33, i + 1, i + 1)[0]);
            second.push_back(feed(32, i));
        }
        EXPECT_EQ(first, second);
        EXPECT_EQ(clean, alone);

        lib->init(params, 31);
        EXPECT_EQ(drive(31, 1, kBars), alone);
        return first;
    }

    std::unique_ptr<BoundLibrary> lib;
    std::vector<host::Value> defaults, alternative;
};

TEST_P(Contract, DescriptionBindsExactlyTheExportList) {
    // The names the build took from the export table for the version script
    // and the module-definition file, against those the host description
    // expanded from the same table.
    const LibraryDescription& desc = lib->desc();
    std::vector<std::string> listed;
    std::istringstream in(fileText(std::string(SUITE_BUILD_DIR) + "/" + desc.name + "/exports.txt"));
    for (std::string line; std::getline(in, line);) {
        if (!host::trim(line).empty()) listed.push_back(host::trim(line));
    }
    EXPECT_EQ(desc.exportNames(), listed);
}

TEST_P(Contract, DescriptionNamesInitArgumentsAsDeclared) {
    // The description's INIT arguments, the identifier in its slot, against
    // the argument rows of the library's export table, which the declaration
    // in exports.h expands: a description that took another column for the
    // names, or dropped a row, names the arguments differently.
    const LibraryDescription& desc = lib->desc();
    std::vector<std::string> described;
    for (const host::Param& p : desc.params) described.push_back(p.name);
    described.insert(described.begin() + static_cast<std::ptrdiff_t>(desc.idArgument), "id");

    const std::string table = fileText("../" + desc.name + "/export_table.h");
    std::vector<std::string> declared;
    // ARG(<kind>, <type>, <name>...: the name is the third column.
    for (std::size_t at = table.find("ARG("); at != std::string::npos; at = table.find("ARG(", at + 1)) {
        const std::size_t end = table.find_first_of(",)", table.find(',', table.find(',', at) + 1) + 1);
        const std::size_t start = table.find(',', table.find(',', at) + 1) + 1;
        ASSERT_NE(end, std::string::npos) << desc.name;
        declared.push_back(host::trim(table.substr(start, end - start)));
    }
    EXPECT_EQ(described, declared);
}

TEST_P(Contract, UnknownIdentifierGetsTheNoInstanceValues) {
    const std::int32_t id = 990001;
    EXPECT_EQ(lib->data(sample(1), 1, id), -1);
    EXPECT_EQ(lib->calc(1, id), -1);
    for (std::size_t g = 0; g < lib->desc().getters.size(); ++g) {
        EXPECT_EQ(host::format(lib->get(g, 1, 1.0f, id)), lib->desc().getters[g].noInstance)
            << lib->desc().getters[g].name;
    }
    // Nothing was created: INIT creates it now.
    EXPECT_EQ(lib->init(defaults, id), 1);
    EXPECT_EQ(lib->data(sample(1), 1, id), 1);
}

TEST_P(Contract, SecondInitRestartsFromNothing) {
    lib->init(alternative, 1);
    const std::string fresh = readAll(*lib, 1, 1);
    const auto reference = drive(1, 1, kBars);

    // Re-created with other parameters, the instance is a fresh one of those
    // (0 and -1 are ordinary identifiers).
    const std::int32_t id = 0;
    ASSERT_EQ(lib->init(defaults, id), 1);
    drive(id, 1, kBars);
    ASSERT_EQ(lib->init(alternative, id), 1);
    EXPECT_EQ(readAll(*lib, 1, id), fresh);
    EXPECT_EQ(drive(id, 1, kBars), reference);

    // And with the same parameters: nothing of the bars fed before is kept.
    ASSERT_EQ(lib->init(alternative, id), 1);
    EXPECT_EQ(readAll(*lib, 1, id), fresh);
    EXPECT_EQ(drive(id, 1, kBars), reference);
}

TEST_P(Contract, InterleavedInstancesEqualSeparateRuns) {
    lib->init(defaults, -1);
    const auto aloneA = drive(-1, 1, kBars);
    lib->init(alternative, 7);
    const auto aloneB = drive(7, 1, kBars);

    // Three instances; re-creating the first must leave the others untouched.
    lib->init(alternative, 100);
    lib->init(defaults, 101);
    lib->init(alternative, 102);
    std::vector<std::string> a, b;
    for (std::int32_t bar = 1; bar <= kBars; ++bar) {
        if (bar == 150) {
            lib->init(defaults, 100);
            lib->data(sample(1), 1, 100);
        }
        a.push_back(drive(101, bar, bar)[0]);
        b.push_back(drive(102, bar, bar)[0]);
    }
    EXPECT_EQ(a, aloneA);
    EXPECT_EQ(b, aloneB);
}

TEST_P(Contract, GettersChangeNothing) {
    lib->init(alternative, 5);
    const auto once = drive(5, 1, kBars);
    lib->init(alternative, 5);
    EXPECT_EQ(drive(5, 1, kBars, 3), once);
}

TEST_P(Contract, FormingBarEqualsTheBarFedOnce) {
    const auto once = run(Feed::Once);
    // DATA while the bar forms only replaces its prices: computed once it is
    // complete, it is the bar fed once.
    EXPECT_EQ(run(Feed::FormingCalcLast), once);
    if (lib->desc().repeatedCalc == host::RepeatedCalc::Recomputes) {
        // Every CALC computes the bar from the prices stored last: the
        // updates computed before leave no trace.
        EXPECT_EQ(run(Feed::FormingCalcEach), once);
    }
    if (lib->desc().repeatedCalc == host::RepeatedCalc::Provisional) {
        // The first CALC of each bar completes the bar before it: whatever
        // the provisional CALCs of the forming bar did, once past the
        // warm-up (CALC 1) it reads as the bar fed once. (A warm-up run
        // publishes nothing, so the forming bar's provisional values may
        // still show after it.)
        const auto first = run(Feed::FormingReadFirst);
        ASSERT_EQ(first.size(), once.size());
        std::size_t compared = 0;
        for (std::size_t i = 0; i < first.size(); ++i) {
            if (once[i].rfind("1:", 0) != 0) continue;
            ++compared;
            EXPECT_EQ(first[i], once[i]) << "bar " << i + 1;
            if (first[i] != once[i]) break;
        }
        EXPECT_GT(compared, 0u);
    }
}

TEST_P(Contract, RepeatedCalcDoesWhatTheLibraryDocuments) {
    const auto once = run(Feed::Once);
    const auto calcRepeated = run(Feed::OnceCalcRepeated);
    // A bar re-sent unchanged is the bar sent once, whatever a repeated CALC
    // does: the reference makes the same CALCs on a bar sent once.
    EXPECT_EQ(run(Feed::ResentCalcEach), calcRepeated);
    switch (lib->desc().repeatedCalc) {
        case host::RepeatedCalc::Recomputes:
            EXPECT_EQ(calcRepeated, once);
            break;
        case host::RepeatedCalc::StepsAgain:
            // Each CALC steps the state once more: a bar computed N times is
            // not the bar computed once (the bar is not guarded against it).
            EXPECT_NE(calcRepeated, once);
            break;
        case host::RepeatedCalc::Provisional: {
            // The repeated CALCs describe the forming bar, not the completed one.
            EXPECT_NE(calcRepeated, once);
            // And they describe it as its completion will: a repeated CALC of
            // bar b, whose prices are complete, reads what the first CALC of
            // bar b + 1 reads for it, in every reading the provisional
            // computation gives (the others it leaves or clears as documented).
            const LibraryDescription& desc = lib->desc();
            const std::int32_t repeated = 78, completed = 79;
            lib->init(defaults, repeated);
            lib->init(defaults, completed);
            std::vector<std::string> provisional(kBars + 1), completion(kBars + 1);
            for (std::int32_t b = 1; b <= kBars; ++b) {
                for (std::int32_t id : {repeated, completed}) ASSERT_EQ(lib->data(sample(b), b, id), 1);
                lib->calc(b, repeated);
                // Past the warm-up: a warm-up run leaves the readings.
                if (lib->calc(b, completed) == desc.calcResults.front()) {
                    completion[static_cast<std::size_t>(b - 1)] = providedReadings(completed);
                }
                lib->calc(b, repeated);
                provisional[static_cast<std::size_t>(b)] = providedReadings(repeated);
            }
            std::size_t compared = 0;
            for (std::int32_t b = 1; b < kBars; ++b) {
                if (completion[static_cast<std::size_t>(b)].empty()) continue;
                ++compared;
                EXPECT_EQ(provisional[static_cast<std::size_t>(b)], completion[static_cast<std::size_t>(b)]) << "bar " << b;
            }
            EXPECT_GT(compared, std::size_t{100});
            break;
        }
    }
}

TEST_P(Contract, CallsOutsideTheProtocolChangeNothing) {
    const LibraryDescription& desc = lib->desc();
    lib->init(defaults, 9);
    const auto control = drive(9, 1, kBars);

    lib->init(defaults, 9);
    auto rows = drive(9, 1, 150);
    // The first bar number beyond the records is outside the protocol where
    // CALC computes the bar it names; where it completes the bar before it
    // (a provisional library), that bar is stored and the next one is outside.
    const std::int32_t beyond = desc.repeatedCalc == host::RepeatedCalc::Provisional ? 152 : 151;
    const std::int32_t outside[] = {0, -1, beyond, 100000, std::numeric_limits<std::int32_t>::max(),
                                    std::numeric_limits<std::int32_t>::min()};
    for (std::int32_t b : outside) {
        EXPECT_EQ(lib->calc(b, 9), desc.nothingComputed) << "CALC(" << b << ")";
        for (std::size_t g = 0; g < desc.getters.size(); ++g) {
            if (desc.getters[g].args == GetterArgs::BarMultiplierId) {
                EXPECT_EQ(host::format(lib->get(g, b, 1.0f, 9)), desc.getters[g].noInstance)
                    << desc.getters[g].name << "(" << b << ")";
            }
        }
    }
    const auto rest = drive(9, 151, kBars);
    rows.insert(rows.end(), rest.begin(), rest.end());
    EXPECT_EQ(rows, control);
}

// The sample bars with NaN, infinite, zero, negative, subnormal and huge
// prices from bar 60 on; bars 1 to 59 are the sample's.
constexpr std::int32_t kFirstOddBar = 60;

bool isOdd(std::int32_t b) { return b >= kFirstOddBar && b % 7 == 4; }

PriceBar oddBar(std::int32_t b) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float odd[] = {nan, 0.0f, -2.0f, inf, -inf, 1e-40f, 3.0e38f, nan};
    PriceBar p = sample(b);
    if (!isOdd(b)) return p;
    const int k = b / 7;
    switch (k % 3) {
        case 0: p.close = odd[k % 8]; break;
        case 1: p.low = odd[k % 8]; break;
        default: p.high = odd[k % 8]; p.open = odd[(k + 3) % 8]; break;
    }
    return p;
}

TEST_P(Contract, OddPricesGiveTheDocumentedResults) {
    const LibraryDescription& desc = lib->desc();
    for (const auto& params : {defaults, alternative}) {
        lib->init(params, 20);
        const auto clean = drive(20, 1, kBars);

        const auto odd = runAlongsideCleanInstance(
            params,
            [&](std::int32_t id, int i) {
                const std::int32_t b = i + 1;
                EXPECT_EQ(lib->data(oddBar(b), b, id), 1);
                return calcAndRead(b, id);
            },
            kBars);

        for (std::int32_t b = 1; b <= kBars; ++b) {
            const std::string& row = odd[static_cast<std::size_t>(b - 1)];
            const std::int32_t result = std::stoi(row.substr(0, row.find(':')));
            EXPECT_TRUE(documentedCalc(result)) << "CALC(" << b << ") = " << result;
            if (desc.calcReports == host::CalcReports::Readiness) {
                const std::string& cleanRow = clean[static_cast<std::size_t>(b - 1)];
                EXPECT_EQ(row.substr(0, row.find(':')), cleanRow.substr(0, cleanRow.find(':'))) << "CALC(" << b << ")";
            }
        }

        // What CALC stored for a bar stays: the bar-indexed getters read the
        // bars before the first odd one as the clean run does.
        lib->init(params, 21);
        for (std::int32_t b = 1; b <= kBars; ++b) {
            lib->data(oddBar(b), b, 21);
            lib->calc(b, 21);
        }
        for (std::size_t g = 0; g < desc.getters.size(); ++g) {
            if (desc.getters[g].args != GetterArgs::BarMultiplierId) continue;
            for (std::int32_t b = 1; b < kFirstOddBar; ++b) {
                for (float x : kMultipliers) {
                    EXPECT_EQ(host::format(lib->get(g, b, x, 21)), host::format(lib->get(g, b, x, 20)))
                        << desc.getters[g].name << "(" << b << ", " << x << ")";
                }
            }
        }

        // An odd update that a later DATA corrects before CALC leaves no trace.
        lib->init(params, 22);
        std::vector<std::string> corrected;
        for (std::int32_t b = 1; b <= kBars; ++b) {
            if (isOdd(b)) lib->data(oddBar(b), b, 22);
            lib->data(sample(b), b, 22);
            corrected.push_back(calcAndRead(b, 22));
        }
        EXPECT_EQ(corrected, clean);
    }
}

TEST_P(Contract, OddBarNumbersStayInsideTheSeries) {
    // A series starting at bar 7, skipped and repeated bar numbers, CALC for
    // older and newer bars, odd prices, then bar 1 again and a second run.
    for (const auto& params : {defaults, alternative}) {
        std::map<std::int32_t, std::int32_t> nextBar;  // per instance
        runAlongsideCleanInstance(
            params,
            [&](std::int32_t id, int i) {
                std::int32_t& next = nextBar[id];
                if (i == 0) next = 7;
                std::string transcript;
                if (i < 400) {
                    PriceBar p = oddBar(kFirstOddBar + i % 200);
                    EXPECT_EQ(lib->data(p, next, id), 1);
                    for (std::int32_t b : {next, next - 1, next + 1, i + 1, i / 2}) {
                        const std::int32_t result = lib->calc(b, id);
                        EXPECT_TRUE(documentedCalc(result)) << "CALC(" << b << ") = " << result;
                        transcript += std::to_string(result) + ":" + readAll(*lib, b, id);
                    }
                    next += (i % 11 == 0) ? 2 : (i % 7 == 0 ? 0 : 1);
                } else {
                    const std::int32_t b = i - 399;  // bar 1 again, then in order
                    EXPECT_EQ(lib->data(sample(b), b, id), 1);
                    const std::int32_t result = lib->calc(b, id);
                    EXPECT_TRUE(documentedCalc(result)) << "CALC(" << b << ") = " << result;
                    transcript += std::to_string(result) + ":" + readAll(*lib, b, id);
                }
                return transcript;
            },
            440);
    }
}

// The description says which int32 getters are flags: over the sample and
// a random walk, with both parameter sets, every bar fed once or formed in
// steps,
// each of those reads only 0 or 1 (from INIT on), and every other int32
// getter shows some other value, so a getter marked or left unmarked by
// mistake fails here.
TEST_P(Contract, BooleanGettersReadOnlyZeroOrOne) {
    const LibraryDescription& desc = lib->desc();
    const std::vector<PriceBar> walk = bench::randomWalk(1500, 11);
    const std::vector<std::pair<const char*, std::vector<PriceBar>>> series = {
        {"sample", sampleBars()}, {"random walk", walk}};
    for (const auto& [what, bars] : series) {
        for (const auto* params : {&defaults, &alternative})
        for (const int steps : {1, kFormingSteps}) {
            const std::int32_t id = 41;
            lib->init(*params, id);
            // The first boolean getter that reads neither 0 nor 1 after bar b, or "".
            auto fault = [&](std::int32_t b) -> std::string {
                for (std::size_t g = 0; g < desc.getters.size(); ++g) {
                    if (!desc.getters[g].boolean) continue;
                    const std::int32_t v = lib->get(g, b, 1.0f, id).i;
                    if (v != 0 && v != 1) {
                        return desc.getters[g].name + " reads " + std::to_string(v) + " at bar " + std::to_string(b) +
                               " of the " + what + (params == &defaults ? ", defaults, " : ", alternative, ") +
                               std::to_string(steps) + " steps a bar";
                    }
                }
                return "";
            };
            ASSERT_EQ(fault(0), "");
            for (std::int32_t b = 1; b <= static_cast<std::int32_t>(bars.size()); ++b) {
                const PriceBar& complete = bars[static_cast<std::size_t>(b - 1)];
                for (int k = b == 1 ? steps : 1; k <= steps; ++k) {
                    ASSERT_EQ(lib->data(host::formingBar(complete, k, steps), b, id), 1);
                    lib->calc(b, id);
                    ASSERT_EQ(fault(b), "");
                }
            }
        }
    }
}

std::string nameOf(const ::testing::TestParamInfo<const LibraryDescription*>& info) { return info.param->name; }

INSTANTIATE_TEST_SUITE_P(AllLibraries, Contract, ::testing::ValuesIn(host::allLibraries()), nameOf);

}  // namespace
