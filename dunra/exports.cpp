// The dunra export table.
#include "dunra/exports.h"
#include "dunra/dunra.h"
#include "frame/export_helpers.h"

using dunra::Dunra;
using dunra::kNoLine;

namespace {
// Keeps the Dunra instances by identifier and forwards the host's calls to them: INIT creates one,
// DATA stores a bar, CALC fills that bar's extreme and range statistics, and the getters turn
// those stored values into a line. A getter called before CALC has given the bar an extreme
// returns -42.
frame::Registry<Dunra> registry;

// With extreme 100, range mean 3, deviation 2 and multiplier 2 the offset is 7, so the line is 93
// on the long side and 107 on the short side.
float readLine(std::int32_t bar, float multiplier, std::int32_t id) {
    return frame::withInstance(registry, id, kNoLine,
                               [&](const Dunra& d) { return d.line(bar, multiplier); });
}
}  // namespace

FRAME_EXPORT std::int32_t FRAME_CALL Dunra_INIT(std::int32_t rangeLength, std::int32_t averageLength1,
                                                std::int32_t averageLength2, std::int32_t flag,
                                                std::int32_t id) {
    return frame::initInstance(registry, [&] {
        return std::make_unique<Dunra>(id, rangeLength, averageLength1, averageLength2, frame::boolArg(flag));
    });
}

FRAME_EXPORT std::int32_t FRAME_CALL Dunra_DATA(float open, float high, float low, float close,
                                                std::int32_t bar, std::int32_t id) {
    return frame::storeBar(registry, id, bar, open, high, low, close);
}

FRAME_EXPORT std::int32_t FRAME_CALL Dunra_CALC(std::int32_t bar, std::int32_t id) {
    return frame::calcBar(registry, id, bar);
}

FRAME_EXPORT float FRAME_CALL Dunra_Warn(std::int32_t bar, float multiplier, std::int32_t id) {
    const float value = readLine(bar, multiplier, id);
    // A line that lands exactly on 0 becomes -42 here, while the three Dev getters pass the 0 on.
    return value == 0.0f ? kNoLine : value;
}

FRAME_EXPORT float FRAME_CALL Dunra_Dev1(std::int32_t bar, float multiplier, std::int32_t id) {
    return readLine(bar, multiplier, id);
}

FRAME_EXPORT float FRAME_CALL Dunra_Dev2(std::int32_t bar, float multiplier, std::int32_t id) {
    return readLine(bar, multiplier, id);
}

FRAME_EXPORT float FRAME_CALL Dunra_Dev3(std::int32_t bar, float multiplier, std::int32_t id) {
    return readLine(bar, multiplier, id);
}
