// The expansion of a library's export table (<lib>/export_table.h) into its
// C declarations, its export definitions and the plain C++ readings behind
// its getters. The host's description of a library expands the same table
// (host/library_description.h), and the build takes the export list from it
// (cmake/IndicatorLibrary.cmake), so every export is named in the table only.
//
// A table is one function-like macro taking five row macros, and lists, in
// export order:
//
//   INIT(<Module>_INIT, <namespace>, <instance class>, <build function>)
//   ARG(<kind>, <type>, <name>, "<default>", "<meaning>")   one per INIT argument, in order;
//       kind: param (passed as declared), flag (an int32 slot read as a
//       boolean: the build function receives frame::boolArg of it) or
//       instanceId (the slot of the identifier, written ARG(instanceId, std::int32_t, id))
//   DATA(<Module>_DATA, OHLC | HLC)                         the prices DATA takes
//   CALC(<Module>_CALC)
//   GETTER(<Module>_<Name>, <result>, id | bar, <no instance>, value | boolean,
//          "<meaning>", <drawing>, <reading>)
//       result: std::int32_t or float; `id` takes only the identifier, `bar`
//       a bar number, a multiplier and the identifier; <no instance> is
//       what it returns for an unknown identifier (and when the reading
//       throws); `boolean` reads only 0 or 1; <drawing> is how the chart
//       draws it, a call of host::Describe (overlay(...), partOf(...), ...);
//       <reading> is an expression of `instance` (and of `bar` and
//       `multiplier`), converted to <result>.
//
// The build function (namespace::build(arguments in INIT order)) makes the
// instance and any per-getter conversion a reading calls are the library's
// own code in its exports.cpp; they precede FRAME_DEFINE_EXPORTS there.
//
// The readings are plain functions of the instance, without the registry:
// FRAME_DEFINE_READINGS(TABLE) defines, inline, <namespace>::readings::
// <Module>_<Name>(const Instance& [, bar, multiplier]) for every getter, and
// the exports FRAME_DEFINE_EXPORTS defines call them. Code that runs an
// instance itself (a whole-series entry) reads every getter through them:
// in a source of the library, include its header, define its conversions
// (those of exports.cpp, moved to a header the two share) and expand
// FRAME_DEFINE_READINGS(TABLE), or add the entry to exports.cpp after
// FRAME_DEFINE_EXPORTS, which defines them.
#pragma once

#include <cstdint>

#include "frame/export_abi.h"

#define FRAME_TABLE_NOTHING(...)
#define FRAME_TABLE_DROP_FIRST(...) FRAME_TABLE_DROP_FIRST_(__VA_ARGS__)
#define FRAME_TABLE_DROP_FIRST_(first, ...) __VA_ARGS__

// One part of a table: the rows of one kind, through `row`.
#define FRAME_TABLE_NO_ FRAME_TABLE_NOTHING
#define FRAME_TABLE_INIT(TABLE, row) TABLE(row, FRAME_TABLE_NO_, FRAME_TABLE_NO_, FRAME_TABLE_NO_, FRAME_TABLE_NO_)
#define FRAME_TABLE_ARGS(TABLE, row) TABLE(FRAME_TABLE_NO_, row, FRAME_TABLE_NO_, FRAME_TABLE_NO_, FRAME_TABLE_NO_)
#define FRAME_TABLE_DATA(TABLE, row) TABLE(FRAME_TABLE_NO_, FRAME_TABLE_NO_, row, FRAME_TABLE_NO_, FRAME_TABLE_NO_)
#define FRAME_TABLE_CALC(TABLE, row) TABLE(FRAME_TABLE_NO_, FRAME_TABLE_NO_, FRAME_TABLE_NO_, row, FRAME_TABLE_NO_)
#define FRAME_TABLE_GETTERS(TABLE, row) TABLE(FRAME_TABLE_NO_, FRAME_TABLE_NO_, FRAME_TABLE_NO_, FRAME_TABLE_NO_, row)

// The INIT row's columns.
#define FRAME_TABLE_INIT_NAME_(name, ns, instance, build) name
#define FRAME_TABLE_INIT_NAMESPACE_(name, ns, instance, build) ns
#define FRAME_TABLE_INIT_INSTANCE_(name, ns, instance, build) ns::instance
#define FRAME_TABLE_INIT_BUILD_(name, ns, instance, build) ns::build
#define FRAME_TABLE_INIT_NAME(TABLE) FRAME_TABLE_INIT(TABLE, FRAME_TABLE_INIT_NAME_)
#define FRAME_TABLE_NAMESPACE(TABLE) FRAME_TABLE_INIT(TABLE, FRAME_TABLE_INIT_NAMESPACE_)
#define FRAME_TABLE_INSTANCE(TABLE) FRAME_TABLE_INIT(TABLE, FRAME_TABLE_INIT_INSTANCE_)
#define FRAME_TABLE_BUILD(TABLE) FRAME_TABLE_INIT(TABLE, FRAME_TABLE_INIT_BUILD_)

