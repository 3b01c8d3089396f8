#include "host/price_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <sstream>

// The fast C++ CSV parser reads the lines (UTF-8 byte-order mark, CRLF, line
// numbers) and splits quoted fields. Its row reader wants the number and the
// exact names of the columns at compile time; a price file's header is known
// only when it is read, so the rows are split with the parser's own quoting
// and trimming policies into as many fields as the header has.
// The packaged header uses std::numeric_limits without including <limits>
// (its thread headers bring it in, which the build leaves out).
#include <limits>
#define CSV_IO_NO_THREAD
#pragma GCC diagnostic push
#ifndef __clang__
// Its error type copies the file name into a fixed buffer, cut at its size.
#pragma GCC diagnostic ignored "-Wstringop-truncation"
#endif
#include <csv.h>
#pragma GCC diagnostic pop

#include "host/host_error.h"
#include "host/text.h"

namespace host {

namespace {

template <class T>
bool parseNumber(const std::string& text, T& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    if (b != e && *b == '+') ++b;
    const auto result = std::from_chars(b, e, out);
    return result.ec == std::errc() && result.ptr == e && b != e;
}

// The fields of one line, unquoted and trimmed. Throws the parser's error
// for a quoted field that is not closed.
template <char sep>
std::vector<std::string> splitLine(char* line) {
    using Quoting = io::double_quote_escape<sep, '"'>;
    std::vector<std::string> fields;
    for (;;) {
        char* begin = line;
        char* end = const_cast<char*>(Quoting::find_next_column_end(begin));
        const bool last = *end == '\0';
        char* const next = end + 1;  // trimming and unquoting move `end`
        *end = '\0';
        io::trim_chars<' ', '\t'>::trim(begin, end);
        Quoting::unescape(begin, end);
        fields.emplace_back(begin, end);
        if (last) return fields;
        line = next;
    }
}

std::vector<std::string> split(char delimiter, std::string line) {
    switch (delimiter) {
        case ';': return splitLine<';'>(&line[0]);
        case '\t': return splitLine<'\t'>(&line[0]);
        default: return splitLine<','>(&line[0]);
    }
}

// A header name as the output heads it: "<DATE>" -> "DATE".
std::string withoutBrackets(const std::string& name) {
    std::string n = trim(name);
    if (n.size() >= 2 && n.front() == '<' && n.back() == '>') n = trim(n.substr(1, n.size() - 2));
    return n;
}

// A header name as the comparisons read it: without angle brackets, lower
// case, underscores as spaces ("<TICKVOL>" -> "tickvol", "Adj_Close" ->
// "adj close").
std::string normalName(const std::string& name) {
    std::string n = withoutBrackets(name);
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) {
        return c == '_' ? ' ' : static_cast<char>(std::tolower(c));
    });
    return n;
}

bool isOneOf(const std::string& name, std::initializer_list<const char*> spellings) {
    return std::any_of(spellings.begin(), spellings.end(), [&](const char* s) { return name == s; });
}

enum class Column { Other, Open, High, Low, Close, PassThrough };

Column columnOf(const std::string& header) {
    const std::string n = normalName(header);
    if (n == "open") return Column::Open;
    if (n == "high") return Column::High;
    if (n == "low") return Column::Low;
    if (isOneOf(n, {"close", "close/last"})) return Column::Close;
    // Date and time as separate columns, or one column holding both.
    if (isOneOf(n, {"date", "time", "day", "datetime", "date time", "date/time", "timestamp", "local time", "gmt time"})) {
        return Column::PassThrough;
    }
    return Column::Other;
}

const char* const kPriceNames[4] = {"open", "high", "low", "close"};

// Where the header's price and pass-through columns are.
struct Layout {
    std::vector<std::string> header;
    int price[4] = {-1, -1, -1, -1};  // open, high, low, close
    std::vector<int> passThrough;
    std::string duplicate;  // "column 2: second 'open' column" for a price named twice

    int found() const { return static_cast<int>(std::count_if(price, price + 4, [](int c) { return c >= 0; })); }
};

