#include "host/price_file.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstring>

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

enum class Column { Other, Open, High, Low, Close, Time, Symbol };

Column columnOf(const std::string& header) {
    const std::string n = normalName(header);
    if (n == "open") return Column::Open;
    if (n == "high") return Column::High;
    if (n == "low") return Column::Low;
    if (isOneOf(n, {"close", "close/last"})) return Column::Close;
    // Date and time as separate columns, or one column holding both.
    if (isOneOf(n, {"date", "time", "day", "datetime", "date time", "date/time", "timestamp", "local time", "gmt time"})) {
        return Column::Time;
    }
    if (isOneOf(n, {"symbol", "ticker", "instrument"})) return Column::Symbol;
    return Column::Other;
}

}  // namespace

bool isTimeColumn(const std::string& headerName) { return columnOf(headerName) == Column::Time; }

namespace {

const char* const kPriceNames[4] = {"open", "high", "low", "close"};

// Where the header's price and pass-through columns are.
struct Layout {
    std::vector<std::string> header;
    int price[4] = {-1, -1, -1, -1};  // open, high, low, close
    std::vector<int> passThrough;     // the time and symbol columns, in file order
    std::vector<int> time;
    int symbol = -1;
    std::string duplicate;  // "column 2: second 'open' column" for a price or symbol named twice

    int found() const { return static_cast<int>(std::count_if(price, price + 4, [](int c) { return c >= 0; })); }
};

Layout layoutOf(std::vector<std::string> header) {
    Layout layout;
    layout.header = std::move(header);
    for (std::size_t c = 0; c < layout.header.size(); ++c) {
        const Column kind = columnOf(layout.header[c]);
        const int column = static_cast<int>(c);
        if (kind == Column::Other) continue;
        int* slot = nullptr;
        if (kind == Column::Time) {
            layout.time.push_back(column);
        } else if (kind == Column::Symbol) {
            slot = &layout.symbol;
        } else {
            slot = &layout.price[static_cast<int>(kind) - static_cast<int>(Column::Open)];
        }
        if (kind == Column::Time || kind == Column::Symbol) layout.passThrough.push_back(column);
        if (slot == nullptr) continue;
        if (*slot >= 0 && layout.duplicate.empty()) {
            layout.duplicate = "column " + std::to_string(c + 1) + ": second '" + layout.header[c] + "' column";
        }
        *slot = column;
    }
    return layout;
}

std::string columnName(const Layout& layout, int c) {
    return "column " + std::to_string(c + 1) + " (" + layout.header[static_cast<std::size_t>(c)] + ")";
}

// The number's text as the parser takes it: a semicolon-separated export
// from a spreadsheet in a language that writes a decimal comma.
std::string numberText(std::string number, char delimiter) {
    if (delimiter == ';' && number.find('.') == std::string::npos) std::replace(number.begin(), number.end(), ',', '.');
    return number;
}

// A row of the file, split into its fields.
struct RawRow {
    std::size_t line = 0;
    std::vector<std::string> fields;
};

// A row read whole: its bar and time.
struct Row {
    std::size_t line = 0;
    std::vector<std::string> fields;
    PriceBar bar;
    std::optional<Timestamp> time;
};

}  // namespace

bool parseFloat(const std::string& text, float& out) { return parseNumber(text, out); }
bool parseDouble(const std::string& text, double& out) { return parseNumber(text, out); }


namespace {

// Why a price's text gives no float32, or nullptr when it does.
const char* numberProblem(const std::string& text, float& out) {
    const char* b = text.data();
    const char* e = b + text.size();
    if (b != e && *b == '+') ++b;
    const auto result = std::from_chars(b, e, out);
    if (b == e || result.ptr != e) return "is not a number";
    if (result.ec == std::errc::result_out_of_range) return "is out of the range of single precision";
    return result.ec == std::errc() ? nullptr : "is not a number";
}

std::string joined(const std::vector<std::string>& fields, const std::vector<int>& columns) {
    std::string text;
    for (int c : columns) text += (text.empty() ? "" : " ") + fields[static_cast<std::size_t>(c)];
    return text;
}

constexpr std::size_t kProblemsKept = 20;

}  // namespace

struct PriceReader::Impl {
    std::string text;  // the file's text, for a reader over text in memory
    std::string source;
    ReadOptions options;
    std::unique_ptr<io::LineReader> reader;
    char delimiter = ',';
    Layout layout;
    std::vector<std::string> names;

