#include "host/price_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "host/host_error.h"
#include "host/text.h"

namespace host {

namespace {

std::string lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

template <class T>
bool parseNumber(const std::string& text, T& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    if (b != e && *b == '+') ++b;
    const auto result = std::from_chars(b, e, out);
    return result.ec == std::errc() && result.ptr == e && b != e;
}

}  // namespace

bool parseFloat(const std::string& text, float& out) { return parseNumber(text, out); }
bool parseDouble(const std::string& text, double& out) { return parseNumber(text, out); }

PriceFile parsePrices(const std::string& text, const std::string& sourceName) {
    std::istringstream in(text);
    std::string line;
    std::size_t lineNo = 0;
    auto fail = [&](const std::string& what) {
        throw HostError(sourceName + ":" + std::to_string(lineNo) + ": " + what);
    };

    // Header: the first non-empty line.
    std::vector<std::string> header;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!trim(line).empty()) {
            header = splitCommas(line);
            break;
        }
    }
    if (header.empty()) throw HostError(sourceName + ": no header row (expected columns open, high, low, close)");

    const char* priceNames[4] = {"open", "high", "low", "close"};
    int priceColumn[4] = {-1, -1, -1, -1};
    std::vector<int> passColumns;
    PriceFile file;
    for (std::size_t c = 0; c < header.size(); ++c) {
        const std::string name = lower(header[c]);
        for (int p = 0; p < 4; ++p) {
            if (name == priceNames[p]) {
                if (priceColumn[p] >= 0) fail("column " + std::to_string(c + 1) + ": second '" + header[c] + "' column");
                priceColumn[p] = static_cast<int>(c);
            }
        }
        if (name == "date" || name == "time") {
            passColumns.push_back(static_cast<int>(c));
            file.passThroughNames.push_back(header[c]);
        }
    }
    for (int p = 0; p < 4; ++p) {
        if (priceColumn[p] < 0) fail(std::string("the header has no '") + priceNames[p] + "' column");
    }

    while (std::getline(in, line)) {
        ++lineNo;
        if (trim(line).empty()) continue;
        const std::vector<std::string> fields = splitCommas(line);
        if (fields.size() != header.size()) {
            fail(std::to_string(fields.size()) + " columns where the header has " + std::to_string(header.size()));
        }
        PriceBar bar;
        float* slots[4] = {&bar.open, &bar.high, &bar.low, &bar.close};
        for (int p = 0; p < 4; ++p) {
            const int c = priceColumn[p];
            if (!parseFloat(fields[static_cast<std::size_t>(c)], *slots[p])) {
                fail("column " + std::to_string(c + 1) + " (" + header[static_cast<std::size_t>(c)] + "): '" +
                     fields[static_cast<std::size_t>(c)] + "' is not a number");
            }
        }
        file.bars.push_back(bar);
        std::vector<std::string> pass;
        for (int c : passColumns) pass.push_back(fields[static_cast<std::size_t>(c)]);
        file.passThrough.push_back(std::move(pass));
    }
    if (file.bars.empty()) throw HostError(sourceName + ": no bars after the header row");
    return file;
}

PriceFile readPriceFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw HostError("cannot open price file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return parsePrices(text.str(), path);
}

}  // namespace host
