// A CSV price file: a header row naming open, high, low and close in any
// order (case-insensitive), optional date and time columns that the host
// passes through to its output, other columns ignored.
#pragma once

#include <string>
#include <vector>

#include "host/price_bar.h"

namespace host {

struct PriceFile {
    std::vector<std::string> passThroughNames;            // "date", "time" as spelled in the header
    std::vector<std::vector<std::string>> passThrough;    // per bar
    std::vector<PriceBar> bars;
};

// Reads and checks the whole file; a malformed line throws HostError naming
// the file, the line and the column.
PriceFile readPriceFile(const std::string& path);
PriceFile parsePrices(const std::string& text, const std::string& sourceName);

// Parses a decimal number into the nearest float32, the same on every build.
bool parseFloat(const std::string& text, float& out);
bool parseDouble(const std::string& text, double& out);

}  // namespace host