    // --sort: every row read whole, then given in time order.
    std::vector<Row> sorted;
    std::size_t sortedNext = 0;
    bool sortedRead = false;

    bool haveLast = false;
    Row last;
    std::string symbol;  // the one symbol seen, with the line it was first seen on
    std::size_t symbolLine = 0;
    bool timesReadable = true;
    std::size_t rowsRead = 0;

    std::vector<SkippedRow> skipped;
    std::vector<FileProblem> problems;
    std::size_t counts[FileProblem::Kinds] = {};
    std::size_t fedAsIs = 0;

    std::string where(std::size_t line) const { return source + ":" + std::to_string(line) + ": "; }

    void open() {
        try {
            std::string headerLine;
            for (char* line = reader->next_line(); line != nullptr; line = reader->next_line()) {
                headerLine = trim(line);
                if (!headerLine.empty()) break;
            }
            if (headerLine.empty()) throw HostError(source + ": no header row (expected columns open, high, low, close)");
            const std::string at = where(reader->get_file_line());

            // The delimiter is the one whose fields name the most price columns
            // (the comma first when they tie).
            for (char d : {',', ';', '\t'}) {
                Layout candidate;
                try {
                    candidate = layoutOf(split(d, headerLine));
                } catch (const io::error::escaped_string_not_closed&) {
                    continue;
                }
                if (candidate.found() > layout.found() || layout.header.empty()) {
                    layout = std::move(candidate);
                    delimiter = d;
                }
            }
            if (layout.header.empty()) throw HostError(at + "a quoted name in the header is not closed");
            if (!layout.duplicate.empty()) throw HostError(at + layout.duplicate);
            for (int p = 0; p < 4; ++p) {
                const bool taken = std::find(options.prices.begin(), options.prices.end(), kPriceNames[p]) != options.prices.end();
                if (layout.price[p] < 0 && taken) throw HostError(at + "the header has no '" + kPriceNames[p] + "' column");
            }
            if (!options.symbol.empty() && layout.symbol < 0) {
                throw HostError(at + "--symbol " + options.symbol + " is given but the header has no symbol or ticker column");
            }
            if (options.sort && layout.time.empty()) throw HostError(at + "--sort needs a date or time column, and the header has none");
            for (int c : layout.passThrough) names.push_back(withoutBrackets(layout.header[static_cast<std::size_t>(c)]));
        } catch (const io::error::base& e) {
            throw HostError(source + ": " + e.what());
        }
    }

    // A problem with a row: stops the run, or (inspect mode) is counted.
    void problem(FileProblem::Kind kind, std::size_t line, const std::string& message) {
        if (!options.inspect) throw HostError(where(line) + message);
        ++counts[kind];
        if (problems.size() < kProblemsKept) problems.push_back({kind, line, where(line) + message});
    }

    // The next row of the file split into its fields; a quoted field that
    // is not closed at the end of the line goes on on the next line (a line
    // break inside a field is read as LF). False at the end of the file.
    bool readRaw(RawRow& row, std::string& trouble) {
        trouble.clear();
        try {
            for (char* line = reader->next_line(); line != nullptr; line = reader->next_line()) {
                std::string text = line;
                if (trim(text).empty()) continue;
                row.line = reader->get_file_line();
                for (;;) {
                    try {
                        row.fields = split(delimiter, text);
                        break;
                    } catch (const io::error::escaped_string_not_closed&) {
                        char* more = reader->next_line();
                        if (more == nullptr) {
                            trouble = "a quoted field is not closed";
                            return true;
                        }
                        text += '\n';
                        text += more;
                    }
                }
                if (row.fields.size() != layout.header.size()) {
                    trouble = std::to_string(row.fields.size()) + " columns where the header has " +
                              std::to_string(layout.header.size());
                }
                return true;
            }
        } catch (const io::error::base& e) {
            throw HostError(source + ": " + e.what());
        }
        return false;
    }

