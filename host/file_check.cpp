/*
 * Makes one pass over the reader's bars, gathering the price range, the first and last rows and
 * the spacings between neighbouring times. The report is then written from those totals and the
 * reader's own problem counts. The pass must finish first, because a spacing can be judged a gap
 * only once the usual one is known. The result is false if a problem was counted; a file with
 * neither bars nor problems ends in a HostError.
 */
#include "host/file_check.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "host/bound_library.h"
#include "host/host_error.h"

namespace host {

namespace {

// The separator depends on the text so far, so empty leading fields leave no space in front.
std::string joined(const std::vector<std::string>& fields) {
    std::string text;
    for (const std::string& f : fields) text += (text.empty() ? "" : " ") + f;
    return text;
}

struct Gap {
    std::int64_t seconds;
    std::size_t line;         // the bar after the gap
    std::string before, after;
};

}  // namespace

bool checkFile(PriceReader& reader, std::ostream& out) {
    PriceBar bar;
    std::vector<std::string> pass;
    std::size_t bars = 0, firstLine = 0, lastLine = 0;
    std::string first, last;
    std::optional<Timestamp> previous;
    std::map<std::int64_t, std::size_t> spacings;  // seconds between bars -> how often
    std::vector<Gap> longest;                      // the three longest, longest first
    float lowest = 0, highest = 0;
    while (reader.next(bar, pass)) {
        const std::string when = joined(pass);
        // The range is seeded from the first bar; left at 0, the lowest of positive prices would
        // stay 0.
        if (bars == 0) {
            first = when;
            firstLine = reader.line();
            lowest = bar.low;
            highest = bar.high;
        }
        lowest = std::min(lowest, bar.low);
        highest = std::max(highest, bar.high);
        ++bars;
        const std::optional<Timestamp> t = reader.time();
        if (t && previous) {
            const std::int64_t d = t->seconds - previous->seconds;
            // At 10000 distinct spacings the map stops growing, and only those it already holds
            // are still counted.
            if (spacings.size() < 10000 || spacings.count(d)) ++spacings[d];
            // The list briefly holds a fourth gap; the sort moves the shortest to the back and the
            // pop drops it.
            longest.push_back({d, reader.line(), last, when});
            std::sort(longest.begin(), longest.end(), [](const Gap& a, const Gap& b) { return a.seconds > b.seconds; });
            if (longest.size() > 3) longest.pop_back();
        }
        // A bar without a readable time clears this, so no spacing is measured to the next bar.
        previous = t;
        last = when;
        lastLine = reader.line();
    }

    std::size_t total = 0;
    for (int k = 0; k < FileProblem::Kinds; ++k) total += reader.problemCount(static_cast<FileProblem::Kind>(k));
    out << reader.source() << ": " << bars << " bar" << (bars == 1 ? "" : "s");
    if (bars > 0) out << " (lines " << firstLine << " to " << lastLine << ")";
    if (total > 0) out << " and " << total << " row" << (total == 1 ? "" : "s") << " with the problems below";
    out << "\n";
    std::string columns;
    for (const std::string& n : reader.passThroughNames()) columns += (columns.empty() ? "" : ", ") + n;
    out << "passed through: " << (columns.empty() ? "no date, time or symbol column" : columns) << "\n";
    if (!reader.hasOpen()) out << "no open column: only the libraries that do not take the open can run over it\n";
    if (bars > 0) {
        if (!first.empty()) out << "first: " << first << "\nlast:  " << last << "\n";
        out << "prices from " << formatFloat(lowest) << " to " << formatFloat(highest) << "\n";
    }
    if (reader.hasTimes() && !reader.timesReadable()) {
        out << "times: the first row's date and time cannot be read, so the order of the bars is not checked\n";
    }
    if (!spacings.empty()) {
        // The map runs from short to long and max_element keeps the first of equals, so a tie goes
        // to the shorter spacing.
        const auto usual = std::max_element(spacings.begin(), spacings.end(),
                                            [](const auto& a, const auto& b) { return a.second < b.second; })->first;
        std::size_t gaps = 0;
        // With 60 seconds seen five times and 300 once, usual is 60, the limit is 180 and one gap
        // is counted.
        for (const auto& s : spacings) gaps += s.first > 3 * usual ? s.second : 0;
        out << "spacing: usually " << spanText(usual) << "; " << gaps << " gap" << (gaps == 1 ? "" : "s")
            << " longer than 3 times that\n";
        for (const Gap& g : longest) {
            // The list is sorted longest first, so the first entry within the limit ends it.
            if (g.seconds <= 3 * usual) break;
            out << "  " << spanText(g.seconds) << " from " << g.before << " to " << g.after << " (line " << g.line << ")\n";
        }
    }

    // Indexed by FileProblem::Kind, so the texts must follow the order of that enum.
    static const char* const kinds[FileProblem::Kinds] = {
        "rows that cannot be read", "bars with prices a library must not be given", "bars out of time order",
        "repeated times", "rows of another symbol"};
    if (total == 0) {
        out << "problems: none\n";
        // Thrown only after the summary is written; with problems but no bars the function returns
        // false instead.
        if (bars == 0) throw HostError(reader.source() + ": no bars after the header row");
        return true;
    }
    out << "problems (a run stops at the first):";
    for (int k = 0; k < FileProblem::Kinds; ++k) {
        const std::size_t n = reader.problemCount(static_cast<FileProblem::Kind>(k));
        if (n > 0) out << "\n  " << n << " " << kinds[k];
    }
    out << "\n";
    const std::size_t shown = std::min<std::size_t>(reader.problems().size(), 8);
    for (std::size_t k = 0; k < shown; ++k) out << "  " << reader.problems()[k].message << "\n";
    // The rest is taken from the counts: 12 problems with 8 messages shown leave 4 more.
    if (total > shown) out << "  ... (" << total - shown << " more)\n";
    return false;
}

}  // namespace host
