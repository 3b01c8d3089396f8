// The merta exports, defined from merta/export_table.h: what is merta's own
// is how INIT's arguments make the instance.
#include "merta/exports.h"
#include "frame/export_helpers.h"
#include "frame/whole_series.h"
#include "oscillator/series_columns.h"
#include "merta/merta.h"

namespace merta {

// Gathers INIT's arguments into one MertaParams and hands the caller sole ownership of a new
// instance. Fields are assigned by name because neighbouring arguments share a type, so a swapped
// pair would still compile. id travels outside the parameters, although it sits before
// minPeakHeight in the argument order.
std::unique_ptr<Merta> build(std::int32_t swingBars, bool swingFlag, std::int32_t param3, std::int32_t param4,
                             std::int32_t strengthMinLength, std::int32_t strengthMaxLength, std::int32_t alignBars,
                             std::int32_t confirmLookback, float minPeakDepth, float oscillatorScale,
                             float trendLineTolerance, float peakOutDeviations, float param13, float peakOutFloor,
                             std::int32_t id, std::int32_t minPeakHeight) {
    MertaParams p;
    p.swingBars = swingBars;
    p.swingFlag = swingFlag;
    p.param3 = param3;
    p.param4 = param4;
    p.strengthMinLength = strengthMinLength;
    p.strengthMaxLength = strengthMaxLength;
    p.alignBars = alignBars;
    p.confirmLookback = confirmLookback;
    p.minPeakDepth = minPeakDepth;
    p.oscillatorScale = oscillatorScale;
    p.trendLineTolerance = trendLineTolerance;
    p.peakOutDeviations = peakOutDeviations;
    p.param13 = param13;
    p.peakOutFloor = peakOutFloor;
    p.minPeakHeight = minPeakHeight;
    // p must be complete here: the constructor derives the oscillator, peak, tracking and swing
    // engine settings from it once, and the instance's own copy is const.
    return std::make_unique<Merta>(id, p);
}

}  // namespace merta

FRAME_DEFINE_EXPORTS(MERTA_EXPORTS)
FRAME_DEFINE_WHOLE_SERIES(MERTA_EXPORTS)
