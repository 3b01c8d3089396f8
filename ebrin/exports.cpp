// The ebrin export table.
#include "ebrin/exports.h"
#include "ebrin/ebrin.h"
#include "frame/export_helpers.h"

using ebrin::Ebrin;

namespace {
// Keeps the Ebrin instances by identifier and forwards the host's calls to them: INIT, then DATA
// and CALC for each bar, then the two getters.
frame::Registry<Ebrin> registry;
}

FRAME_EXPORT std::int32_t FRAME_CALL Ebrin_INIT(std::int32_t stride, std::int32_t strideCount, std::int32_t id) {
    return frame::initInstance(registry, [&] { return std::make_unique<Ebrin>(id, stride, strideCount); });
}

FRAME_EXPORT std::int32_t FRAME_CALL Ebrin_DATA(float high, float low, float close, std::int32_t bar,
                                                std::int32_t id) {
    return frame::storeBar(registry, id, bar, high, low, close);
}

FRAME_EXPORT std::int32_t FRAME_CALL Ebrin_CALC(std::int32_t bar, std::int32_t id) {
    return frame::calcBar(registry, id, bar);
}

// Takes no bar number: it reads the averages of the last CALC that gave 1, so after a 0 or -1 the
// older value is still returned, and 0 before the first success.
FRAME_EXPORT float FRAME_CALL Ebrin_permK(std::int32_t id) {
    return frame::withInstance(registry, id, 0.0f, [](const Ebrin& e) { return e.permK(); });
}

FRAME_EXPORT float FRAME_CALL Ebrin_permD(std::int32_t id) {
    return frame::withInstance(registry, id, 0.0f, [](const Ebrin& e) { return e.permD(); });
}
