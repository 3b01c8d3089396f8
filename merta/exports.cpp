// The merta export table.
#include "frame/export_helpers.h"
#include "merta/exports.h"
#include "merta/merta.h"

using merta::Merta;

namespace {
// The one store of instances behind the exports: INIT hands it a new instance, and the other
// exports find theirs in it by identifier.
frame::Registry<Merta> registry;

// A result read through the instance named by id; 0 (or 0.0) for an unknown
// identifier.
template <class Result, class Read>
Result result(std::int32_t id, Read&& read) {
    // The fallback has the export's own result type, and the cast brings the member read to that
    // type. The instance is passed as const, so a getter cannot change it by accident.
    return frame::withInstance(registry, id, Result{0}, [&](const Merta& m) { return static_cast<Result>(read(m)); });
}

// Flags leave the library as 32-bit integers, so each bool is turned into exactly 1 or 0.
std::int32_t flag(bool value) { return value ? 1 : 0; }
}  // namespace

// Arguments arrive by position, and id stands before the last parameter, minPeakHeight, not at the
// end. Copying them by name into the parameter struct keeps the order of that struct's fields
// independent of the export's signature.
FRAME_EXPORT std::int32_t FRAME_CALL Merta_INIT(std::int32_t swingBars, std::int32_t swingFlag, std::int32_t param3,
                                                std::int32_t param4, std::int32_t strengthMinLength,
                                                std::int32_t strengthMaxLength, std::int32_t alignBars,
                                                std::int32_t confirmLookback, float minPeakDepth,
                                                float oscillatorScale, float trendLineTolerance,
                                                float peakOutDeviations, float param13, float peakOutFloor,
                                                std::int32_t id, std::int32_t minPeakHeight) {
    merta::MertaParams p;
    p.swingBars = swingBars;
    // The host passes a 32-bit integer; its description of this parameter says that only the
    // lowest byte counts, so the conversion goes through the frame's helper and not a plain
    // comparison.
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
    p.param13 = param13;
    p.peakOutFloor = peakOutFloor;
    p.minPeakHeight = minPeakHeight;
    // The frame decides when the instance is built. The lambda holds id and p by reference, so it
    // has to run before INIT returns.
    return frame::initInstance(registry, [&] { return std::make_unique<Merta>(id, p); });
}

FRAME_EXPORT std::int32_t FRAME_CALL Merta_DATA(float open, float high, float low, float close,
                                                std::int32_t bar, std::int32_t id) {
    // The helper wants id and bar ahead of the prices, the reverse of the export. Both are 32-bit
    // integers, so swapping them would compile without a warning.
    return frame::storeBar(registry, id, bar, open, high, low, close);
}

FRAME_EXPORT std::int32_t FRAME_CALL Merta_CALC(std::int32_t bar, std::int32_t id) {
    // Here too the identifier goes first, while the export takes the bar first.
    return frame::calcBar(registry, id, bar);
}

// This getter and those below compute nothing: they read what the instance holds at the time of
// the call, so a caller wanting a bar's values reads them after its CALC and before feeding the
// next bar.
FRAME_EXPORT float FRAME_CALL Merta_PeakOutHisto(std::int32_t id) {
    return result<float>(id, [](const Merta& m) { return m.peakOutHisto; });
}

// Despite the name, the host's description reads this value as a number of bars back to a swing
// extreme, not as a price.
FRAME_EXPORT float FRAME_CALL Merta_PeakOutPrice(std::int32_t id) {
    return result<float>(id, [](const Merta& m) { return m.peakOutPrice; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Merta_PosD(std::int32_t id) {
    return result<std::int32_t>(id, [](const Merta& m) { return flag(m.posD); });
}

FRAME_EXPORT std::int32_t FRAME_CALL Merta_NegD(std::int32_t id) {
    return result<std::int32_t>(id, [](const Merta& m) { return flag(m.negD); });
}

FRAME_EXPORT std::int32_t FRAME_CALL Merta_IsBridging(std::int32_t id) {
    return result<std::int32_t>(id, [](const Merta& m) { return flag(m.isBridging); });
}

// Reads a member of its own and does not combine posD and negD here, so Merta has to keep the
// three in agreement.
FRAME_EXPORT std::int32_t FRAME_CALL Merta_Alert(std::int32_t id) {
    return result<std::int32_t>(id, [](const Merta& m) { return flag(m.alert); });
}

// The export's name differs from the member behind it, lastOscillator; renaming the export would
// break hosts that bind it by name.
FRAME_EXPORT float FRAME_CALL Merta_KXMertaval(std::int32_t id) {
    return result<float>(id, [](const Merta& m) { return m.lastOscillator; });
}

FRAME_EXPORT float FRAME_CALL Merta_LocalVal(std::int32_t id) {
    return result<float>(id, [](const Merta& m) { return m.localVal; });
}

FRAME_EXPORT float FRAME_CALL Merta_GlobalVal(std::int32_t id) {
    return result<float>(id, [](const Merta& m) { return m.globalVal; });
}

FRAME_EXPORT float FRAME_CALL Merta_DivergeStart(std::int32_t id) {
    return result<float>(id, [](const Merta& m) { return m.divergeStart; });
}

FRAME_EXPORT float FRAME_CALL Merta_DivergeEnd(std::int32_t id) {
    return result<float>(id, [](const Merta& m) { return m.divergeEnd; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Merta_HPeak(std::int32_t id) {
    return result<std::int32_t>(id, [](const Merta& m) { return flag(m.hPeak); });
}

// The value is kept between swing events, so a nonzero reading does not by itself mean that this
// bar brought one.
FRAME_EXPORT float FRAME_CALL Merta_PPeak(std::int32_t id) {
    return result<float>(id, [](const Merta& m) { return m.pPeak; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Merta_DeleteLastTL(std::int32_t id) {
    return result<std::int32_t>(id, [](const Merta& m) { return flag(m.deleteLastTL); });
}

FRAME_EXPORT float FRAME_CALL Merta_Newbar(std::int32_t id) {
    return result<float>(id, [](const Merta& m) { return m.newbar; });
}

// The one getter that calls a method instead of reading a member. The bar it gives is kept, so a
// new confirmation shows as a change of value.
FRAME_EXPORT std::int32_t FRAME_CALL Merta_DivConfirmBar(std::int32_t id) {
    return result<std::int32_t>(id, [](const Merta& m) { return m.divConfirmBar(); });
}
