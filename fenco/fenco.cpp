#include "fenco/fenco.h"

namespace fenco {

std::int32_t Fenco::calc(std::int32_t n) {
    const auto step = range::begin(prices, series, frame::positionOf(n), rangeLength);
    if (!step) return -1;
    // The statistics take this bar's full range; the record keeps it capped,
    // so later windows read the capped value.
    range::keepRange(*step, ranges, range::capRange(step->range, step->previous.rangeMean, rangeCapFactor));
    range::windowStats(series, ranges, *step, rangeLength, step->range);
    return range::finish(prices, *step, rangeLength);
}

}  // namespace fenco
