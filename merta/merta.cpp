/*
 * Runs one bar at a time through oscillator, swing, peak and divergence steps and leaves the
 * outcome in public fields. A CALC goes either to the full run of the completed bar or to the
 * light run of the forming one. A full run passes its results along through state_ and series_, so
 * the order of its steps matters: swings and pivots first, then the divergence that reads them,
 * and last the record that later bars look back on.
 */
#include "merta/merta.h"

#include "oscillator/calc_protocol.h"
#include "oscillator/store_record.h"

#include <algorithm>

#include "oscillator/bridging.h"
#include "oscillator/peak_out.h"
#include "oscillator/pivot_recording.h"

namespace merta {

using oscillator::OscillatorMode;
using oscillator::StepPositions;

namespace {

constexpr std::int32_t kFirstPeakTest = 69;

oscillator::OscillatorParameters oscillatorParameters(const MertaParams& p) {
    return {p.strengthMinLength, p.strengthMaxLength, p.oscillatorScale, p.peakOutDeviations, p.peakOutFloor};
}

}  // namespace

// Both swing engines are built alike and work on series_; they differ in use. swingA_ feeds swing
// tracking and runs during warm-up too, while swingB_ runs in main runs only and supplies the
// pivots for the bridging test.
Merta::Merta(std::int32_t id, const MertaParams& params)
    : id(id),
      params(params),
      oscillator_(oscillatorParameters(params)),
      peaks_(oscillator::oscillatorPeakOptions(params.minPeakDepth, params.minPeakHeight)),
      // The outside-bar look-back runs while F is below alignBars, and an
      // outside bar takes no marks back.
      tracking_{params.alignBars, false},
      divergence_{&MertaBar::oscillator, params.alignBars, params.confirmLookback, params.trendLineTolerance},
      swingA_(kSwingOptions, params.swingBars, params.swingFlag, series_),
      swingB_(kSwingOptions, params.swingBars, params.swingFlag, series_) {}

// With strengthMaxLength 50 and confirmLookback 90 this gives max(67, 50, 91) = 91, so stage 92 is
// the first main run. The sum is taken in 64 bits so a huge lookback cannot overflow.
std::int64_t Merta::lastWarmUpStage() const {
    return std::max<std::int64_t>({67, params.strengthMaxLength, std::int64_t{params.confirmLookback} + 1});
}

// With an earlier bar in lastCalcBar_, calc(10) runs stage 9, the record at position 8; a second
// calc(10) goes to computeForming(10).
std::int32_t Merta::calc(std::int32_t bar) {
    return oscillator::provisionalCalc(
        bar, lastCalcBar_, [this](std::int32_t n) { return computeBar(n); },
        [this](std::int32_t forming) { return computeForming(forming); });
}

bool Merta::computeForming(std::int32_t bar) {
    const auto step = oscillator::oscillatorStep<OscillatorMode::Levels>(series_, oscillator_,
                                                                     StepPositions::aligned(bar), &strengths_);
    if (!step) return false;
    lastOscillator = step->core.oscillator;
    deleteLastTL = false;
    newbar = 0.0f;
    return true;
}

std::optional<std::int32_t> Merta::computeBar(std::int32_t n) {
    const MertaBar* computed = series_.at(std::int64_t{n} - 1);
    // Giving nothing makes CALC return -1 with lastCalcBar_ unmoved, so the same bar can be tried
    // again.
    if (computed == nullptr) return std::nullopt;
    const bool aligned = computed->bar == n;
    const StepPositions at = aligned ? StepPositions::aligned(n) : StepPositions::shifted(n);
    const auto step = oscillator::oscillatorStep<OscillatorMode::Levels>(series_, oscillator_, at, &strengths_);
    if (!step) return std::nullopt;
    const float o = step->core.oscillator;
    const float a = step->levels.oscillatorAbs;
    oscillator::makeRoomForStage(series_, state_, peaks_, n);

    peakOutHisto = -1.0f;
    peakOutPrice = -1.0f;
    posD = negD = isBridging = alert = hPeak = deleteLastTL = false;
    newbar = aligned ? 1.0f : 0.0f;
    if (aligned) {
        state_.swingLowChanged = false;
        state_.swingHighChanged = false;
    }
    const std::int32_t position = n - 1;

    if (n <= lastWarmUpStage()) {
        const oscillator::EventFlags flagsA = oscillator::EventFlags::of(swingA_.compute(position));
        oscillator::clearMarks(series_, state_, flagsA.replaced, flagsA.eventHigh, at.w);
        oscillator::storeRecord(series_, state_, position, *step, 0, flagsA, oscillator::EventFlags{});
        return -1;
    }

    std::int32_t direction = 0;
    // When the other warm-up terms are at most 67, stage 68 is already a main run but has no peak
    // test, so direction stays 0.
    if (n >= kFirstPeakTest) direction = peaks_.run<OscillatorMode::Levels>(series_, a, at.p1, n, state_);
    const oscillator::EventFlags flagsA = oscillator::EventFlags::of(swingA_.compute(position));
    const oscillator::FixedSwings fixed = oscillator::trackSwings(series_, state_, flagsA, n, tracking_);
    oscillator::clearMarks(series_, state_, flagsA.replaced, flagsA.eventHigh, at.w);
    const oscillator::EventFlags flagsB = oscillator::EventFlags::of(swingB_.compute(position));
    oscillator::recordPivot(state_, flagsB, swingB_.event().startBar, n);
    // The oscillator is passed as o because the bar's record receives it only in storeRecord
    // below.
    const oscillator::Divergence d =
        oscillator::findDivergence(series_, state_, divergence_, fixed, direction, o, n, at.w);
    deleteLastTL = oscillator::replaceTrendLine(series_, state_, d, n);
    // Must follow replaceTrendLine, which sets the lastDivStartBar that bridges takes as the start
    // of the swing.
    isBridging = oscillator::bridges(series_, state_, d, kBridgePivotCount);
    posD = d.posD;
    negD = d.negD;

    lastOscillator = o;
    alert = posD || negD;
    divergeStart = static_cast<float>(d.earlierPeak);
    divergeEnd = static_cast<float>(d.laterPeak);
    hPeak = direction != 0;

    const oscillator::LevelPeakOut out = oscillator::levelPeakOut(series_, at.w, n, d.setup, state_, pPeak);
    pPeak = out.pPeak;
    peakOutHisto = out.peakOutHisto;
    peakOutPrice = out.peakOutPrice;

    // A main run stores no swing marks and leaves the peak-out report as it was.
    oscillator::storeRecord(series_, state_, position, *step, d.setup, flagsA, flagsB, {false, false});
    // The band the oscillator must leave to count as extreme, on its own
    // side of zero.
    const MertaBar& stored = series_[static_cast<std::size_t>(position)];
    // Zero counts as the negative side. An oscillator of -3 with levels 2 and 5 gives localVal -2
    // and globalVal -5.
    const bool positive = stored.oscillator > 0.0f;
    localVal = positive ? stored.lowerLevel : -stored.lowerLevel;
    globalVal = positive ? stored.upperLevel : -stored.upperLevel;
    return 1;
}

}  // namespace merta
