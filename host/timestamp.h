// The time of a bar as a price file writes it, read so that bars can be put
// in order: one text of the file's date and time fields (joined by a space).
//
// Dates: year first (2015-01-02, 2015.01.02, 2015/01/02, 20150102), year
// last (01/02/2015 month first with slashes; 02.01.2015 and 02-01-2015 day
// first), or with the month's name (Jan 2, 2015; 2 January 2015). Times
// after the date: 09:30, 09:30:00, 09:30:00.250, 0930, 093000, with AM or
// PM; a T between and a Z after are allowed. A number of 9 digits or more
// alone is a count of seconds (13 or more: milliseconds) since 1970.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace host {

struct Timestamp {
    std::int64_t seconds = 0;      // since 1970-01-01 00:00
    std::int64_t nanoseconds = 0;  // within the second

    bool operator<(const Timestamp& o) const {
        return seconds != o.seconds ? seconds < o.seconds : nanoseconds < o.nanoseconds;
    }
    bool operator==(const Timestamp& o) const { return seconds == o.seconds && nanoseconds == o.nanoseconds; }
};

std::optional<Timestamp> parseTimestamp(const std::string& text);

// A span of time as a reader says it: "1 day", "3 days 4 hours", "5 minutes".
std::string spanText(std::int64_t seconds);

}  // namespace host
