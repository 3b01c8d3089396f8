/*
 * Reads date and time texts into seconds and nanoseconds since 1970, and words a span of seconds
 * for a reader. Parsing has two stages: a scan reduces the text to its numbers, a month and an
 * AM/PM mark, then the numbers are given their meaning by order, digit count and the character
 * before them. The date takes the first numbers and the time takes what remains. A text that fits
 * no accepted form gives an empty optional. The zone words z, utc and gmt are accepted but shift
 * nothing.
 */
#include "host/timestamp.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <vector>

namespace host {

namespace {

// The digit count is kept beside the value because the value loses leading zeros: "0930" becomes
// 930 with 4 digits, and the 4 is what marks it as hours and minutes.
struct Number {
    std::int64_t value;
    std::size_t digits;
    char before;  // the character before it, or '\0'
};

// Days from 1970-01-01 to the date in the proleptic Gregorian calendar.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, which puts the leap day last in
    // the year and keeps it out of the month offsets below.
    y -= m <= 2;
    // Rounds down for negative years too, where plain division would round toward zero: year -1
    // belongs to era -1, as (-1 - 399) / 400.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // The month is renumbered from March = 0 to February = 11, and the formula gives the days
    // before it: April is 1, and (153 + 2) / 5 = 31, the length of March.
    const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years of 146097 days, and the last constant moves day 0 to 1970-01-01. That
    // date gives era 4, year 369 of the era and day 135080 in it: 584388 + 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

// Compares the first three letters, so "sep", "sept" and "september" all give 9. The word must
// already be in lower case; 0 means no month.
int monthOf(const std::string& word) {
    static const char* const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    if (word.size() < 3) return 0;
    for (int m = 0; m < 12; ++m) {
        if (word.compare(0, 3, names[m]) == 0) return m + 1;
    }
    return 0;
}

// "Fri", "Friday": a weekday's name, which says nothing the date does not.
bool isWeekday(const std::string& word) {
    static const char* const names[] = {"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
    return word.size() >= 3 &&
           std::any_of(std::begin(names), std::end(names), [&](const char* n) { return word.compare(0, 3, n) == 0; });
}

}  // namespace

// For "Jan 2, 2015 3:45 PM" the scan yields month 1, the PM mark and the numbers 2, 2015, 3 and
// 45. The first two become day and year, the others 3:45, which PM turns into 15:45.
std::optional<Timestamp> parseTimestamp(const std::string& text) {
    std::vector<Number> numbers;
    int month = 0;
    int half = 0;  // 1: AM, 2: PM
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isdigit(c)) {
            std::int64_t v = 0;
            std::size_t j = i;
            while (j < text.size() && std::isdigit(static_cast<unsigned char>(text[j]))) {
                // Eighteen digits fit in 64 bits; later digits are still counted but leave the
                // value alone, so a long run cannot overflow it.
                if (j - i < 18) v = v * 10 + (text[j] - '0');
                ++j;
            }
            // The preceding character is the one trace left of the punctuation; it later tells a
            // fraction from a time part and a slashed date from the others.
            numbers.push_back({v, j - i, i > 0 ? text[i - 1] : '\0'});
            i = j;
        } else if (std::isalpha(c)) {
            std::size_t j = i;
            std::string word;
            while (j < text.size() && std::isalpha(static_cast<unsigned char>(text[j]))) {
                word += static_cast<char>(std::tolower(static_cast<unsigned char>(text[j])));
                ++j;
            }
            if (word == "am") half = 1;
            else if (word == "pm") half = 2;
            else if (monthOf(word) != 0 && month == 0) month = monthOf(word);
            else if (word != "t" && word != "z" && word != "utc" && word != "gmt" && !isWeekday(word)) return std::nullopt;
            i = j;
        } else {
            ++i;
        }
    }
    if (numbers.empty()) return std::nullopt;

    // A count of seconds or milliseconds since 1970.
    if (numbers.size() == 1 && month == 0 && numbers[0].digits >= 9 && numbers[0].digits <= 18) {
        Timestamp t;
        // For example, 1420191000250 has 13 digits and gives 1420191000 seconds and 250000000
        // nanoseconds. A lone number of 8 digits does not come here, as it is read as a date
        // below.
        if (numbers[0].digits >= 13) {
            t.seconds = numbers[0].value / 1000;
            t.nanoseconds = numbers[0].value % 1000 * 1000000;
        } else {
            t.seconds = numbers[0].value;
        }
        return t;
    }

