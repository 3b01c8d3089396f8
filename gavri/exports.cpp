// The gavri export table.
#include "frame/export_helpers.h"
#include "gavri/exports.h"
#include "gavri/gavri.h"

using gavri::Gavri;

namespace {
// Holds the instances behind the exports: INIT hands it a new one, and DATA, CALC and the getters
// pass it to the frame helpers together with the id.
frame::Registry<Gavri> registry;

// An output of the engine's last computation, read through the instance
// named by id; `missing` for an unknown identifier.
template <class Result, class Read>
Result output(std::int32_t id, Result missing, Read&& read) {
    // The return type is deduced from missing, so -1 makes an integer getter and -1.0f a float
    // one. The instance is read as const: a getter call does not step the engine.
    return frame::withInstance(registry, id, missing, [&](const Gavri& g) { return read(g.engine().event()); });
}
}  // namespace

FRAME_EXPORT std::int32_t FRAME_CALL Gavri_INIT(std::int32_t swingBars, std::int32_t useInsideBars,
                                                std::int32_t id) {
    // Construction sits in a lambda, so frame::initInstance controls when it runs. The id goes
    // into the instance itself as well.
    return frame::initInstance(registry,
                               [&] { return std::make_unique<Gavri>(id, swingBars, frame::boolArg(useInsideBars)); });
}

FRAME_EXPORT std::int32_t FRAME_CALL Gavri_DATA(float open, float high, float low, float close,
                                                std::int32_t bar, std::int32_t id) {
    // The host passes prices first and bar and id last; storeBar takes id and bar first. Bar
    // numbers count from 1, as Gavri::calc expects.
    return frame::storeBar(registry, id, bar, open, high, low, close);
}

FRAME_EXPORT std::int32_t FRAME_CALL Gavri_CALC(std::int32_t bar, std::int32_t id) {
    // Getters read the engine's latest event, so a bar's outputs must be fetched before the next
    // CALC for the same id.
    return frame::calcBar(registry, id, bar);
}

FRAME_EXPORT std::int32_t FRAME_CALL Gavri_PeakCode(std::int32_t id) {
    return output(id, -1, [](const swing::SwingEvent& e) { return e.peakCode; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Gavri_StartBar(std::int32_t id) {
    // The chart takes this as a distance back from the computed bar: with bar 10 computed, a 4
    // means bar 6.
    return output(id, -1, [](const swing::SwingEvent& e) { return e.startBar; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Gavri_EndBar(std::int32_t id) {
    return output(id, -1, [](const swing::SwingEvent& e) { return e.endBar; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Gavri_Start2Bar(std::int32_t id) {
    return output(id, -1, [](const swing::SwingEvent& e) { return e.start2Bar; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Gavri_Start3Bar(std::int32_t id) {
    return output(id, -1, [](const swing::SwingEvent& e) { return e.start3Bar; });
}

FRAME_EXPORT float FRAME_CALL Gavri_StartP(std::int32_t id) {
    // The cast fixes the result at the export's float, whatever type the engine keeps the price
    // in.
    return output(id, -1.0f, [](const swing::SwingEvent& e) { return static_cast<float>(e.startPrice); });
}

FRAME_EXPORT float FRAME_CALL Gavri_Start2P(std::int32_t id) {
    return output(id, -1.0f, [](const swing::SwingEvent& e) { return static_cast<float>(e.start2Price); });
}

FRAME_EXPORT std::int32_t FRAME_CALL Gavri_DeleteLast(std::int32_t id) {
    return output(id, 0, [](const swing::SwingEvent& e) { return e.deleteLast ? 1 : 0; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Gavri_DeleteOld(std::int32_t id) {
    // Bypasses output() because deleteOld() belongs to the engine, while output() hands its reader
    // only the event.
    return frame::withInstance(registry, id, 0, [](const Gavri& g) { return g.engine().deleteOld() ? 1 : 0; });
}
