// Calling a library's exports through the types its own exports.h declares.
//
// The host binds every export by name at run time and holds it as an untyped
// address. The templates here turn that address back into the function type
// of the library's declaration, so the call carries the declared calling
// convention (__stdcall on 32-bit Windows) and passes each value as the
// declared argument type, in the declared order. The host never retypes a
// signature: a description names the declaration (`decltype(Dunra_INIT)`),
// and an export of a shape the host cannot call does not compile.
#pragma once

#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "frame/export_abi.h"
#include "host/price_bar.h"

namespace host {

enum class ParamType { Int, Bool, Float, Double };

// An INIT argument as passed: booleans travel in a 32-bit slot as given, so
// 256 reaches the library as 256.
struct Value {
    ParamType type = ParamType::Int;
    std::int32_t i = 0;
    float f = 0.0f;
    double d = 0.0;
};

enum class ResultType { Int, Float };

// A getter's result as the library returned it.
struct Reading {
    ResultType type = ResultType::Int;
    std::int32_t i = 0;
    float f = 0.0f;
};

// The two argument lists a getter takes.
enum class GetterArgs { Id, BarMultiplierId };

// How the host calls each kind of export bound at `fn`. INIT gets its
// arguments in declaration order, the instance identifier among them.
using InitCall = std::int32_t (*)(void* fn, const std::vector<Value>& arguments);
using DataCall = std::int32_t (*)(void* fn, const PriceBar& bar, std::int32_t barNumber, std::int32_t id);
using CalcCall = std::int32_t (*)(void* fn, std::int32_t barNumber, std::int32_t id);
using GetterCall = Reading (*)(void* fn, std::int32_t barNumber, float multiplier, std::int32_t id);

// An export named by its declaration: HOST_EXPORT(Dunra_INIT) carries the
// declared type and the name the host binds, spelled once.
template <class F>
struct Export {
    const char* name;
};
#define HOST_EXPORT(fn) (::host::Export<decltype(fn)>{#fn})

namespace exportcall {

// Matches only functions declared with the suite's calling convention.
template <class F>
struct Signature;
template <class R, class... A>
struct Signature<R FRAME_CALL(A...)> {
    using Result = R;
    using Arguments = std::tuple<A...>;
};

template <class F, class... A>
constexpr bool takes = std::is_same_v<typename Signature<F>::Arguments, std::tuple<A...>>;

template <class F, class R>
constexpr bool returns = std::is_same_v<typename Signature<F>::Result, R>;

template <class F>
F* function(void* address) {
    return reinterpret_cast<F*>(address);
}

template <class A>
constexpr ParamType typeOf() {
    if constexpr (std::is_same_v<A, std::int32_t>) {
        return ParamType::Int;
    } else if constexpr (std::is_same_v<A, float>) {
        return ParamType::Float;
    } else {
        static_assert(std::is_same_v<A, double>, "an INIT argument is an int32, a float32 or a float64");
        return ParamType::Double;
    }
}

template <class A>
A as(const Value& v) {
    if constexpr (typeOf<A>() == ParamType::Int) return v.i;
    else if constexpr (typeOf<A>() == ParamType::Float) return v.f;
    else return v.d;
}

template <class F, std::size_t... K>
std::int32_t initWith(void* fn, const std::vector<Value>& arguments, std::index_sequence<K...>) {
    using Arguments = typename Signature<F>::Arguments;
    return function<F>(fn)(as<std::tuple_element_t<K, Arguments>>(arguments[K])...);
}

template <class F, std::size_t... K>
std::vector<ParamType> typesOf(std::index_sequence<K...>) {
    using Arguments = typename Signature<F>::Arguments;
    return {typeOf<std::tuple_element_t<K, Arguments>>()...};
}

template <class F>
constexpr std::size_t arity = std::tuple_size_v<typename Signature<F>::Arguments>;

// The declared type of each INIT argument, in order.
template <class F>
std::vector<ParamType> initTypes() {
    return typesOf<F>(std::make_index_sequence<arity<F>>{});
}

template <class F>
std::int32_t init(void* fn, const std::vector<Value>& arguments) {
    static_assert(returns<F, std::int32_t>, "INIT returns an int32");
    return initWith<F>(fn, arguments, std::make_index_sequence<arity<F>>{});
}

template <class F>
std::int32_t data(void* fn, const PriceBar& b, std::int32_t barNumber, std::int32_t id) {
    static_assert(returns<F, std::int32_t>, "DATA returns an int32");
    if constexpr (takes<F, float, float, float, float, std::int32_t, std::int32_t>) {
        return function<F>(fn)(b.open, b.high, b.low, b.close, barNumber, id);
    } else {
        static_assert(takes<F, float, float, float, std::int32_t, std::int32_t>,
                      "DATA takes open, high, low and close (or high, low and close), the bar number and the "
                      "identifier");
        return function<F>(fn)(b.high, b.low, b.close, barNumber, id);
    }
}

// The prices DATA takes, in order, as the host names them.
template <class F>
std::vector<const char*> dataPrices() {
    if constexpr (takes<F, float, float, float, float, std::int32_t, std::int32_t>) {
        return {"open", "high", "low", "close"};
    } else {
        return {"high", "low", "close"};
    }
}

template <class F>
std::int32_t calc(void* fn, std::int32_t barNumber, std::int32_t id) {
    static_assert(returns<F, std::int32_t> && takes<F, std::int32_t, std::int32_t>,
                  "CALC takes the bar number and the identifier and returns an int32");
    return function<F>(fn)(barNumber, id);
}

template <class F>
constexpr GetterArgs getterArgs() {
    if constexpr (takes<F, std::int32_t>) {
        return GetterArgs::Id;
    } else {
        static_assert(takes<F, std::int32_t, float, std::int32_t>,
                      "a getter takes the identifier, or a bar number, a multiplier and the identifier");
        return GetterArgs::BarMultiplierId;
    }
}

template <class F>
constexpr ResultType getterResult() {
    if constexpr (returns<F, float>) {
        return ResultType::Float;
    } else {
        static_assert(returns<F, std::int32_t>, "a getter returns an int32 or a float32");
        return ResultType::Int;
    }
}

template <class F>
Reading getter(void* fn, [[maybe_unused]] std::int32_t barNumber, [[maybe_unused]] float multiplier,
               std::int32_t id) {
    using R = typename Signature<F>::Result;
    R value;
    if constexpr (getterArgs<F>() == GetterArgs::Id) value = function<F>(fn)(id);
    else value = function<F>(fn)(barNumber, multiplier, id);
    Reading r;
    r.type = getterResult<F>();
    if constexpr (getterResult<F>() == ResultType::Float) r.f = value;
    else r.i = value;
    return r;
}

}  // namespace exportcall
}  // namespace host
