#include "talvo/talvo.h"

#include <algorithm>
#include <optional>

#include "frame/room.h"
#include "oscillator/calc_protocol.h"
#include "oscillator/oscillator_step.h"
#include "talvo/stretched_permission.h"

namespace talvo {

Talvo::Talvo(std::int32_t id, const TalvoParams& params)
    : id(id), params(params), swing_(kSwingOptions, params.swingBars, params.useInsideBars, series_) {
    // The first room for the marks and the pivot lists is made with the
    // instance, not by its first computations: enough for a few years of
    // daily bars (a swing event files about one pivot per side every few
    // bars, a first entry far fewer).
    marks_.cover(static_cast<std::int64_t>(kFirstMarkRoom));
    marksCover_ = kFirstMarkRoom;
    highPivots_.reserve(kFirstPivotRoom);
    lowPivots_.reserve(kFirstPivotRoom);
    longEntryPivots_.reserve(kFirstPivotRoom / 4);
    shortEntryPivots_.reserve(kFirstPivotRoom / 4);
}

namespace {

// New bars and provisional bars from 3; a bar below the latest CALC's is
// computed provisionally.
constexpr oscillator::CalcProtocol kTalvoCalc{3, 3, true};

}  // namespace

std::int32_t Talvo::calc(std::int32_t b) {
    const auto run = [this](std::int32_t n, bool final) -> std::optional<std::int32_t> {
        const std::int32_t result = compute(n, final);
        if (result < 0) return std::nullopt;
        Newbar = final;
        return result;
    };
    return oscillator::runCalc(
        kTalvoCalc, b, lastCalcBar_, [&](std::int32_t completed) { return run(completed, true); },
        [&](std::int32_t forming) { return run(forming, false); });
}

std::int32_t Talvo::classify(std::int64_t position) const {
    return swing_.classify(static_cast<std::int32_t>(position));
}

SwingEventView Talvo::stepSwing(std::int64_t position) {
    const swing::SwingEvent event = swing_.compute(static_cast<std::int32_t>(position));
    SwingEventView e;
    e.found = event.eventFound;
    if (!e.found) return e;
    e.code = event.peakCode;
    e.startBar = event.startBar;
    e.start2Bar = event.start2Bar;
    e.start3Bar = event.start3Bar;
    e.deleteLast = event.deleteLast;
    e.lowPivot = swing_.lowPivot().position;  // the working pivots, committed by the step
    e.highPivot = swing_.highPivot().position;
    return e;
}

void Talvo::runOscillator(std::int64_t position) {
    // Record n at position n - 1, the previous bars and the windows just
    // before it, whether or not the series was fed in order. Every position
    // the step reads lies before the bar, so its records exist; were one
    // missing, the bar would read as one whose stages have not run.
    const std::int32_t n = frame::barNumberOf(position);
    const auto result = ahead_ != nullptr ? ahead_->step
                                          : oscillator::oscillatorStep<oscillator::OscillatorMode::Histogram>(
                                                series_, oscillator::kTalvoOscillator,
                                                oscillator::StepPositions::aligned(n), &strengths_);
    oscillator::storeResult(series_[static_cast<std::size_t>(position)], result.value_or(oscillator::OscillatorResult{}));
}

void Talvo::makeMoreRoom() {
    // A swing event files at most three pivots in one list, and an entry
    // signal one pivot in each entry list: room is made for the next
    // kPivotRoom computations at once, and counted down by each.
    if (pivotRoom_ == 0) {
        frame::roomFor(highPivots_, 3 * kPivotRoom);
        frame::roomFor(lowPivots_, 3 * kPivotRoom);
        frame::roomFor(longEntryPivots_, kPivotRoom);
        frame::roomFor(shortEntryPivots_, kPivotRoom);
        pivotRoom_ = kPivotRoom;
    }
    --pivotRoom_;
    // Marks at any record, and the carried candidates and extremes of any
    // window: all sized by the series alone, so made again only once it has
    // outgrown the room made last (counted as made only once all of it is).
    // The mark sets are made for twice the positions they held room for
    // (and at least the rest of the 64 positions of the last record's word,
    // and kFirstMarkRoom at first), so that their room grows as seldom as a
    // list's capacity; the candidates and the extremes need no more room
    // once the series is longer than their longest window.
    const std::size_t size = series_.size();
    if (size <= roomFor_) return;
    if (size > marksCover_) {
        const std::size_t cover = std::max({(size | 63) + 1, 2 * marksCover_, kFirstMarkRoom});
        marks_.cover(static_cast<std::int64_t>(cover));
        marksCover_ = cover;
    }
    strengths_.makeRoom(series_, oscillator::kTalvoOscillator);
    const std::int64_t lookback = std::int64_t{params.stride} * params.strideCount;
    if (lookback > kLongestScannedLookback) {
        lookback_.makeRoom(static_cast<std::size_t>(std::min<std::int64_t>(lookback, static_cast<std::int64_t>(size))));
    }
    const auto longest = std::max<std::int64_t>({oscillator::kTalvoOscillator.strengthMaxLength, lookback, 0});
    roomFor_ = static_cast<std::int64_t>(size) > longest ? marksCover_ : size;
}

std::int32_t Talvo::compute(std::int32_t n, bool final) {
    // The record bar number n addresses is the one computed (A). In a series
    // fed in order it carries bar number n, and the previous record P is the
    // one before it; when a bar number was skipped or repeated, the current
    // position is one earlier and P the record before that. Without A or P
    // nothing is computed.
    const std::int64_t position = frame::positionOf(n);
    TalvoBar* const a = series_.at(position);
    if (a == nullptr) return -1;
    const bool aligned = a->bar == n;
    const std::int64_t current = aligned ? position : position - 1;
    const TalvoBar* const p = series_.at(current - 1);
    if (p == nullptr) return -1;
    makeRoom();

    // An outside bar at the swing pivot before it, from the engine's fresh
    // classification (before this computation steps it).
    const OutsideBars outside =
        outsideBars(series_, position, [this](std::int64_t at) { return classify(at); });
    OutsideReversal = outside.reversal;
    OutsideSame = outside.same;

    // The bar's colour and move against P.
    const Direction direction = barDirection(*a, *p, params.useInsideBars);

    // A final computation steps the swing engine, files the event's pivots,
    // and withdraws the mark of a swing whose pivot moved.
    EventMarks event;
    if (final) {
        event = marks_.readEvent(series_, position, stepSwing(position), highPivots_, lowPivots_);
        if (event.deleteLast) marks_.withdraw(series_, current, event.eventUp);
    }

    // The trend stochastic, then the stretched stochastic and the
    // permissions it grants (a close not above 0 is replaced from here on).
    trendStochastic(series_, position, current);

    const Permission permission =
        stretchedPermission(series_, position, params.stride, params.strideCount, p, series_.at(current - 2),
                            &lookback_);

    // The momentum oscillator, whose averages only a final computation keeps.
    const Momentum m = momentumOscillator(series_, position, momentum_);
    if (final) momentum_ = m.averages;

    runOscillator(position);

    // The vote of the stochastic, the histogram and the momentum, graded
    // into the permission levels.
    const Vote vote = trendVote(a->stoK, a->stoD, a->histogram, m.value);
    Lperm1 = vote.up && permission.longSide;
    Lperm2 = vote.up && !permission.longSide;
    Sperm1 = vote.down && permission.shortSide;
    Sperm2 = vote.down && !permission.shortSide;
    Lperm3 = false;
    Sperm3 = false;
    UpC = direction.upC;
    DownC = direction.downC;

    // Entry rules (final only), the bar's entry marks, the entry pivot lists
    // with FirstSignal, the distances to the latest marks, and the buy state
    // the next final computation reads.
    const EntryInputs inputs{direction, vote, Lperm1, Lperm2, Sperm1, Sperm2, outside};
    EntrySignals signals;
    if (final) {
        signals = entryRules(series_, position, inputs, previousBuy_,
                             OutsideEntry{params.longOutsideEntry, params.shortOutsideEntry}, marks_);
    }
    Lbuy = signals.lbuy;
    V81_Lenter = signals.lenter;
    Sbuy = signals.sbuy;
    V81_Senter = signals.senter;

    // The bar's own swing marks (none in a provisional computation) and
    // entry marks. Nothing above reads the marks of the bar itself: the
    // entry rules look back from the bar before it.
    marks_.markBar(series_, position, event, V81_Lenter, V81_Senter);

    FirstSignal = firstSignal(FirstSignal, signals, lowPivots_, highPivots_, longEntryPivots_, shortEntryPivots_);

    const std::int64_t reach = markReach(params.stride, params.strideCount);
    const std::int64_t high = marks_.highPeakDistance(position, reach);
    const std::int64_t low = marks_.lowPeakDistance(position, reach);
    HPeak = high < 0 ? -42.0f : static_cast<float>(high);
    LPeak = low < 0 ? -42.0f : static_cast<float>(low);

    if (final) previousBuy_ = buyState(inputs, signals);
    return n > 42 ? 1 : 0;
}

}  // namespace talvo
