// A library's whole-series entry: one instance run over a series of bars in
// one call, with every reading of every bar written into the caller's
// columns, exactly as a host feeding each bar once, in order from bar 1,
// reads them through the exports (DATA, CALC, then every getter), bit for
// bit: the same instance built from INIT's arguments, the same store and
// calc, the same readings, a float that is not a number given as the one
// quiet NaN, an exception inside a call giving what that export gives.
// No registry is consulted and nothing is looked up per bar.
//
// A library may have stages that read only the prices computed ahead on a
// worker thread while the calling thread runs the rest (stages_ahead.h): it
// declares, beside its instance type, a function found by argument lookup,
//
//   StagesPlan<Stage> wholeSeriesPlan(Instance&, const SeriesRun&, Preferred) noexcept;
//
// and its instance a takeStage(const Stage*) that the computation of one
// CALC uses in place of computing those stages. A run with such a plan that
// meets an exception in DATA or CALC, or whose worker fails, is made again
// from the start without it, so every run gives the plain run's bits.
//
// A library gets its entry by expanding its table once, after
// FRAME_DEFINE_EXPORTS in its exports.cpp (which defines the readings):
//
//   FRAME_DEFINE_WHOLE_SERIES(ZORVI_EXPORTS)
//
// which defines <namespace>::wholeSeries(const frame::SeriesRun&), a plain
// C++ function (no export of the library: its export list is the table's).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>

#include "frame/export_helpers.h"
#include "frame/export_table.h"
#include "frame/stages_ahead.h"

namespace frame {

// One instance over one series.
struct SeriesRun {
    // INIT's arguments but the identifier, in INIT order, each a value of
    // its declared type (an int32 or flag argument an integer within int32).
    const double* params = nullptr;
    std::size_t paramCount = 0;
    std::int32_t id = 1;  // the identifier INIT is given
    // The multipliers the bar-and-multiplier getters are read at.
    const float* multipliers = nullptr;
    std::size_t multiplierCount = 0;
    // The bars' prices (`open` is not read by a library whose DATA takes
    // high, low and close); bar k + 1 is fed from index k.
    const float* open = nullptr;
    const float* high = nullptr;
    const float* low = nullptr;
    const float* close = nullptr;
    std::size_t bars = 0;
    // One array of `bars` values per column, int32 or float32 as the
    // reading's result: CALC's result, then every getter in export order, a
    // getter that takes a bar and a multiplier once per multiplier.
    void* const* columns = nullptr;
    // The threads the run may use, the calling one included: 0 chooses (at
    // most the machine's cores, fewer for a short series), 1 runs every
    // stage on the calling thread.
    std::size_t threads = 0;
};

// The number of columns a run with `multipliers` multipliers writes.
struct SeriesShape {
    std::size_t params;         // INIT's arguments but the identifier
    std::size_t idGetters;      // getters that take only the identifier
    std::size_t barGetters;     // getters that take a bar and a multiplier
    std::size_t columns(std::size_t multipliers) const { return 1 + idGetters + barGetters * multipliers; }
};

// What a whole-series entry returns: nullptr when the run was made, else why
// not (a text that lives as long as the program).
using SeriesFailure = const char*;

namespace whole_series {

// The run's next INIT argument as its declared type (a flag travels as int32).
template <class T>
T argument(const SeriesRun& run, std::size_t& next) {
    return static_cast<T>(run.params[next++]);
}

// The reading of one getter at one bar, as its export gives it.
template <class Result, class Reading>
Result read(Result none, Reading&& reading) noexcept {
    try {
        if constexpr (std::is_same_v<Result, float>) {
            return canonicalNan(reading());
        } else {
            return reading();
        }
    } catch (...) {
        return none;
    }
}

// The priority of a library's wholeSeriesPlan over the plain one.
struct Plain {};
struct Preferred : Plain {};

// A run whose stages are all computed by the instance.
struct NoPlan {
    explicit operator bool() const { return false; }
    template <class Instance>
    bool beforeCalc(Instance&, std::int32_t) { return true; }
    template <class Instance>
    void afterCalc(Instance&) {}
};

template <class Instance>
NoPlan wholeSeriesPlan(Instance&, const SeriesRun&, Plain) noexcept {
    return {};
}

// Stages computed ahead: CALC(b) for b >= firstBar computes stage b - 1, and
// takes it from the worker; none when the run may use one thread only, has
// no such stage, or the worker cannot be started. makeProducer(first, last,
// threads) makes the worker's producer of stages first ... last, which may
// use threads - 2 threads of its own.
template <class Stage>
class StagesPlan {
public:
    template <class MakeProducer>
    StagesPlan(const SeriesRun& run, std::int32_t firstBar, MakeProducer&& makeProducer) noexcept
        : firstBar_(firstBar) {
        // Starting a thread, and the pauses of a chain of threads on a busy
        // machine, cost as much as a few thousand bars: where the run leaves
        // the choice, a short series is given fewer threads, one under
        // kBarsPerThread bars.
        std::size_t threads = runThreads(run.threads);
        if (run.threads == 0) threads = std::min(threads, 1 + run.bars / kBarsPerThread);
        if (!StagesAhead<Stage>::available() || threads < 2) return;
        const std::int64_t first = firstBar - 1;
        const auto last = static_cast<std::int64_t>(run.bars) - 1;
        if (last < first) return;
        try {
            ahead_ = std::make_unique<StagesAhead<Stage>>(first, last, makeProducer(first, last, threads));
        } catch (...) {
            ahead_.reset();
        }
    }

