// Reading the test fixtures: a CSV of bars (the host simulator's price file
// format) and a CSV of expected values, one row per bar, '#' lines being the
// notes on how the numbers were worked out.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/price_file.h"

namespace fixture {

inline std::vector<host::PriceBar> bars(const std::string& path) { return host::readPriceFile(path).bars; }

// The bundled sample (data/sample-daily.csv), read once.
inline const std::vector<host::PriceBar>& sampleBars() {
    static const std::vector<host::PriceBar> all = bars("../data/sample-daily.csv");
    return all;
}

// n bars of a small deterministic walk, each close 1.25 below to 1.25 above
// its open in quarter steps, high 0.5 above and low 0.25 below the body:
// long enough for any warm-up, every value exact in float32.
inline std::vector<host::PriceBar> walk(std::size_t n) {
    std::vector<host::PriceBar> bars;
    float close = 50.0f;
    for (std::size_t i = 0; i < n; ++i) {
        const float open = close;
        close = open + static_cast<float>((i * 7919) % 11) * 0.25f - 1.25f;
        bars.push_back({open, (open > close ? open : close) + 0.5f, (open < close ? open : close) - 0.25f, close});
    }
    return bars;
}

// Rows of an expected-values table, each a map from column name to text.
using Row = std::map<std::string, std::string>;

inline std::vector<Row> table(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot open fixture " + path);
    std::vector<std::string> header;
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::string field;
        std::istringstream split(line);
        while (std::getline(split, field, ',')) fields.push_back(field);
        if (header.empty()) {
            header = fields;
            continue;
        }
        Row row;
        for (std::size_t c = 0; c < header.size() && c < fields.size(); ++c) row[header[c]] = fields[c];
        rows.push_back(row);
    }
    return rows;
}

inline float number(const Row& row, const std::string& column) { return std::stof(row.at(column)); }
inline int integer(const Row& row, const std::string& column) { return std::stoi(row.at(column)); }

}  // namespace fixture
