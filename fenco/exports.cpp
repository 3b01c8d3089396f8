// The fenco export table.
#include "fenco/exports.h"
#include "fenco/fenco.h"
#include "frame/export_helpers.h"

using fenco::Fenco;

namespace {
// The exports share this table without a lock, and even a lookup writes its remembered instance,
// so calls must not overlap.
frame::Registry<Fenco> registry;
}

FRAME_EXPORT std::int32_t FRAME_CALL Fenco_INIT(std::int32_t rangeLength, std::int32_t flag, std::int32_t id) {
    // Reusing a live id destroys that instance and its stored bars, but only after the new one is
    // built.
    return frame::initInstance(registry, [&] { return std::make_unique<Fenco>(id, rangeLength, frame::boolArg(flag)); });
}

FRAME_EXPORT std::int32_t FRAME_CALL Fenco_DATA(float open, float high, float low, float close,
                                                std::int32_t bar, std::int32_t id) {
    return frame::storeBar(registry, id, bar, open, high, low, close);
}

FRAME_EXPORT std::int32_t FRAME_CALL Fenco_CALC(std::int32_t bar, std::int32_t id) {
    // A result of -1 covers both an unknown id and statistics that are not ready.
    return frame::calcBar(registry, id, bar);
}

FRAME_EXPORT float FRAME_CALL Fenco_Val(std::int32_t bar, float multiplier, std::int32_t id) {
    // With mean 2 and deviation 0.5, multiplier 2 gives 3.
    return frame::withInstance(registry, id, fenco::kNoThreshold,
                               [&](const Fenco& f) { return f.threshold(bar, multiplier); });
}