    std::int64_t y = 0, m = 0, d = 0;
    std::size_t next = 0;
    if (month != 0) {
        if (numbers.size() < 2) return std::nullopt;
        m = month;
        // With a named month, the four-digit one of the first two numbers is the year and the
        // other the day, so both orders work.
        if (numbers[0].digits == 4) { y = numbers[0].value; d = numbers[1].value; }
        else if (numbers[1].digits == 4) { d = numbers[0].value; y = numbers[1].value; }
        else return std::nullopt;
        next = 2;
    } else if (numbers[0].digits == 8) {
        // 20150102 splits into 2015, 1 and 2.
        y = numbers[0].value / 10000;
        m = numbers[0].value / 100 % 100;
        d = numbers[0].value % 100;
        next = 1;
    } else {
        if (numbers.size() < 3) return std::nullopt;
        if (numbers[0].digits == 4) {
            y = numbers[0].value; m = numbers[1].value; d = numbers[2].value;
        } else if (numbers[2].digits == 4) {
            y = numbers[2].value;
            // The separator between the first two numbers decides: 01/02/2015 and 02.01.2015 are
            // both 2 January.
            const bool monthFirst = numbers[1].before == '/';
            m = monthFirst ? numbers[0].value : numbers[1].value;
            d = monthFirst ? numbers[1].value : numbers[0].value;
        } else {
            return std::nullopt;
        }
        next = 3;
    }
    // Checked for all date forms at once, and before the month and day are cast to unsigned for
    // daysFromCivil().
    if (m < 1 || m > 12 || d < 1 || d > 31) return std::nullopt;

    // These stay zero when no number follows the date, so a date alone means midnight.
    std::int64_t hms[3] = {0, 0, 0};
    std::int64_t nanos = 0;
    std::size_t parts = 0;
    for (std::size_t k = next; k < numbers.size(); ++k) {
        const Number& n = numbers[k];
        if (parts == 3 || (parts > 0 && n.before == '.')) {
            // A fraction of the second.
            if (parts < 3 && n.before != '.') return std::nullopt;
            // Scales the fraction to nine digits: "250" is multiplied by ten six times to
            // 250000000, while a twelve-digit fraction is divided by ten three times, which cuts
            // it to whole nanoseconds.
            std::int64_t v = n.value;
            std::size_t digits = std::min<std::size_t>(n.digits, 9);
            for (std::size_t z = n.digits; z > 9; --z) v /= 10;
            for (; digits < 9; ++digits) v *= 10;
            nanos = v;
            // A fraction must be the last number of the text.
            if (k + 1 != numbers.size()) return std::nullopt;
            break;
        }
        if (parts == 0 && (n.digits == 4 || n.digits == 6)) {
            // 0930 or 093000
            hms[0] = n.value / (n.digits == 4 ? 100 : 10000);
            hms[1] = n.digits == 4 ? n.value % 100 : n.value / 100 % 100;
            hms[2] = n.digits == 6 ? n.value % 100 : 0;
            parts = 3;
            continue;
        }
        if (n.digits > 2) return std::nullopt;
        hms[parts++] = n.value;
    }
    // The two twelves are the special cases: 12 PM stays 12 and 12 AM becomes 0.
    if (half == 2 && hms[0] < 12) hms[0] += 12;
    if (half == 1 && hms[0] == 12) hms[0] = 0;
    // Hour 24 and second 60 pass, and the plain sum below carries them over: 24:00 comes out as
    // 00:00 of the next day.
    if (hms[0] > 24 || hms[1] > 59 || hms[2] > 60) return std::nullopt;

    Timestamp t;
    // 2015-01-02 09:30 is day 16437, so 16437 * 86400 + 34200 = 1420191000.
    t.seconds = daysFromCivil(y, static_cast<unsigned>(m), static_cast<unsigned>(d)) * 86400 + hms[0] * 3600 +
                hms[1] * 60 + hms[2];
    t.nanoseconds = nanos;
    return t;
}

// Shows at most two units, the second directly below the first, and drops the rest: 93784 seconds
// is "1 day 2 hours", without its 3 minutes and 4 seconds.
std::string spanText(std::int64_t seconds) {
    const std::int64_t units[] = {86400, 3600, 60, 1};
    const char* const names[] = {"day", "hour", "minute", "second"};
    std::string text;
    int shown = 0;
    for (int u = 0; u < 4 && shown < 2; ++u) {
        const std::int64_t n = seconds / units[u];
        seconds %= units[u];
        // Zero units before the first shown one are skipped, but a zero right after it ends the
        // text, so 86700 seconds reads "1 day" and not "1 day 5 minutes".
        if (n == 0) {
            if (shown) break;
            continue;
        }
        text += (text.empty() ? "" : " ") + std::to_string(n) + " " + names[u] + (n == 1 ? "" : "s");
        ++shown;
    }
    // For 0 no unit is shown, and this gives the text its words.
    return text.empty() ? "0 seconds" : text;
}

}  // namespace host