// INIT's parameter list and the build function's arguments.
#define FRAME_TABLE_PARAM_(kind, type, name, ...) , type name
#define FRAME_TABLE_INIT_PARAMS(TABLE) FRAME_TABLE_DROP_FIRST(FRAME_TABLE_ARGS(TABLE, FRAME_TABLE_PARAM_))
#define FRAME_TABLE_BUILD_ARG_param(name) name
#define FRAME_TABLE_BUILD_ARG_flag(name) ::frame::boolArg(name)
#define FRAME_TABLE_BUILD_ARG_instanceId(name) name
#define FRAME_TABLE_BUILD_ARG_(kind, type, name, ...) , FRAME_TABLE_BUILD_ARG_##kind(name)
#define FRAME_TABLE_BUILD_ARGS(TABLE) FRAME_TABLE_DROP_FIRST(FRAME_TABLE_ARGS(TABLE, FRAME_TABLE_BUILD_ARG_))

// DATA's prices.
#define FRAME_TABLE_PRICE_PARAMS_OHLC float open, float high, float low, float close
#define FRAME_TABLE_PRICE_PARAMS_HLC float high, float low, float close
#define FRAME_TABLE_PRICE_ARGS_OHLC open, high, low, close
#define FRAME_TABLE_PRICE_ARGS_HLC high, low, close

// A getter's parameters as exported, and those its reading takes besides
// the instance.
#define FRAME_TABLE_GETTER_PARAMS_id std::int32_t id
#define FRAME_TABLE_GETTER_PARAMS_bar std::int32_t bar, float multiplier, std::int32_t id
#define FRAME_TABLE_READING_PARAMS_id
#define FRAME_TABLE_READING_PARAMS_bar , [[maybe_unused]] std::int32_t bar, [[maybe_unused]] float multiplier
#define FRAME_TABLE_READING_ARGS_id
#define FRAME_TABLE_READING_ARGS_bar , bar, multiplier

// ---- Declarations (<lib>/exports.h) ----

