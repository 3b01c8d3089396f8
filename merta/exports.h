// The merta exports as the host binds them; the names are those of
// exports.txt.
#pragma once

#include <cstdint>

#include "frame/export_abi.h"

// Sixteen arguments: eight integers, six floats, then id and minPeakHeight as integers. The host
// describes them in this same order, so a change here must also be made in the definition and in
// the parameter list of merta/host_description.cpp.
FRAME_EXPORT std::int32_t FRAME_CALL Merta_INIT(std::int32_t swingBars, std::int32_t swingFlag, std::int32_t param3,
                                                std::int32_t param4, std::int32_t strengthMinLength,
                                                std::int32_t strengthMaxLength, std::int32_t alignBars,
                                                std::int32_t confirmLookback, float minPeakDepth,
                                                float oscillatorScale, float trendLineTolerance,
                                                float peakOutDeviations, float param13, float peakOutFloor,
                                                std::int32_t id, std::int32_t minPeakHeight);
// Takes all four prices, open first, and then the bar ahead of the identifier.
FRAME_EXPORT std::int32_t FRAME_CALL Merta_DATA(float open, float high, float low, float close,
                                                std::int32_t bar, std::int32_t id);
// Takes no prices, so DATA for the same bar and identifier has to come first.
FRAME_EXPORT std::int32_t FRAME_CALL Merta_CALC(std::int32_t bar, std::int32_t id);
// The getters take no bar number and so cannot look back: a reading not taken before later bars
// are calculated may be lost.
FRAME_EXPORT float FRAME_CALL Merta_PeakOutHisto(std::int32_t id);
FRAME_EXPORT float FRAME_CALL Merta_PeakOutPrice(std::int32_t id);
// This and the other yes-or-no exports return 1 or 0.
FRAME_EXPORT std::int32_t FRAME_CALL Merta_PosD(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Merta_NegD(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Merta_IsBridging(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Merta_Alert(std::int32_t id);
FRAME_EXPORT float FRAME_CALL Merta_KXMertaval(std::int32_t id);
FRAME_EXPORT float FRAME_CALL Merta_LocalVal(std::int32_t id);
FRAME_EXPORT float FRAME_CALL Merta_GlobalVal(std::int32_t id);
FRAME_EXPORT float FRAME_CALL Merta_DivergeStart(std::int32_t id);
FRAME_EXPORT float FRAME_CALL Merta_DivergeEnd(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Merta_HPeak(std::int32_t id);
FRAME_EXPORT float FRAME_CALL Merta_PPeak(std::int32_t id);
FRAME_EXPORT std::int32_t FRAME_CALL Merta_DeleteLastTL(std::int32_t id);
FRAME_EXPORT float FRAME_CALL Merta_Newbar(std::int32_t id);
// A bar number as an integer, whereas PPeak gives its count of bars as a float.
FRAME_EXPORT std::int32_t FRAME_CALL Merta_DivConfirmBar(std::int32_t id);
