// The ebrin exports, defined from ebrin/export_table.h: what is ebrin's own
// is how INIT's arguments make the instance.
#include "ebrin/exports.h"
#include "frame/export_helpers.h"
#include "frame/whole_series.h"
#include "ebrin/ebrin.h"

namespace ebrin {

std::unique_ptr<Ebrin> build(std::int32_t stride, std::int32_t strideCount, std::int32_t id) {
    return std::make_unique<Ebrin>(id, stride, strideCount);
}

}  // namespace ebrin

FRAME_DEFINE_EXPORTS(EBRIN_EXPORTS)
FRAME_DEFINE_WHOLE_SERIES(EBRIN_EXPORTS)