#define FRAME_TABLE_DECLARE_DATA_(name, prices)                                                           \
    FRAME_EXPORT std::int32_t FRAME_CALL name(FRAME_TABLE_PRICE_PARAMS_##prices, std::int32_t bar, std::int32_t id);
#define FRAME_TABLE_DECLARE_CALC_(name) FRAME_EXPORT std::int32_t FRAME_CALL name(std::int32_t bar, std::int32_t id);
#define FRAME_TABLE_DECLARE_GETTER_(name, result, shape, ...)                                             \
    FRAME_EXPORT result FRAME_CALL name(FRAME_TABLE_GETTER_PARAMS_##shape);
#define FRAME_TABLE_VISIT_GETTER_(name, ...) visit(&::name);

// The C declarations of every export, and <namespace>::exports::
// forEachGetter(visit), which calls visit(&getter) for each getter in
// export order (how a benchmark or a tool reads them all).
#define FRAME_DECLARE_EXPORTS(TABLE)                                                                      \
    FRAME_EXPORT std::int32_t FRAME_CALL FRAME_TABLE_INIT_NAME(TABLE)(FRAME_TABLE_INIT_PARAMS(TABLE));    \
    FRAME_TABLE_DATA(TABLE, FRAME_TABLE_DECLARE_DATA_)                                                    \
    FRAME_TABLE_CALC(TABLE, FRAME_TABLE_DECLARE_CALC_)                                                    \
    FRAME_TABLE_GETTERS(TABLE, FRAME_TABLE_DECLARE_GETTER_)                                               \
    namespace FRAME_TABLE_NAMESPACE(TABLE)::exports {                                                     \
    template <class Visit>                                                                                \
    void forEachGetter([[maybe_unused]] Visit&& visit) {                                                  \
        FRAME_TABLE_GETTERS(TABLE, FRAME_TABLE_VISIT_GETTER_)                                             \
    }                                                                                                     \
    }

// ---- Readings and definitions (<lib>/exports.cpp) ----

#define FRAME_TABLE_READING_(name, result, shape, none, kind, meaning, drawing, ...)                      \
    inline result name(const Instance& instance FRAME_TABLE_READING_PARAMS_##shape) {                     \
        return static_cast<result>(__VA_ARGS__);                                                          \
    }

// <namespace>::readings: every getter's reading as a function of the instance.
#define FRAME_DEFINE_READINGS(TABLE)                                                                      \
    namespace FRAME_TABLE_NAMESPACE(TABLE)::readings {                                                    \
    using Instance = FRAME_TABLE_INSTANCE(TABLE);                                                         \
    FRAME_TABLE_GETTERS(TABLE, FRAME_TABLE_READING_)                                                      \
    }

// Every export has a twin of the same arguments, out of line, that finds an
// identifier other than the one named last in the registry's table: the
// export itself only compares the identifier and passes its arguments on to
// the twin (frame/export_helpers.h).
#if defined(__GNUC__)
#define FRAME_TABLE_OUT_OF_LINE __attribute__((noinline))
#else
#define FRAME_TABLE_OUT_OF_LINE
#endif

#define FRAME_TABLE_DEFINE_DATA_(name, prices)                                                            \
    namespace {                                                                                           \
    FRAME_TABLE_OUT_OF_LINE std::int32_t name##_lookUp(FRAME_TABLE_PRICE_PARAMS_##prices, std::int32_t bar, \
                                                      std::int32_t id) noexcept {                         \
        return ::frame::storeBar(frame_table_registry, id, bar, FRAME_TABLE_PRICE_ARGS_##prices);         \
    }                                                                                                     \
    }                                                                                                     \
    FRAME_EXPORT std::int32_t FRAME_CALL name(FRAME_TABLE_PRICE_PARAMS_##prices, std::int32_t bar,        \
                                              std::int32_t id) {                                          \
        return ::frame::storeBarOr(                                                                       \
            frame_table_registry, id, [&] { return name##_lookUp(FRAME_TABLE_PRICE_ARGS_##prices, bar, id); }, \
            bar, FRAME_TABLE_PRICE_ARGS_##prices);                                                        \
    }
#define FRAME_TABLE_DEFINE_CALC_(name)                                                                    \
    namespace {                                                                                           \
    FRAME_TABLE_OUT_OF_LINE std::int32_t name##_lookUp(std::int32_t bar, std::int32_t id) noexcept {       \
        return ::frame::calcBar(frame_table_registry, id, bar);                                           \
    }                                                                                                     \
    }                                                                                                     \
    FRAME_EXPORT std::int32_t FRAME_CALL name(std::int32_t bar, std::int32_t id) {                        \
        return ::frame::calcBarOr(frame_table_registry, id, [&] { return name##_lookUp(bar, id); }, bar); \
    }
#define FRAME_TABLE_GETTER_BODY_(name, shape)                                                             \
    [&](const frame_table_instance& instance) {                                                           \
        return frame_table_readings::name(instance FRAME_TABLE_READING_ARGS_##shape);                     \
    }
#define FRAME_TABLE_GETTER_ARGS_id id
#define FRAME_TABLE_GETTER_ARGS_bar bar, multiplier, id
#define FRAME_TABLE_DEFINE_GETTER_(name, result, shape, none, ...)                                        \
    namespace {                                                                                           \
    FRAME_TABLE_OUT_OF_LINE result name##_lookUp(FRAME_TABLE_GETTER_PARAMS_##shape) noexcept {            \
        return ::frame::withInstance(frame_table_registry, id, static_cast<result>(none),                 \
                                     static_cast<result>(none), ::frame::kLookUp,                         \
                                     FRAME_TABLE_GETTER_BODY_(name, shape));                              \
    }                                                                                                     \
    }                                                                                                     \
    FRAME_EXPORT result FRAME_CALL name(FRAME_TABLE_GETTER_PARAMS_##shape) {                              \
        return ::frame::withInstance(frame_table_registry, id, static_cast<result>(none),                 \
                                     static_cast<result>(none),                                           \
                                     [&] { return name##_lookUp(FRAME_TABLE_GETTER_ARGS_##shape); },      \
                                     FRAME_TABLE_GETTER_BODY_(name, shape));                              \
    }

// The registry of instances, the readings and every export, defined
// through frame/export_helpers.h: INIT builds the instance with the
// table's build function, DATA and CALC hand the bar to it, a getter runs
// its reading on the instance the identifier names.
#define FRAME_DEFINE_EXPORTS(TABLE)                                                                       \
    FRAME_DEFINE_READINGS(TABLE)                                                                          \
    namespace {                                                                                           \
    using frame_table_instance = FRAME_TABLE_INSTANCE(TABLE);                                             \
    namespace frame_table_readings = FRAME_TABLE_NAMESPACE(TABLE)::readings;                              \
    ::frame::Registry<frame_table_instance> frame_table_registry;                                         \
    }                                                                                                     \
    FRAME_EXPORT std::int32_t FRAME_CALL FRAME_TABLE_INIT_NAME(TABLE)(FRAME_TABLE_INIT_PARAMS(TABLE)) {   \
        return ::frame::initInstance(frame_table_registry,                                                \
                                     [&] { return FRAME_TABLE_BUILD(TABLE)(FRAME_TABLE_BUILD_ARGS(TABLE)); });  \
    }                                                                                                     \
    FRAME_TABLE_DATA(TABLE, FRAME_TABLE_DEFINE_DATA_)                                                     \
    FRAME_TABLE_CALC(TABLE, FRAME_TABLE_DEFINE_CALC_)                                                     \
    FRAME_TABLE_GETTERS(TABLE, FRAME_TABLE_DEFINE_GETTER_)
