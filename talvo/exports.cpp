// The talvo export table.
#include "frame/export_helpers.h"
#include "talvo/exports.h"
#include "talvo/talvo.h"

using talvo::Talvo;

namespace {
// Lets a host drive Talvo objects through plain functions that carry an int32 id. INIT gathers its
// loose arguments into a TalvoParams and gives the registry a way to build the object; DATA and
// CALC pass a bar on to the frame helpers. The other exports compute nothing: they look the
// instance up and copy out one field. All of them share this one registry, so an id has to go
// through INIT first, and a bar through DATA and then CALC before the getters describe it.
frame::Registry<Talvo> registry;

// A boolean result of the instance named by id as 0 or 1; 0 for an unknown
// identifier.
template <class Read>
std::int32_t flag(std::int32_t id, Read&& read) {
    // A 0 can mean either a false result or an id the registry does not hold; the caller cannot
    // tell the two apart here.
    return frame::withInstance(registry, id, std::int32_t{0}, [&](const Talvo& t) { return read(t) ? 1 : 0; });
}

// A float result; 0.0 for an unknown identifier.
template <class Read>
float number(std::int32_t id, Read&& read) {
    // Prices must come through here and not through flag(), which would turn 101.25 into 1.
    return frame::withInstance(registry, id, 0.0f, [&](const Talvo& t) { return read(t); });
}
}  // namespace

// All the arguments are int32, so two swapped ones still compile: position alone ties a value to
// its option. The count comes before the stride here, while stretchedPermission takes the stride
// first.
FRAME_EXPORT std::int32_t FRAME_CALL Talvo_INIT(std::int32_t swingBars, std::int32_t strideCount, std::int32_t stride,
                                                std::int32_t option4, std::int32_t option5, std::int32_t option6,
                                                std::int32_t useInsideBars, std::int32_t option8,
                                                std::int32_t option9, std::int32_t option10, std::int32_t option11,
                                                std::int32_t longOutsideEntry, std::int32_t shortOutsideEntry,
                                                std::int32_t id) {
    // Numeric options are passed on as given, with no range check at this point. A stride or
    // strideCount below 1 is dealt with in stretchedPermission, which then grants neither
    // permission.
    talvo::TalvoParams p;
    p.swingBars = swingBars;
    p.strideCount = strideCount;
    p.stride = stride;
    p.option4 = option4;
    p.option5 = frame::boolArg(option5);
    p.option6 = option6;
    p.useInsideBars = frame::boolArg(useInsideBars);
    p.option8 = frame::boolArg(option8);
    p.option9 = option9;
    p.option10 = option10;
    p.option11 = frame::boolArg(option11);
    p.longOutsideEntry = frame::boolArg(longOutsideEntry);
    p.shortOutsideEntry = frame::boolArg(shortOutsideEntry);
    // The lambda refers to id and p in this call's own frame, so it may run only before INIT
    // returns.
    return frame::initInstance(registry, [&] { return std::make_unique<Talvo>(id, p); });
}

// The bar number arrives after the four prices but goes to storeBar ahead of them; keep the two
// orders apart when editing.
FRAME_EXPORT std::int32_t FRAME_CALL Talvo_DATA(float open, float high, float low, float close,
                                                std::int32_t bar, std::int32_t id) {
    return frame::storeBar(registry, id, bar, open, high, low, close);
}

// The result is calcBar's status for the bar, not a trading signal; the host description lists 1,
// 0 and -1 for it. Signals are fetched through the getters.
FRAME_EXPORT std::int32_t FRAME_CALL Talvo_CALC(std::int32_t bar, std::int32_t id) {
    return frame::calcBar(registry, id, bar);
}

FRAME_EXPORT std::int32_t FRAME_CALL Talvo_UpC(std::int32_t id) {
    return flag(id, [](const Talvo& t) { return t.UpC; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Talvo_DownC(std::int32_t id) {
    return flag(id, [](const Talvo& t) { return t.DownC; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Talvo_Lperm1(std::int32_t id) {
    return flag(id, [](const Talvo& t) { return t.Lperm1; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Talvo_Lperm2(std::int32_t id) {
    return flag(id, [](const Talvo& t) { return t.Lperm2; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Talvo_Lperm3(std::int32_t id) {
    return flag(id, [](const Talvo& t) { return t.Lperm3; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Talvo_Lbuy(std::int32_t id) {
    return flag(id, [](const Talvo& t) { return t.Lbuy; });
}

FRAME_EXPORT float FRAME_CALL Talvo_HPeak(std::int32_t id) {
    return number(id, [](const Talvo& t) { return t.HPeak; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Talvo_V81_Lenter(std::int32_t id) {
    return flag(id, [](const Talvo& t) { return t.V81_Lenter; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Talvo_Sperm1(std::int32_t id) {
    return flag(id, [](const Talvo& t) { return t.Sperm1; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Talvo_Sperm2(std::int32_t id) {
    return flag(id, [](const Talvo& t) { return t.Sperm2; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Talvo_Sperm3(std::int32_t id) {
    return flag(id, [](const Talvo& t) { return t.Sperm3; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Talvo_Sbuy(std::int32_t id) {
    return flag(id, [](const Talvo& t) { return t.Sbuy; });
}

FRAME_EXPORT float FRAME_CALL Talvo_LPeak(std::int32_t id) {
    return number(id, [](const Talvo& t) { return t.LPeak; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Talvo_V81_Senter(std::int32_t id) {
    return flag(id, [](const Talvo& t) { return t.V81_Senter; });
}

FRAME_EXPORT float FRAME_CALL Talvo_FxRet(std::int32_t id) {
    return number(id, [](const Talvo& t) { return t.FxRet; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Talvo_IsInitSig(std::int32_t id) {
    return flag(id, [](const Talvo& t) { return t.IsInitSig; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Talvo_TBSret(std::int32_t id) {
    return flag(id, [](const Talvo& t) { return t.TBSret; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Talvo_Newbar(std::int32_t id) {
    return flag(id, [](const Talvo& t) { return t.Newbar; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Talvo_OutsideReversal(std::int32_t id) {
    return flag(id, [](const Talvo& t) { return t.OutsideReversal; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Talvo_OutsideSame(std::int32_t id) {
    return flag(id, [](const Talvo& t) { return t.OutsideSame; });
}

FRAME_EXPORT std::int32_t FRAME_CALL Talvo_FirstSignal(std::int32_t id) {
    return flag(id, [](const Talvo& t) { return t.FirstSignal; });
}
