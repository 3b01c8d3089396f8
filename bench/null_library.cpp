// The baseline library of null_library.h, built like a library's export
// table (its own translation unit, so calls cross it as they cross a
// library's exports).
#include "bench/null_library.h"

#include <memory>

#include "frame/bar_series.h"
#include "frame/export_helpers.h"

namespace {

// A record of the size of the smallest library's: the prices, the bar
// number and three derived fields.
struct NullBar : frame::PriceBar {
    using PriceBar::PriceBar;
    float derived[3] = {0.0f, 0.0f, 0.0f};
};

class Null {
public:
    explicit Null(std::int32_t id) : id(id) {}
    virtual ~Null() = default;

    void store(float open, float high, float low, float close, std::int32_t bar) {
        series.store(NullBar(open, high, low, close, bar));
    }
    std::int32_t calc(std::int32_t) { return 1; }
    float close(std::int32_t k) const {
        const NullBar* r = series.at(frame::positionOf(k));
        return r == nullptr ? -1.0f : r->close;
    }

    const std::int32_t id;

private:
    frame::BarSeries<NullBar> series;
};

frame::Registry<Null> registry;

}  // namespace

FRAME_EXPORT std::int32_t FRAME_CALL Null_INIT(std::int32_t id) {
    return frame::initInstance(registry, [&] { return std::make_unique<Null>(id); });
}

FRAME_EXPORT std::int32_t FRAME_CALL Null_DATA(float open, float high, float low, float close, std::int32_t bar,
                                               std::int32_t id) {
    return frame::storeBar(registry, id, bar, open, high, low, close);
}

FRAME_EXPORT std::int32_t FRAME_CALL Null_CALC(std::int32_t bar, std::int32_t id) {
    return frame::calcBar(registry, id, bar);
}

FRAME_EXPORT float FRAME_CALL Null_Close(std::int32_t bar, std::int32_t id) {
    return frame::withInstance(registry, id, -1.0f, [&](const Null& n) { return n.close(bar); });
}
