// The one policy for prices the libraries are not meant to be given: a
// price that is not a number, infinite, zero or negative, or a high below
// the low. The host simulator and the Python package both apply it, before
// any bar reaches a library: such a bar stops the run (naming where it is),
// is skipped (and listed), or is fed as it is, as the platform would.
#pragma once

#include <string>
#include <vector>

#include "host/price_bar.h"

namespace host {

enum class InvalidPrices { Stop, Skip, Feed };

// What is wrong with a bar, as the prices a library's DATA takes see it
// ("open", "high", "low", "close"; a price DATA does not take is not
// checked). `column` names the first price at fault ("high" for a high
// below the low); an empty `what` means the bar is sound.
struct PriceProblem {
    std::string column;
    std::string what;  // "is not a number", "is infinite", "is not above 0", "high 1.5 is below low 2"

    explicit operator bool() const { return !what.empty(); }
};

PriceProblem priceProblem(const PriceBar& bar, const std::vector<std::string>& dataPrices);

}  // namespace host
