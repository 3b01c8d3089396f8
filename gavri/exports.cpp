// The gavri exports, defined from gavri/export_table.h: what is gavri's own
// is how INIT's arguments make the instance.
#include "gavri/exports.h"
#include "frame/export_helpers.h"
#include "frame/whole_series.h"
#include "gavri/gavri.h"

namespace gavri {

std::unique_ptr<Gavri> build(std::int32_t swingBars, bool useInsideBars, std::int32_t id) {
    return std::make_unique<Gavri>(id, swingBars, useInsideBars);
}

}  // namespace gavri

FRAME_DEFINE_EXPORTS(GAVRI_EXPORTS)
FRAME_DEFINE_WHOLE_SERIES(GAVRI_EXPORTS)
