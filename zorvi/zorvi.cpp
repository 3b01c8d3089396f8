/*
 * Turns each completed bar into a histogram value and, past warm-up, into peak, divergence,
 * bridging and peak-out results. A CALC leads either to the full computation of the bar before or
 * to a histogram-only pass over the forming bar. The full pass runs in a fixed order, histogram,
 * peak test, first swing engine, second engine, divergence, peak-out, because later steps take the
 * results of earlier ones, partly through the shared series_ and state_. Results stay in public
 * fields until the getters read them.
 */
#include "zorvi/zorvi.h"

#include "oscillator/calc_protocol.h"
#include "oscillator/store_record.h"

#include "oscillator/bridging.h"
#include "oscillator/divergence.h"
#include "oscillator/peak_out.h"
#include "oscillator/pivot_recording.h"
#include "oscillator/swing_tracking.h"

namespace zorvi {

using oscillator::OscillatorMode;
using oscillator::StepPositions;

namespace {

// The last warm-up stage, and the first stage that runs the peak test.
constexpr std::int32_t kLastWarmUp = 67;
// Stage 68 falls between the two limits: it is a main run and returns 1, but its direction stays
// 0, so hPeak is false.
constexpr std::int32_t kFirstPeakTest = 69;

oscillator::OscillatorParameters oscillatorParameters(const ZorviParams& p) {
    return {p.strengthMinLength, p.strengthMaxLength, p.oscillatorScale, p.peakOutDeviations, p.peakOutFloor};
}

}  // namespace

// Members are initialised in the order the class declares them, so series_ exists before the two
// engines that receive it.
Zorvi::Zorvi(std::int32_t id, const ZorviParams& params)
    : id(id),
      params(params),
      oscillator_(oscillatorParameters(params)),
      peaks_(oscillator::histogramPeakOptions(params.minPeakDepth, params.strengthMaxLength, params.minPeakHistogram)),
      divergence_{&ZorviBar::histogram, params.alignBars, params.confirmLookback, params.trendLineTolerance},
      swingA_(kSwingOptions, params.swingBars, params.swingFlag, series_),
      swingB_(kSwingOptions, params.swingBars, params.swingFlag, series_) {}

std::int32_t Zorvi::calc(std::int32_t bar) {
    return oscillator::provisionalCalc(
        bar, lastCalcBar_, [this](std::int32_t n) { return computeBar(n); },
        [this](std::int32_t forming) { return computeForming(forming); });
}

bool Zorvi::computeForming(std::int32_t bar) {
    const auto step = oscillator::oscillatorStep<OscillatorMode::Histogram>(series_, oscillator_,
                                                                     StepPositions::aligned(bar), &strengths_);
    if (!step) return false;
    lastHistogram = step->histogram.histogram;
    deleteLastTL = false;
    newbar = 0.0f;
    return true;
}

// For n = 100 the record at position 99 is aligned if it carries bar number 100; otherwise the
// step works with shifted positions.
std::optional<std::int32_t> Zorvi::computeBar(std::int32_t n) {
    const ZorviBar* computed = series_.at(std::int64_t{n} - 1);
    if (computed == nullptr) return std::nullopt;
    const bool aligned = computed->bar == n;
    const StepPositions at = aligned ? StepPositions::aligned(n) : StepPositions::shifted(n);
    const auto step = oscillator::oscillatorStep<OscillatorMode::Histogram>(series_, oscillator_, at, &strengths_);
    if (!step) return std::nullopt;
    const float h = step->histogram.histogram;
    const float a = step->histogram.histogramAbs;
    oscillator::makeRoomForStage(series_, state_, peaks_, n);

    // Cleared ahead of the warm-up return, so that a warm-up run reports no events from an earlier
    // bar.
    peakOutAge = -1.0f;
    peakOut = posD = negD = isBridging = alert = hPeak = deleteLastTL = false;
    newbar = aligned ? 1.0f : 0.0f;
    if (aligned) {
        state_.swingLowChanged = false;
        state_.swingHighChanged = false;
    }
    const std::int32_t position = n - 1;

    // Warm-up still runs the first engine and stores the record, giving later stages their
    // history; the second engine starts at stage 68.
    if (n <= kLastWarmUp) {
        const oscillator::EventFlags flagsA = oscillator::EventFlags::of(swingA_.compute(position));
        oscillator::storeRecord(series_, state_, position, *step, 0, flagsA, oscillator::EventFlags{});
        return -1;
    }

    std::int32_t direction = 0;
    if (n >= kFirstPeakTest) direction = peaks_.run<OscillatorMode::Histogram>(series_, a, at.p1, n, state_);
    const oscillator::EventFlags flagsA = oscillator::EventFlags::of(swingA_.compute(position));
    const oscillator::FixedSwings fixed = oscillator::trackSwings(series_, state_, flagsA, n);
    oscillator::clearMarks(series_, state_, flagsA.replaced, flagsA.eventHigh, at.w);
    const oscillator::EventFlags flagsB = oscillator::EventFlags::of(swingB_.compute(position));
    oscillator::recordPivot(state_, flagsB, swingB_.event().startBar, n);
    const oscillator::Divergence d =
        oscillator::findDivergence(series_, state_, divergence_, fixed, direction, h, n, at.w);
    deleteLastTL = oscillator::replaceTrendLine(series_, state_, d, n);
    isBridging = oscillator::bridges(series_, state_, d, params.bridgePivotCount);
    posD = d.posD;
    negD = d.negD;

    lastHistogram = h;
    alert = posD || negD;
    divergeStart = static_cast<float>(d.earlierPeak);
    divergeEnd = static_cast<float>(d.laterPeak);
    hPeak = direction != 0;

    const oscillator::HistogramPeakOut out =
        oscillator::histogramPeakOut(series_, a, step->histogram.peakOutLevel, n, d.setup, state_);
    peakOut = out.peakOut;
    peakOutAge = out.peakOutAge;

    // Stored last, since the record needs the divergence setup and the flags of both engines.
    oscillator::storeRecord(series_, state_, position, *step, d.setup, flagsA, flagsB);
    return 1;
}

}  // namespace zorvi
