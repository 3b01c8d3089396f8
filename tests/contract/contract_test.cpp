// The protocol every library follows, checked once for all of them through
// their exports: unknown identifiers, a second INIT, interleaved instances,
// getters that change nothing, and calls outside the protocol.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "host/bound_library.h"
#include "host/library_description.h"
#include "host/price_file.h"

namespace {

using host::BoundLibrary;
using host::GetterArgs;
using host::LibraryDescription;

const std::vector<host::PriceBar>& sampleBars() {
    static const std::vector<host::PriceBar> bars = [] {
        auto all = host::readPriceFile("../data/sample-daily.csv").bars;
        all.resize(400);
        return all;
    }();
    return bars;
}

const float kMultipliers[] = {0.0f, 1.5f};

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

class Contract : public ::testing::TestWithParam<const LibraryDescription*> {
protected:
    void SetUp() override {
        const LibraryDescription& desc = *GetParam();
        lib = std::make_unique<BoundLibrary>(desc, std::string(SUITE_LIBRARY_DIR) + "/lib" + desc.name + ".so");
        defaults = host::defaultParams(desc);
        alternative = host::parseParams(desc, desc.alternativeParams);
    }

    // Feeds bars [from, to] (1-based) to instance id with DATA, CALC and the
    // getters, returning one row per bar; `getterReads` repeats the reading.
    std::vector<std::string> drive(std::int32_t id, std::int32_t from, std::int32_t to, int getterReads = 1) {
        std::vector<std::string> rows;
        for (std::int32_t b = from; b <= to; ++b) {
            EXPECT_EQ(lib->data(sampleBars()[b - 1], b, id), 1);
            std::string row = std::to_string(lib->calc(b, id)) + ":";
            std::string reading;
            for (int k = 0; k < getterReads; ++k) reading = readAll(*lib, b, id);
            rows.push_back(row + reading);
        }
        return rows;
    }

    std::unique_ptr<BoundLibrary> lib;
    std::vector<host::Value> defaults, alternative;
};

TEST_P(Contract, UnknownIdentifierGetsTheNoInstanceValues) {
    const std::int32_t id = 990001;
    EXPECT_EQ(lib->data(sampleBars()[0], 1, id), -1);
    EXPECT_EQ(lib->calc(1, id), -1);
    for (std::size_t g = 0; g < lib->desc().getters.size(); ++g) {
        EXPECT_EQ(host::format(lib->get(g, 1, 1.0f, id)), lib->desc().getters[g].noInstance)
            << lib->desc().getters[g].name;
    }
    // Nothing was created: INIT creates it now.
    EXPECT_EQ(lib->init(defaults, id), 1);
    EXPECT_EQ(lib->data(sampleBars()[0], 1, id), 1);
}

TEST_P(Contract, SecondInitRestartsFromNothing) {
    const std::int32_t id = 0;  // 0 and -1 are ordinary identifiers
    ASSERT_EQ(lib->init(defaults, id), 1);
    const std::string fresh = readAll(*lib, 1, id);
    const auto first = drive(id, 1, 300);
    ASSERT_EQ(lib->init(defaults, id), 1);
    EXPECT_EQ(readAll(*lib, 1, id), fresh);
    EXPECT_EQ(drive(id, 1, 300), first);
}

TEST_P(Contract, InterleavedInstancesEqualSeparateRuns) {
    lib->init(defaults, -1);
    const auto aloneA = drive(-1, 1, 300);
    lib->init(alternative, 7);
    const auto aloneB = drive(7, 1, 300);

    // Three instances; re-creating the first must leave the others untouched.
    lib->init(alternative, 100);
    lib->init(defaults, 101);
    lib->init(alternative, 102);
    std::vector<std::string> a, b;
    for (std::int32_t bar = 1; bar <= 300; ++bar) {
        if (bar == 150) {
            lib->init(defaults, 100);
            lib->data(sampleBars()[0], 1, 100);
        }
        a.push_back(drive(101, bar, bar)[0]);
        b.push_back(drive(102, bar, bar)[0]);
    }
    EXPECT_EQ(a, aloneA);
    EXPECT_EQ(b, aloneB);
}

TEST_P(Contract, GettersChangeNothing) {
    lib->init(alternative, 5);
    const auto once = drive(5, 1, 300);
    lib->init(alternative, 5);
    EXPECT_EQ(drive(5, 1, 300, 3), once);
}

TEST_P(Contract, CallsOutsideTheProtocolChangeNothing) {
    const LibraryDescription& desc = lib->desc();
    lib->init(defaults, 9);
    const auto control = drive(9, 1, 300);

    lib->init(defaults, 9);
    auto rows = drive(9, 1, 150);
    const std::int32_t outside[] = {0, -1, 151, 100000, std::numeric_limits<std::int32_t>::max(),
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
    const auto rest = drive(9, 151, 300);
    rows.insert(rows.end(), rest.begin(), rest.end());
    EXPECT_EQ(rows, control);
}

TEST_P(Contract, OddSeriesNeverCrash) {
    // A series starting at bar 7, skipped and repeated bar numbers, CALC for
    // older and newer bars, and NaN, infinite, zero and negative prices.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float odd[] = {nan, 0.0f, -2.0f, inf, -inf, 1e-40f, 3.0e38f, 5.0f};
    for (const auto& params : {defaults, alternative}) {
        lib->init(params, 3);
        std::int32_t bar = 7;
        for (int i = 0; i < 400; ++i) {
            host::PriceBar p = sampleBars()[static_cast<std::size_t>(i)];
            if (i % 13 == 5) p.close = odd[i % 8];
            if (i % 17 == 3) p.low = odd[(i + 3) % 8];
            if (i % 19 == 0) p.high = odd[(i + 5) % 8];
            lib->data(p, bar, 3);
            for (std::int32_t b : {bar, bar - 1, bar + 1, i + 1, i / 2}) {
                lib->calc(b, 3);
                readAll(*lib, b, 3);
            }
            bar += (i % 11 == 0) ? 2 : (i % 7 == 0 ? 0 : 1);
        }
        lib->data(sampleBars()[0], 1, 3);  // bar 1 again
        for (std::int32_t b = 1; b < 40; ++b) {
            lib->data(sampleBars()[static_cast<std::size_t>(b)], b + 1, 3);
            lib->calc(b, 3);
            readAll(*lib, b, 3);
        }
    }
    SUCCEED();
}

std::string nameOf(const ::testing::TestParamInfo<const LibraryDescription*>& info) { return info.param->name; }

INSTANTIATE_TEST_SUITE_P(AllLibraries, Contract, ::testing::ValuesIn(host::allLibraries()), nameOf);

}  // namespace