    // The next row that is read whole, its prices fit for the library (or
    // fed as they are) and its symbol the one run; false at the end.
    bool readRow(Row& row) {
        RawRow raw;
        std::string trouble;
        while (readRaw(raw, trouble)) {
            row.line = raw.line;
            const auto unreadable = [&](const std::string& why) {
                if (options.invalid == InvalidPrices::Skip && !options.inspect) {
                    skipped.push_back({raw.line, where(raw.line) + why});
                } else {
                    problem(FileProblem::Unreadable, raw.line, why);
                }
            };
            if (!trouble.empty()) {
                unreadable(trouble);
                continue;
            }
            if (layout.symbol >= 0) {
                const std::string& s = raw.fields[static_cast<std::size_t>(layout.symbol)];
                if (!options.symbol.empty()) {
                    if (s != options.symbol) continue;
                } else if (symbolLine == 0) {
                    symbol = s;
                    symbolLine = raw.line;
                } else if (s != symbol) {
                    problem(FileProblem::OtherSymbol, raw.line,
                            columnName(layout, layout.symbol) + ": symbol '" + s + "' where line " +
                                std::to_string(symbolLine) + " has '" + symbol +
                                "': the file holds more than one symbol (--symbol chooses one)");
                    continue;
                }
            }
            PriceBar& bar = row.bar;
            float* slots[4] = {&bar.open, &bar.high, &bar.low, &bar.close};
            std::string why;
            int firstColumn[4] = {-1, -1, -1, -1};
            for (int p = 0; p < 4 && why.empty(); ++p) {
                const int c = layout.price[p];
                if (c < 0) {
                    *slots[p] = std::nanf("");
                    continue;
                }
                firstColumn[p] = c;
                const std::string& field = raw.fields[static_cast<std::size_t>(c)];
                if (const char* wrong = numberProblem(numberText(field, delimiter), *slots[p])) {
                    why = columnName(layout, c) + ": '" + field + "' " + wrong;
                }
            }
            row.time.reset();
            if (why.empty() && !layout.time.empty() && timesReadable) {
                row.time = parseTimestamp(joined(raw.fields, layout.time));
                if (!row.time) {
                    if (rowsRead == 0) timesReadable = false;
                    else why = columnName(layout, layout.time.front()) + ": '" + joined(raw.fields, layout.time) +
                               "' cannot be read as a date and time like the rows before it";
                }
            }
            if (!why.empty()) {
                unreadable(why);
                continue;
            }
            ++rowsRead;
            if (const PriceProblem wrong = priceProblem(bar, options.prices)) {
                const int p = static_cast<int>(std::find(kPriceNames, kPriceNames + 4, wrong.column) - kPriceNames);
                const int c = firstColumn[p];
                const std::string field = raw.fields[static_cast<std::size_t>(c)];
                const std::string what = columnName(layout, c) + ": " +
                                         (wrong.what.compare(0, 3, "is ") == 0 ? "'" + field + "' " + wrong.what : wrong.what);
                if (options.inspect) {
                    problem(FileProblem::InvalidPrices, raw.line, what);
                    continue;
                }
                switch (options.invalid) {
                    case InvalidPrices::Stop:
                        throw HostError(where(raw.line) + what +
                                        " (--skip-invalid leaves such rows out, --feed-as-is gives them to the library)");
                    case InvalidPrices::Skip: skipped.push_back({raw.line, where(raw.line) + what}); continue;
                    case InvalidPrices::Feed: ++fedAsIs; break;
                }
            }
            row.fields = std::move(raw.fields);
            return true;
        }
        return false;
    }

    bool nextRow(Row& row) {
        if (!options.sort) return readRow(row);
        if (!sortedRead) {
            Row r;
            while (readRow(r)) sorted.push_back(std::move(r));
            if (!timesReadable) throw HostError(source + ": --sort cannot read the first row's date and time");
            std::stable_sort(sorted.begin(), sorted.end(), [](const Row& a, const Row& b) { return *a.time < *b.time; });
            sortedRead = true;
        }
        if (sortedNext == sorted.size()) {
            std::vector<Row>().swap(sorted);
            return false;
        }
        row = std::move(sorted[sortedNext++]);
        return true;
    }

