#include "talvo/entry_rules.h"

namespace talvo {

namespace {

// The record at `position` lies strictly inside the record before it.
bool strictInside(const TalvoSeries& series, std::int64_t position) {
    const TalvoBar& r = series[static_cast<std::size_t>(position)];
    const TalvoBar& before = series[static_cast<std::size_t>(position - 1)];
    return before.high > r.high && r.low > before.low;
}

// The latest record with the peak mark at or before position `from` (down to
// position 1), and when that one is a strict inside bar, the latest before
// it instead; 0 when there is none.
std::int64_t markBeforeInside(const TalvoSeries& series, const SwingMarks& marks, std::int64_t from, bool high) {
    auto latest = [&](std::int64_t last) {
        const std::int64_t j = high ? marks.lastHighPeak(1, last) : marks.lastLowPeak(1, last);
        return j < 0 ? std::int64_t{0} : j;
    };
    std::int64_t j = latest(from);
    if (j >= 1 && strictInside(series, j)) j = latest(j - 1);
    return j;
}

// The first-entry search: looking back from the record before the bar, the
// nearest record with a peak mark of either side or the side's own entry
// mark decides; without one the signal stays as it is.
bool firstEntry(const TalvoSeries& series, const SwingMarks& marks, std::int64_t position, bool longSide,
                bool current) {
    const std::int64_t found = marks.lastStop(1, position - 1, longSide);
    if (found < 0) return current;
    const TalvoBar& r = series[static_cast<std::size_t>(found)];
    return longSide ? r.lPeakMark && !r.longEnterMark : r.hPeakMark && !r.shortEnterMark;
}

void longRule(const TalvoSeries& series, std::int64_t position, const EntryInputs& in, const BuyState& previous,
              bool outsideEntry, const SwingMarks& marks, EntrySignals& out) {
    const TalvoBar& a = series[static_cast<std::size_t>(position)];
    const TalvoBar& x = series[static_cast<std::size_t>(position - 1)];
    const TalvoBar& y = series[static_cast<std::size_t>(position - 2)];
    const Direction& d = in.direction;
    auto fire = [&] { out.lbuy = out.lenter = true; };

    if (in.vote.up) {
        if (in.lperm1) {
            out.lbuy = d.upMove;
        } else if (in.lperm2) {
            if (d.upMove) {
                if (d.upC && x.lPeakMark && x.close > x.open) {
                    fire();
                } else if (x.high >= y.high && x.low > y.low) {
                    out.lbuy = true;
                } else if (y.high > x.high && x.low > y.low && y.lPeakMark && a.close > a.open) {
                    fire();
                }
            }
            if (!out.lbuy && d.insideColour && d.upC && x.lPeakMark) {
                if (x.open == x.close && y.high > x.high && x.low > y.low && y.close > y.open) {
                    fire();
                } else if (x.close > x.open) {
                    fire();
                }
            }
            if (!out.lbuy && d.upMove && d.upC && x.lPeakMark && x.open > x.close) {
                // A down bar at the low mark: buy if it holds above the low
                // mark before it (the one before an inside bar at a mark).
                const std::int64_t j = markBeforeInside(series, marks, position - 2, false);
                const TalvoBar& r = series[static_cast<std::size_t>(j)];
                if (r.lPeakMark && x.low >= r.low) fire();
            }
        }
    }

    const bool outsideBar = in.outside.reversal || in.outside.same;
    if (outsideEntry && in.lperm1 && d.upC && outsideBar && !previous.longBuy1 && !previous.longBuy2) fire();
    if (in.vote.up && d.upC && out.lbuy && !outsideBar) out.lenter = firstEntry(series, marks, position, true, out.lenter);
}

void shortRule(const TalvoSeries& series, std::int64_t position, const EntryInputs& in, const BuyState& previous,
               bool outsideEntry, const SwingMarks& marks, EntrySignals& out) {
    const TalvoBar& a = series[static_cast<std::size_t>(position)];
    const TalvoBar& x = series[static_cast<std::size_t>(position - 1)];
    const TalvoBar& y = series[static_cast<std::size_t>(position - 2)];
    const Direction& d = in.direction;
    auto fire = [&] { out.sbuy = out.senter = true; };

    if (in.vote.down) {
        if (in.sperm1) {
            out.sbuy = d.downMove;
        } else if (in.sperm2) {
            if (d.downMove) {
                if (d.downC && x.hPeakMark && x.open > x.close) {
                    fire();
                } else if (y.high > x.high && y.low >= x.low) {
                    out.sbuy = true;
                } else if (y.high > x.high && x.low > y.low && y.hPeakMark && a.open > a.close) {
                    fire();
                }
            }
            if (!out.sbuy && d.insideColour && d.downC && x.hPeakMark) {
                if (x.open == x.close && y.high > x.high && x.low > y.low && y.open > y.close) {
                    fire();
                } else if (x.open > x.close) {
                    fire();
                }
            }
            if (!out.sbuy && d.downMove && d.downC && x.hPeakMark && x.close > x.open) {
                // An up bar at the high mark: sell if it stays at or below the
                // high mark before it.
                const std::int64_t j = markBeforeInside(series, marks, position - 2, true);
                const TalvoBar& r = series[static_cast<std::size_t>(j)];
                if (r.hPeakMark && r.high >= x.high) fire();
            }
        }
    }

    const bool outsideBar = in.outside.reversal || in.outside.same;
    if (outsideEntry && in.sperm1 && d.downC && outsideBar && !previous.shortBuy1 && !previous.shortBuy2) fire();
    if (in.vote.down && d.downC && out.sbuy && !outsideBar) {
        out.senter = firstEntry(series, marks, position, false, out.senter);
    }
}

}  // namespace

EntrySignals entryRules(const TalvoSeries& series, std::int64_t position, const EntryInputs& in,
                        const BuyState& previous, OutsideEntry outsideEntry, const SwingMarks& marks) {
    EntrySignals out;
    // The rules read the two records before the bar; with fewer there is no
    // vote in a series fed in order, and no signal.
    if (position < 2 || !series.holds(position)) return out;
    longRule(series, position, in, previous, outsideEntry.longSide, marks, out);
    shortRule(series, position, in, previous, outsideEntry.shortSide, marks, out);
    return out;
}

bool lowestLast(const std::vector<TalvoPivot>& list, std::int64_t k) {
    const auto s = static_cast<std::int64_t>(list.size());
    const std::int64_t b = s - 2;
    const std::int64_t d = b - k;
    if (b < 0 || d < 0) return true;
    const double last = list.back().price;
    for (std::int64_t i = d + 1; i <= b; ++i) {
        if (!(last <= list[static_cast<std::size_t>(i)].price)) return false;
    }
    return true;
}

bool highestLast(const std::vector<TalvoPivot>& list, std::int64_t k) {
    const auto s = static_cast<std::int64_t>(list.size());
    const std::int64_t b = s - 2;
    const std::int64_t d = b - k;
    if (b <= 0 || d <= 0) return true;
    const double last = list.back().price;
    for (std::int64_t i = d + 1; i <= b; ++i) {
        if (!(last >= list[static_cast<std::size_t>(i)].price)) return false;
    }
    return true;
}

namespace {

// Copies the pivot list's last record into the entry list unless the entry
// list already ends with the same pivot.
void copyPivot(const std::vector<TalvoPivot>& pivots, std::vector<TalvoPivot>& entries) {
    const TalvoPivot& r = pivots.back();
    if (entries.empty() || entries.back().price != r.price || entries.back().position != r.position) {
        entries.push_back(TalvoPivot{r.position, r.price, true});
    }
}

}  // namespace

bool firstEntryPivots(bool current, const EntrySignals& signals, const std::vector<TalvoPivot>& lowPivots,
                      const std::vector<TalvoPivot>& highPivots, std::vector<TalvoPivot>& longEntryPivots,
                      std::vector<TalvoPivot>& shortEntryPivots) {
    bool result = current;
    if (signals.lenter && !lowPivots.empty()) {
        copyPivot(lowPivots, longEntryPivots);
        if (lowPivots.size() > 4 && longEntryPivots.size() > 2) {
            result = lowestLast(lowPivots, 4) || lowestLast(longEntryPivots, 2);
        }
    }
    if (signals.senter && !highPivots.empty()) {
        copyPivot(highPivots, shortEntryPivots);
        if (highPivots.size() > 4 && shortEntryPivots.size() > 2) {
            result = highestLast(highPivots, 4) || highestLast(shortEntryPivots, 2);
        }
    }
    return result;
}

}  // namespace talvo
