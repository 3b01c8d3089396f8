// The yolta export table.
#include "frame/exports.h"
#include "yolta/exports.h"
#include "yolta/yolta.h"

using yolta::Yolta;

namespace {
frame::Registry<Yolta> registry;
}

FRAME_EXPORT std::int32_t FRAME_CALL Yolta_INIT(std::int32_t stride, std::int32_t strideCount,
                                                std::int32_t upperLevel, std::int32_t lowerLevel,
                                                std::int32_t maxSpread, std::int32_t id) {
    return frame::initInstance(registry, [&] {
        return std::make_unique<Yolta>(id, stride, strideCount, upperLevel, lowerLevel, maxSpread);
    });
}

FRAME_EXPORT std::int32_t FRAME_CALL Yolta_DATA(float high, float low, float close, std::int32_t bar,
                                                std::int32_t id) {
    return frame::withInstance(registry, id, -1, 0, [&](Yolta& y) {
        y.store(high, low, close, bar);
        return 1;
    });
}

FRAME_EXPORT std::int32_t FRAME_CALL Yolta_CALC(std::int32_t bar, std::int32_t id) {
    return frame::withInstance(registry, id, -1, 0, [&](Yolta& y) { return y.calc(bar); });
}
