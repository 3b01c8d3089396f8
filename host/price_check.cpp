/*
 * Finds a bar's first fault among the prices the library takes: each price alone, then high
 * against low.
 */
#include "host/price_check.h"

#include <algorithm>
#include <cmath>

#include "host/bound_library.h"

namespace host {

PriceProblem priceProblem(const PriceBar& bar, const std::vector<std::string>& dataPrices) {
    const auto takes = [&](const char* name) {
        return std::find(dataPrices.begin(), dataPrices.end(), name) != dataPrices.end();
    };
    const std::pair<const char*, float> prices[] = {
        {"open", bar.open}, {"high", bar.high}, {"low", bar.low}, {"close", bar.close}};
    for (const auto& [name, x] : prices) {
        // The reader sets a missing column's price to NaN, so checking it here would fault every
        // bar.
        if (!takes(name)) continue;
        if (std::isnan(x)) return {name, "is not a number"};
        if (std::isinf(x)) return {name, "is infinite"};
        if (!(x > 0.0f)) return {name, "is not above 0"};
    }
    // Both prices have passed the loop, so neither is NaN; equal ones are accepted.
    if (takes("high") && takes("low") && bar.high < bar.low) {
        return {"high", "high " + formatFloat(bar.high) + " is below low " + formatFloat(bar.low)};
    }
    return {};
}

}  // namespace host
