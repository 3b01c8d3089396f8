// A price file as traders have them: CSV exported by a trading platform, a
// spreadsheet or a data site. Fields may be quoted (RFC 4180), lines end in
// LF or CRLF, a UTF-8 byte-order mark is skipped, and the delimiter (comma,
// semicolon or tab) is the one whose header row names the price columns.
//
// The header names open, high, low and close in any order and case, with or
// without angle brackets (<OPEN>); a date and a time column, or one column
// holding both, are passed through to the host's output; every other column
// (volume, tick volume, spread, an adjusted close) is ignored.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "host/price_bar.h"

namespace host {

// A data row that could not be read, when the file is read with skipping.
struct SkippedRow {
    std::size_t line = 0;  // line number in the file, from 1
    std::string reason;    // as the error would have said it, with the file and line
};

struct PriceFile {
    std::vector<std::string> passThroughNames;            // "Date", "Time" as the header spells them, without brackets
    std::vector<std::vector<std::string>> passThrough;    // per bar
    std::vector<PriceBar> bars;
    std::vector<SkippedRow> skipped;                      // rows left out (only with skipping)
    char delimiter = ',';
};

// Reads and checks the whole file; the first data row that cannot be read
// throws HostError naming the file, the line and the column. With
// skipInvalid such rows (a holiday's "null" prices, a row with a column
// missing) are left out and listed in `skipped` instead; a header that
// cannot be read still throws.
PriceFile readPriceFile(const std::string& path, bool skipInvalid = false);
PriceFile parsePrices(const std::string& text, const std::string& sourceName, bool skipInvalid = false);

// Parses a decimal number into the nearest float32, the same on every build.
bool parseFloat(const std::string& text, float& out);
bool parseDouble(const std::string& text, double& out);

}  // namespace host
