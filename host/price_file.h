// A price file as traders have them: CSV exported by a trading platform, a
// spreadsheet or a data site. Fields may be quoted (RFC 4180), lines end in
// LF or CRLF, a UTF-8 byte-order mark is skipped, and the delimiter (comma,
// semicolon or tab) is the one whose header row names the price columns.
//
// The header names open, high, low and close in any order and case, with or
// without angle brackets (<OPEN>); a library that does not take the open
// needs no open column. A date and a time column, or one column holding
// both, and a symbol or ticker column are passed through to the host's
// output; every other column (volume, tick volume, spread, an adjusted
// close) is ignored.
//
// What the reader refuses, naming the file, the line and the column, so a
// file can never give a plausible table of the wrong bars:
// - a row that cannot be read (a field missing, a price that is not a
//   number or beyond single precision);
// - a price the library must not be given (host/price_check.h), unless the
//   policy skips such rows or feeds them as they are;
// - bars out of time order or with a repeated time, naming both times;
//   sorting (which holds the whole file in memory) and dropping identical
//   repeated rows are the explicit ways through;
// - a symbol column with more than one symbol, unless one is chosen.
// Rows are read one at a time as the run asks for them: the file is never
// held whole (except to sort it).
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/price_bar.h"
#include "host/price_check.h"
#include "host/timestamp.h"

namespace host {

// A data row left out of the run.
struct SkippedRow {
    std::size_t line = 0;  // line number in the file, from 1
    std::string reason;    // as the error would have said it, with the file and line
    bool repeat = false;   // a row identical to the one before it (--drop-duplicates)
};

struct ReadOptions {
    // Rows that cannot be read and bars with prices the library must not be
    // given: Stop throws, Skip leaves them out (listed in skipped()), Feed
    // passes a bar with such prices as it is (a row that cannot be read
    // still stops).
    InvalidPrices invalid = InvalidPrices::Stop;
    // The prices the library's DATA takes: these columns are required and checked.
    std::vector<std::string> prices = {"open", "high", "low", "close"};
    bool sort = false;            // put the bars oldest-first (holds the file in memory)
    bool dropDuplicates = false;  // leave out a row identical to the one before it with the same time
    std::string symbol;           // the symbol to keep, for a file holding several
    // Go on past every problem, counting it, instead of stopping: the check
    // of a file (rows that cannot be read and bars out of order are left out).
    bool inspect = false;
};

// A problem found in inspect mode.
struct FileProblem {
    enum Kind { Unreadable, InvalidPrices, OutOfOrder, Repeated, OtherSymbol, Kinds };
    Kind kind = Unreadable;
    std::size_t line = 0;
    std::string message;  // with the file and line
};

// Whether a pass-through column holds (part of) the bar's date and time, not
// its symbol: "Date", "<TIME>", "timestamp".
bool isTimeColumn(const std::string& headerName);

// Where a source of bars gets them from: one bar at a time, in order.
class BarSource {
public:
    // The next bar and the file's pass-through fields for it; false at the end.
    virtual bool next(PriceBar& bar, std::vector<std::string>& passThrough) = 0;

protected:
    ~BarSource() = default;  // used by reference, never deleted through the base
};

// Bars held in memory, with their pass-through fields if any.
class BarList final : public BarSource {
public:
    explicit BarList(const std::vector<PriceBar>& bars, const std::vector<std::vector<std::string>>* passThrough = nullptr)
        : bars_(bars), passThrough_(passThrough) {}
    bool next(PriceBar& bar, std::vector<std::string>& passThrough) override;

private:
    const std::vector<PriceBar>& bars_;
    const std::vector<std::vector<std::string>>* passThrough_;
    std::size_t next_ = 0;
};

class PriceReader final : public BarSource {
public:
    // Opens the file and reads its header; throws HostError.
    PriceReader(const std::string& path, const ReadOptions& options);
    // The same over a file's text in memory, named sourceName in messages.
    PriceReader(const std::string& text, const std::string& sourceName, const ReadOptions& options);
    ~PriceReader();

    // Throws HostError at the first row the options refuse.
    bool next(PriceBar& bar, std::vector<std::string>& passThrough) override;

    // "Date", "Time", "Symbol" as the header spells them, without brackets.
    const std::vector<std::string>& passThroughNames() const;
    bool hasTimes() const;   // the file has a date (or time) column
    bool hasOpen() const;    // the file has an open column (else every open is NaN)
    const std::string& source() const;
    char delimiter() const;
    std::size_t line() const;                        // the line of the bar given last
    std::optional<Timestamp> time() const;           // the time of the bar given last
    const std::vector<SkippedRow>& skipped() const;  // rows left out: with Skip, and identical repeats
    // Inspect mode: the first problems found (up to 20), and how many of each kind.
    const std::vector<FileProblem>& problems() const;
    std::size_t problemCount(FileProblem::Kind kind) const;
    bool timesReadable() const;  // every time read (false: the first row's time could not be, so no order is checked)
    // The rows with a bar the library must not be given that Feed let through.
    std::size_t fedAsIs() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// A whole file read into memory (tests, the chart of a run).
struct PriceFile {
    std::vector<std::string> passThroughNames;            // as PriceReader gives them
    std::vector<std::vector<std::string>> passThrough;    // per bar
    std::vector<PriceBar> bars;
    std::vector<SkippedRow> skipped;                      // rows left out (only with skipping)
    char delimiter = ',';
};

PriceFile readPriceFile(const std::string& path, bool skipInvalid = false);
PriceFile parsePrices(const std::string& text, const std::string& sourceName, bool skipInvalid = false);
PriceFile readAll(PriceReader& reader);

// Parses a decimal number into the nearest float32, the same on every build.
bool parseFloat(const std::string& text, float& out);
bool parseDouble(const std::string& text, double& out);

}  // namespace host
