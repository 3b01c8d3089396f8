// The one way the host simulator splits the comma-separated texts typed on
// its command line: parameter lists and multiplier lists.
#pragma once

#include <string>
#include <vector>

namespace host {

// The text without leading and trailing white space.
std::string trim(const std::string& text);

// The fields between the commas, each trimmed: "a, b," gives "a", "b" and
// "", and an empty text one empty field.
std::vector<std::string> splitCommas(const std::string& text);

}  // namespace host