    explicit operator bool() const { return ahead_ != nullptr; }

    // Hands the instance the stage CALC(bar) computes; false when it cannot
    // be had (the worker failed).
    template <class Instance>
    bool beforeCalc(Instance& instance, std::int32_t bar) {
        if (ahead_ == nullptr || bar < firstBar_) return true;
        const Stage* stage = ahead_->take(static_cast<std::int64_t>(bar) - 1);
        instance.takeStage(stage);
        return stage != nullptr;
    }
    template <class Instance>
    void afterCalc(Instance& instance) {
        if (ahead_ != nullptr) instance.takeStage(nullptr);
    }

private:
    static constexpr std::size_t kBarsPerThread = 4096;

    std::int32_t firstBar_;
    std::unique_ptr<StagesAhead<Stage>> ahead_;
};

}  // namespace whole_series
}  // namespace frame

// The declaration of a library's entry, for code that calls it (the batch
// runner links the library's objects).
#define FRAME_DECLARE_WHOLE_SERIES(ns) \
    namespace ns {                     \
    ::frame::SeriesFailure wholeSeries(const ::frame::SeriesRun& run) noexcept; \
    }

// INIT's arguments as the fields of one aggregate, filled in order from the
// run's parameters (a braced list is evaluated left to right).
#define FRAME_WS_FIELD_(kind, type, name, ...) type name;
#define FRAME_WS_VALUE_param(type) ::frame::whole_series::argument<type>(run, next)
#define FRAME_WS_VALUE_flag(type) ::frame::whole_series::argument<type>(run, next)
#define FRAME_WS_VALUE_instanceId(type) run.id
#define FRAME_WS_VALUE_(kind, type, name, ...) FRAME_WS_VALUE_##kind(type),
#define FRAME_WS_BUILD_ARG_(kind, type, name, ...) , FRAME_TABLE_BUILD_ARG_##kind(arguments.name)
#define FRAME_WS_COUNT_param 1
#define FRAME_WS_COUNT_flag 1
#define FRAME_WS_COUNT_instanceId 0
#define FRAME_WS_COUNT_PARAM_(kind, ...) +FRAME_WS_COUNT_##kind
#define FRAME_WS_COUNT_id_(name, result, shape, ...) +FRAME_WS_IS_ID_##shape
#define FRAME_WS_COUNT_bar_(name, result, shape, ...) +FRAME_WS_IS_BAR_##shape
#define FRAME_WS_IS_ID_id 1
#define FRAME_WS_IS_ID_bar 0
#define FRAME_WS_IS_BAR_id 0
#define FRAME_WS_IS_BAR_bar 1

#define FRAME_WS_STORE_(name, prices) instance.store(FRAME_WS_PRICES_##prices, bar);
#define FRAME_WS_PRICES_OHLC run.open[k], run.high[k], run.low[k], run.close[k]
#define FRAME_WS_PRICES_HLC run.high[k], run.low[k], run.close[k]

// One getter's columns at bar k.
#define FRAME_WS_GETTER_id(name, result, none)                                                       \
    static_cast<result*>(*out++)[k] = ::frame::whole_series::read(                                   \
        static_cast<result>(none), [&] { return frame_ws_readings::name(instance); });