    // The next bar in time order, or false at the end.
    bool next(Row& row) {
        while (nextRow(row)) {
            if (haveLast && row.time && last.time) {
                const std::string at = "'" + joined(row.fields, layout.time) + "'";
                const std::string before = "'" + joined(last.fields, layout.time) + "' (line " + std::to_string(last.line) + ")";
                if (*row.time < *last.time) {
                    problem(FileProblem::OutOfOrder, row.line,
                            "the bar at " + at + " comes after the later bar at " + before +
                                ": the bars are not oldest-first (--sort puts them in order)");
                    continue;
                }
                if (*row.time == *last.time) {
                    if (options.dropDuplicates && row.fields == last.fields) {
                        skipped.push_back({row.line, where(row.line) + "the same row as line " + std::to_string(last.line), true});
                        continue;
                    }
                    problem(FileProblem::Repeated, row.line,
                            "the time " + at + " repeats the bar at " + before +
                                (options.dropDuplicates ? " with other values: the rows conflict"
                                                        : " (--drop-duplicates leaves out rows identical to the one before)"));
                    continue;
                }
            }
            last = row;
            haveLast = true;
            return true;
        }
        return false;
    }
};

bool BarList::next(PriceBar& bar, std::vector<std::string>& passThrough) {
    if (next_ == bars_.size()) return false;
    bar = bars_[next_];
    if (passThrough_ != nullptr && next_ < passThrough_->size()) passThrough = (*passThrough_)[next_];
    else passThrough.clear();
    ++next_;
    return true;
}

PriceReader::PriceReader(const std::string& path, const ReadOptions& options) : impl_(std::make_unique<Impl>()) {
    impl_->source = path;
    impl_->options = options;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) throw HostError("cannot open price file " + path + ": " + std::strerror(errno));
    impl_->reader = std::make_unique<io::LineReader>(path, f);
    impl_->open();
}

PriceReader::PriceReader(const std::string& text, const std::string& sourceName, const ReadOptions& options)
    : impl_(std::make_unique<Impl>()) {
    impl_->text = text;
    impl_->source = sourceName;
    impl_->options = options;
    impl_->reader = std::make_unique<io::LineReader>(sourceName, impl_->text.data(), impl_->text.data() + impl_->text.size());
    impl_->open();
}

PriceReader::~PriceReader() = default;

bool PriceReader::next(PriceBar& bar, std::vector<std::string>& passThrough) {
    Row& row = impl_->last;
    Row next;
    if (!impl_->next(next)) return false;
    bar = row.bar;
    passThrough.clear();
    for (int c : impl_->layout.passThrough) passThrough.push_back(row.fields[static_cast<std::size_t>(c)]);
    return true;
}

const std::vector<std::string>& PriceReader::passThroughNames() const { return impl_->names; }
bool PriceReader::hasTimes() const { return !impl_->layout.time.empty(); }
bool PriceReader::hasOpen() const { return impl_->layout.price[0] >= 0; }
const std::string& PriceReader::source() const { return impl_->source; }
char PriceReader::delimiter() const { return impl_->delimiter; }
std::size_t PriceReader::line() const { return impl_->last.line; }
std::optional<Timestamp> PriceReader::time() const { return impl_->last.time; }
const std::vector<SkippedRow>& PriceReader::skipped() const { return impl_->skipped; }
const std::vector<FileProblem>& PriceReader::problems() const { return impl_->problems; }
std::size_t PriceReader::problemCount(FileProblem::Kind kind) const { return impl_->counts[kind]; }
bool PriceReader::timesReadable() const { return impl_->timesReadable && hasTimes(); }
std::size_t PriceReader::fedAsIs() const { return impl_->fedAsIs; }

PriceFile readAll(PriceReader& reader) {
    PriceFile file;
    file.passThroughNames = reader.passThroughNames();
    file.delimiter = reader.delimiter();
    PriceBar bar;
    std::vector<std::string> pass;
    while (reader.next(bar, pass)) {
        file.bars.push_back(bar);
        file.passThrough.push_back(pass);
    }
    file.skipped = reader.skipped();
    if (file.bars.empty()) {
        throw HostError(reader.source() + (file.skipped.empty() ? ": no bars after the header row" : ": no row could be read"));
    }
    return file;
}

namespace {

ReadOptions skipping(bool skipInvalid) {
    ReadOptions o;
    o.invalid = skipInvalid ? InvalidPrices::Skip : InvalidPrices::Stop;
    return o;
}

}  // namespace

PriceFile readPriceFile(const std::string& path, bool skipInvalid) {
    PriceReader reader(path, skipping(skipInvalid));
    return readAll(reader);
}

PriceFile parsePrices(const std::string& text, const std::string& sourceName, bool skipInvalid) {
    PriceReader reader(text, sourceName, skipping(skipInvalid));
    return readAll(reader);
}

}  // namespace host
