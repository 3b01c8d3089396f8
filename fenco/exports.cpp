// The fenco exports, defined from fenco/export_table.h: what is fenco's own
// is how INIT's arguments make the instance.
#include "fenco/exports.h"
#include "frame/export_helpers.h"
#include "frame/whole_series.h"
#include "fenco/fenco.h"

namespace fenco {

std::unique_ptr<Fenco> build(std::int32_t rangeLength, bool flag, std::int32_t id) {
    return std::make_unique<Fenco>(id, rangeLength, flag);
}

}  // namespace fenco

FRAME_DEFINE_EXPORTS(FENCO_EXPORTS)
FRAME_DEFINE_WHOLE_SERIES(FENCO_EXPORTS)
