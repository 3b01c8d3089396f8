// The zorvi exports, defined from zorvi/export_table.h: what is zorvi's own
// is how INIT's arguments make the instance and how the peak-out age reads as an int32.
#include "zorvi/exports.h"
#include "frame/export_helpers.h"
#include "frame/whole_series.h"
#include "oscillator/series_columns.h"
#include "zorvi/zorvi.h"

namespace zorvi {

std::unique_ptr<Zorvi> build(std::int32_t swingBars, bool swingFlag, std::int32_t param3, std::int32_t param4,
                             std::int32_t strengthMinLength, std::int32_t strengthMaxLength, std::int32_t alignBars,
                             std::int32_t confirmLookback, float minPeakDepth, float oscillatorScale,
                             float trendLineTolerance, float peakOutDeviations, float peakOutFloor,
                             std::int32_t bridgePivotCount, std::int32_t id, double minPeakHistogram) {
    ZorviParams p;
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
    p.peakOutFloor = peakOutFloor;
    p.bridgePivotCount = static_cast<double>(bridgePivotCount);
    p.minPeakHistogram = minPeakHistogram;
    return std::make_unique<Zorvi>(id, p);
}

// A float32 count truncated toward zero; a value outside the int32 range (or
// not a number) cannot be converted and reads as the nearest end of the
// range (0 for not a number).
inline std::int32_t truncated(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483648.0f) return 2147483647;
    if (value < -2147483648.0f) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}

}  // namespace zorvi

FRAME_DEFINE_EXPORTS(ZORVI_EXPORTS)
FRAME_DEFINE_WHOLE_SERIES(ZORVI_EXPORTS)
