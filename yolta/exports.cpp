// The yolta export table.
#include "frame/export_helpers.h"
#include "yolta/exports.h"
#include "yolta/yolta.h"

using yolta::Yolta;

namespace {
// A single registry serves all three exports. The unnamed namespace gives it internal linkage, so
// it stays apart from the registry of the same name in zorvi.
frame::Registry<Yolta> registry;
}

// The identifier comes last here but first in Yolta's constructor.
FRAME_EXPORT std::int32_t FRAME_CALL Yolta_INIT(std::int32_t stride, std::int32_t strideCount,
                                                std::int32_t upperLevel, std::int32_t lowerLevel,
                                                std::int32_t maxSpread, std::int32_t id) {
    return frame::initInstance(registry, [&] {
        return std::make_unique<Yolta>(id, stride, strideCount, upperLevel, lowerLevel, maxSpread);
    });
}

FRAME_EXPORT std::int32_t FRAME_CALL Yolta_DATA(float high, float low, float close, std::int32_t bar,
                                                std::int32_t id) {
    return frame::storeBar(registry, id, bar, high, low, close);
}

// Bar n is read from position n - 1, so bar 1 is the record at position 0.
FRAME_EXPORT std::int32_t FRAME_CALL Yolta_CALC(std::int32_t bar, std::int32_t id) {
    return frame::calcBar(registry, id, bar);
}
