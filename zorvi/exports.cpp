// The zorvi export table.
#include "frame/export_helpers.h"
#include "zorvi/exports.h"
#include "zorvi/zorvi.h"

using zorvi::Zorvi;

namespace {
// INIT, DATA, CALC and the getters all go through this one registry, so the identifier given to
// INIT is the one every later call must pass.
frame::Registry<Zorvi> registry;

// A result read through the instance named by id; 0 (or 0.0) for an unknown
// identifier.
template <class Result, class Read>
Result result(std::int32_t id, Read&& read) {
    // Result{0} fixes the fallback's type to that of the export. A flag getter therefore cannot
    // tell an unknown identifier from a false flag.
    return frame::withInstance(registry, id, Result{0}, [&](const Zorvi& z) { return static_cast<Result>(read(z)); });
}

std::int32_t flag(bool value) { return value ? 1 : 0; }

// A float32 count truncated toward zero; a value outside the int32 range (or
// not a number) cannot be converted and reads as the nearest end of the
// range (0 for not a number).
std::int32_t truncated(float value) {
    // Not a number is the only value unequal to itself. It has to be caught first, because both
    // comparisons below are false for it and it would reach the cast, whose result is then
    // undefined.
    if (!(value == value)) return 0;
    // 2147483648.0f is 2^31, exact in float32, while 2147483647 is not; hence the limit is one
    // above the largest int32 and the test includes equality.
    if (value >= 2147483648.0f) return 2147483647;
    // -2^31 itself fits in an int32 and passes on to the cast. The smallest int32 is written as a
    // subtraction because 2147483648 alone does not fit in an int.
    if (value < -2147483648.0f) return -2147483647 - 1;
    return static_cast<std::int32_t>(value);
}
}  // namespace

// minPeakHistogram follows id, so the identifier is not the last argument as it is in the other
// exports. Assigning by field name keeps the long runs of equal types from being swapped
// unnoticed.
FRAME_EXPORT std::int32_t FRAME_CALL Zorvi_INIT(std::int32_t swingBars, std::int32_t swingFlag, std::int32_t param3,
                                                std::int32_t param4, std::int32_t strengthMinLength,
                                                std::int32_t strengthMaxLength, std::int32_t alignBars,
                                                std::int32_t confirmLookback, float minPeakDepth,
                                                float oscillatorScale, float trendLineTolerance,
                                                float peakOutDeviations, float peakOutFloor,
                                                std::int32_t bridgePivotCount, std::int32_t id,
                                                double minPeakHistogram) {
    zorvi::ZorviParams p;
    p.swingBars = swingBars;
    // Only the lowest byte counts: 256 reads as false, 257 as true.
    p.swingFlag = frame::boolArg(swingFlag);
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
    // The lambda refers to the local p, and Zorvi's constructor copies it into its own const
    // member, so the parameters stay fixed for the life of the instance.
    return frame::initInstance(registry, [&] { return std::make_unique<Zorvi>(id, p); });
}

FRAME_EXPORT std::int32_t FRAME_CALL Zorvi_DATA(float open, float high, float low, float close,
                                                std::int32_t bar, std::int32_t id) {
    return frame::storeBar(registry, id, bar, open, high, low, close);
}

FRAME_EXPORT std::int32_t FRAME_CALL Zorvi_CALC(std::int32_t bar, std::int32_t id) {
    return frame::calcBar(registry, id, bar);
}

// Written by the computation of a completed bar only; a repeated CALC on the forming bar leaves it
// as it was.
FRAME_EXPORT std::int32_t FRAME_CALL Zorvi_PeakOut(std::int32_t id) {
    return result<std::int32_t>(id, [](const Zorvi& z) { return flag(z.peakOut); });
}

// The age in bars of the peak reported as a peak-out, -1 when none is.
FRAME_EXPORT std::int32_t FRAME_CALL Zorvi_ZorviP(std::int32_t id) {
    // Before the first computation the field still holds its initial 0.0, so this reads 0 and not
    // -1.
    return result<std::int32_t>(id, [](const Zorvi& z) { return truncated(z.peakOutAge); });
}

FRAME_EXPORT std::int32_t FRAME_CALL Zorvi_PosD(std::int32_t id) {
    return result<std::int32_t>(id, [](const Zorvi& z) { return flag(z.posD); });
}

FRAME_EXPORT std::int32_t FRAME_CALL Zorvi_NegD(std::int32_t id) {
    return result<std::int32_t>(id, [](const Zorvi& z) { return flag(z.negD); });
}

FRAME_EXPORT std::int32_t FRAME_CALL Zorvi_IsBridging(std::int32_t id) {
    return result<std::int32_t>(id, [](const Zorvi& z) { return flag(z.isBridging); });
}

FRAME_EXPORT std::int32_t FRAME_CALL Zorvi_Alert(std::int32_t id) {
    return result<std::int32_t>(id, [](const Zorvi& z) { return flag(z.alert); });
}

// Both kinds of CALC renew this value, but a warm-up run does not: it then keeps what an earlier
// forming-bar run left, or the initial 0.0.
FRAME_EXPORT float FRAME_CALL Zorvi_KXZorvival(std::int32_t id) {
    return result<float>(id, [](const Zorvi& z) { return z.lastHistogram; });
}

// Renewed by each main run whether or not a divergence was found, so PosD and NegD tell if the
// pair is meaningful.
FRAME_EXPORT float FRAME_CALL Zorvi_DivergeStart(std::int32_t id) {
    return result<float>(id, [](const Zorvi& z) { return z.divergeStart; });
}

FRAME_EXPORT float FRAME_CALL Zorvi_DivergeEnd(std::int32_t id) {
    return result<float>(id, [](const Zorvi& z) { return z.divergeEnd; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Zorvi_HPeak(std::int32_t id) {
    return result<std::int32_t>(id, [](const Zorvi& z) { return flag(z.hPeak); });
}

FRAME_EXPORT float FRAME_CALL Zorvi_PPeak(std::int32_t id) {
    return result<float>(id, [](const Zorvi& z) { return z.hPeak ? 1.0f : 0.0f; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Zorvi_DeleteLastTL(std::int32_t id) {
    return result<std::int32_t>(id, [](const Zorvi& z) { return flag(z.deleteLastTL); });
}

// 1.0 when the completed bar's record carries the expected bar number, 0.0 when it does not and
// after a repeated CALC.
FRAME_EXPORT float FRAME_CALL Zorvi_Newbar(std::int32_t id) {
    return result<float>(id, [](const Zorvi& z) { return z.newbar; });
}

// Read from the divergence state, not from a field cleared for each bar, so it outlasts the bar
// that set it.
FRAME_EXPORT std::int32_t FRAME_CALL Zorvi_DivConfirmBar(std::int32_t id) {
    return result<std::int32_t>(id, [](const Zorvi& z) { return z.divConfirmBar(); });
}