#define FRAME_WS_GETTER_bar(name, result, none)                                                      \
    for (std::size_t m = 0; m < run.multiplierCount; ++m) {                                          \
        const float multiplier = run.multipliers[m];                                                 \
        static_cast<result*>(*out++)[k] = ::frame::whole_series::read(                               \
            static_cast<result>(none), [&] { return frame_ws_readings::name(instance, bar, multiplier); }); \
    }
#define FRAME_WS_GETTER_(name, result, shape, none, ...) FRAME_WS_GETTER_##shape(name, result, none)

// <namespace>::wholeSeriesShape and <namespace>::wholeSeries(run): see the
// top of this file. The readings must be defined (FRAME_DEFINE_EXPORTS).
#define FRAME_DEFINE_WHOLE_SERIES(TABLE)                                                              \
    namespace FRAME_TABLE_NAMESPACE(TABLE) {                                                          \
    inline constexpr ::frame::SeriesShape wholeSeriesShape{                                           \
        0 FRAME_TABLE_ARGS(TABLE, FRAME_WS_COUNT_PARAM_), 0 FRAME_TABLE_GETTERS(TABLE, FRAME_WS_COUNT_id_), \
        0 FRAME_TABLE_GETTERS(TABLE, FRAME_WS_COUNT_bar_)};                                           \
    ::frame::SeriesFailure wholeSeries(const ::frame::SeriesRun& run) noexcept {                      \
        namespace frame_ws_readings = FRAME_TABLE_NAMESPACE(TABLE)::readings;                         \
        if (run.paramCount != wholeSeriesShape.params) return "wrong number of parameters";           \
        if (run.bars > static_cast<std::size_t>(INT32_MAX)) return "more bars than int32 numbers";    \
        try {                                                                                         \
            struct Arguments {                                                                        \
                FRAME_TABLE_ARGS(TABLE, FRAME_WS_FIELD_)                                              \
            };                                                                                        \
            std::size_t next = 0;                                                                     \
            const Arguments arguments{FRAME_TABLE_ARGS(TABLE, FRAME_WS_VALUE_)};                      \
            const auto build = [&] {                                                                  \
                return FRAME_TABLE_BUILD(TABLE)(                                                      \
                    FRAME_TABLE_DROP_FIRST(FRAME_TABLE_ARGS(TABLE, FRAME_WS_BUILD_ARG_)));            \
            };                                                                                        \
            const auto built = build();                                                               \
            const auto runBars = [&](FRAME_TABLE_INSTANCE(TABLE)& instance, auto& plan) -> bool {              \
                const bool planned = static_cast<bool>(plan);                                                 \
                for (std::size_t k = 0; k < run.bars; ++k) {                                                  \
                    const auto bar = static_cast<std::int32_t>(k + 1);                                        \
                    try {                                                                                     \
                        FRAME_TABLE_DATA(TABLE, FRAME_WS_STORE_)                                              \
                    } catch (...) {                                                                           \
                        if (planned) return false;                                                            \
                    }                                                                                         \
                    void* const* out = run.columns;                                                           \
                    std::int32_t calcResult = -1;                                                             \
                    if (!plan.beforeCalc(instance, bar)) return false;                                        \
                    try {                                                                                     \
                        calcResult = instance.calc(bar);                                                      \
                    } catch (...) {                                                                           \
                        if (planned) return false;                                                            \
                    }                                                                                         \
                    plan.afterCalc(instance);                                                                 \
                    static_cast<std::int32_t*>(*out++)[k] = calcResult;                                       \
                    FRAME_TABLE_GETTERS(TABLE, FRAME_WS_GETTER_)                                              \
                }                                                                                             \
                return true;                                                                                  \
            };                                                                                                \
            {                                                                                                 \
                using ::frame::whole_series::wholeSeriesPlan;                                                 \
                auto plan = wholeSeriesPlan(*built, run, ::frame::whole_series::Preferred{});                 \
                if (runBars(*built, plan)) return nullptr;                                                    \
            }                                                                                                 \
            /* the planned run met an exception: made again, plainly */                                      \
            const auto again = build();                                                                       \
            ::frame::whole_series::NoPlan none;                                                               \
            runBars(*again, none);                                                                            \
            return nullptr;                                                                           \
        } catch (const std::bad_alloc&) {                                                             \
            return "out of memory";                                                                   \
        } catch (...) {                                                                               \
            return "the instance could not be built";                                                 \
        }                                                                                             \
    }                                                                                                 \
    }
