// The real daily series the tests run on, read from the folder the build
// names (SUITE_SHARED_DATA). A series that cannot be read stops the test
// with its path: none is skipped in silence. On a machine without the
// folder at all, a test that reads it begins with SKIP_WITHOUT_REAL_SERIES()
// and is reported skipped, with the folder named, never passed.
#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host/price_file.h"

namespace fixture {

inline bool realSeriesFolderPresent() {
    std::error_code error;
    return std::filesystem::is_directory(SUITE_SHARED_DATA, error);
}

#define SKIP_WITHOUT_REAL_SERIES()                                                                   \
    if (!::fixture::realSeriesFolderPresent())                                                       \
    GTEST_SKIP() << "no folder " SUITE_SHARED_DATA " of real daily series on this machine"

struct RealSeries {
    std::string name;  // "aapl"
    std::vector<host::PriceBar> bars;
};

inline const std::vector<RealSeries>& realSeries() {
    static const std::vector<RealSeries> all = [] {
        std::vector<RealSeries> found;
        for (const char* name : {"aapl", "coke", "googl", "tsla", "yhoo"}) {
            found.push_back({name, host::readPriceFile(std::string(SUITE_SHARED_DATA) + "/" + name + "-daily.csv").bars});
        }
        return found;
    }();
    return all;
}

}  // namespace fixture