Layout layoutOf(std::vector<std::string> header) {
    Layout layout;
    layout.header = std::move(header);
    for (std::size_t c = 0; c < layout.header.size(); ++c) {
        const Column kind = columnOf(layout.header[c]);
        if (kind == Column::PassThrough) layout.passThrough.push_back(static_cast<int>(c));
        if (kind == Column::Other || kind == Column::PassThrough) continue;
        int& slot = layout.price[static_cast<int>(kind) - static_cast<int>(Column::Open)];
        if (slot >= 0 && layout.duplicate.empty()) {
            layout.duplicate = "column " + std::to_string(c + 1) + ": second '" + layout.header[c] + "' column";
        }
        slot = static_cast<int>(c);
    }
    return layout;
}

}  // namespace

bool parseFloat(const std::string& text, float& out) { return parseNumber(text, out); }
bool parseDouble(const std::string& text, double& out) { return parseNumber(text, out); }

PriceFile parsePrices(const std::string& text, const std::string& sourceName, bool skipInvalid) {
    PriceFile file;
    try {
        io::LineReader reader(sourceName, text.data(), text.data() + text.size());
        auto where = [&]() { return sourceName + ":" + std::to_string(reader.get_file_line()) + ": "; };

        // The header: the first line that is not blank.
        std::string headerLine;
        for (char* line = reader.next_line(); line != nullptr; line = reader.next_line()) {
            headerLine = trim(line);
            if (!headerLine.empty()) break;
        }
        if (headerLine.empty()) throw HostError(sourceName + ": no header row (expected columns open, high, low, close)");

        // The delimiter is the one whose fields name the most price columns
        // (the comma first when they tie).
        Layout layout;
        for (char delimiter : {',', ';', '\t'}) {
            Layout candidate;
            try {
                candidate = layoutOf(split(delimiter, headerLine));
            } catch (const io::error::escaped_string_not_closed&) {
                continue;
            }
            if (candidate.found() > layout.found() || layout.header.empty()) {
                layout = std::move(candidate);
                file.delimiter = delimiter;
            }
        }
        if (layout.header.empty()) throw HostError(where() + "a quoted name in the header is not closed");
        if (!layout.duplicate.empty()) throw HostError(where() + layout.duplicate);
        for (int p = 0; p < 4; ++p) {
            if (layout.price[p] < 0) throw HostError(where() + "the header has no '" + kPriceNames[p] + "' column");
        }
        for (int c : layout.passThrough) file.passThroughNames.push_back(withoutBrackets(layout.header[static_cast<std::size_t>(c)]));

        const std::size_t columns = layout.header.size();
        for (char* line = reader.next_line(); line != nullptr; line = reader.next_line()) {
            if (trim(line).empty()) continue;
            // The row is read whole before it is kept, so a skipped row leaves nothing behind.
            std::string problem;
            std::vector<std::string> fields;
            try {
                fields = split(file.delimiter, line);
            } catch (const io::error::escaped_string_not_closed&) {
                problem = "a quoted field is not closed";
            }
            if (problem.empty() && fields.size() != columns) {
                problem = std::to_string(fields.size()) + " columns where the header has " + std::to_string(columns);
            }
            PriceBar bar;
            float* slots[4] = {&bar.open, &bar.high, &bar.low, &bar.close};
            for (int p = 0; p < 4 && problem.empty(); ++p) {
                const std::size_t c = static_cast<std::size_t>(layout.price[p]);
                std::string number = fields[c];
                // A semicolon-separated export from a spreadsheet in a
                // language that writes a decimal comma.
                if (file.delimiter == ';' && number.find('.') == std::string::npos) std::replace(number.begin(), number.end(), ',', '.');
                if (!parseFloat(number, *slots[p])) {
                    problem = "column " + std::to_string(c + 1) + " (" + layout.header[c] + "): '" + fields[c] + "' is not a number";
                }
            }
            if (!problem.empty()) {
                if (!skipInvalid) throw HostError(where() + problem);
                file.skipped.push_back({reader.get_file_line(), where() + problem});
                continue;
            }
            file.bars.push_back(bar);
            std::vector<std::string> pass;
            for (int c : layout.passThrough) pass.push_back(fields[static_cast<std::size_t>(c)]);
            file.passThrough.push_back(std::move(pass));
        }
    } catch (const io::error::base& e) {
        throw HostError(sourceName + ": " + e.what());
    }
    if (file.bars.empty()) {
        throw HostError(sourceName + (file.skipped.empty() ? ": no bars after the header row" : ": no row could be read"));
    }
    return file;
}

PriceFile readPriceFile(const std::string& path, bool skipInvalid) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw HostError("cannot open price file " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return parsePrices(text.str(), path, skipInvalid);
}

}  // namespace host
