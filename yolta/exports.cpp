// The yolta exports, defined from yolta/export_table.h: what is yolta's own
// is how INIT's arguments make the instance.
#include "yolta/exports.h"
#include "frame/export_helpers.h"
#include "frame/whole_series.h"
#include "yolta/yolta.h"

namespace yolta {

std::unique_ptr<Yolta> build(std::int32_t stride, std::int32_t strideCount, std::int32_t upperLevel,
                             std::int32_t lowerLevel, std::int32_t maxSpread, std::int32_t id) {
    return std::make_unique<Yolta>(id, stride, strideCount, upperLevel, lowerLevel, maxSpread);
}

}  // namespace yolta

FRAME_DEFINE_EXPORTS(YOLTA_EXPORTS)
FRAME_DEFINE_WHOLE_SERIES(YOLTA_EXPORTS)
