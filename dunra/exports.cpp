// The dunra exports, defined from dunra/export_table.h: what is dunra's own
// is how INIT's arguments make the instance and the warning line's reading.
#include "dunra/exports.h"
#include "dunra/dunra.h"
#include "frame/export_helpers.h"
#include "frame/whole_series.h"

namespace dunra {

std::unique_ptr<Dunra> build(std::int32_t rangeLength, std::int32_t averageLength1, std::int32_t averageLength2,
                             bool flag, std::int32_t id) {
    return std::make_unique<Dunra>(id, rangeLength, averageLength1, averageLength2, flag);
}

// The warning line never reads exactly 0: that reads as no line.
inline float warnLine(float line) { return line == 0.0f ? kNoLine : line; }

}  // namespace dunra

FRAME_DEFINE_EXPORTS(DUNRA_EXPORTS)
FRAME_DEFINE_WHOLE_SERIES(DUNRA_EXPORTS)
