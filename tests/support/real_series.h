// The real daily series the tests run on, read from the folder the build
// names (SUITE_SHARED_DATA). A series that cannot be read stops the test
// with its path: none is skipped in silence.
#pragma once

#include <string>
#include <vector>

#include "host/price_file.h"

namespace fixture {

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
