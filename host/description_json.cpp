// Written with nlohmann::ordered_json (fields in the order below), which
// escapes every string it is given.
//
// Per library:
//   name, module                the folder name and the module word
//   init.export, init.idArgument  INIT's name and where it takes the identifier
//   init.params[]               name, type ("int32", "bool", "float32",
//                               "float64"), default (the value as INIT receives
//                               it), defaultText (as described), meaning
//   data.export, data.prices    DATA's name and the prices it takes, in order
//   data.takesNonFinitePrices   whether a NaN or infinite price has a defined
//                               meaning
//   calc.export, calc.results, calc.nothingComputed, calc.reports
//                               ("readiness": 1 once a bar is past the warm-up;
//                               "prices": a value computed from the prices)
//   getters[]                   export, result ("int32", "float32"), args
//                               (["id"] or ["bar", "multiplier", "id"]),
//                               noInstance (as printed), boolean (an int32
//                               that reads only 0 or 1), meaning
//   defaultMultipliers          the multipliers hostsim uses by default, as text
//   alternativeParams           a second parameter set, unlike the defaults, as
//                               hostsim's --params takes it
#include "host/description_json.h"

#include <nlohmann/json.hpp>

namespace host {
namespace {

const char* typeName(ParamType t) {
    switch (t) {
        case ParamType::Int: return "int32";
        case ParamType::Bool: return "bool";
        case ParamType::Float: return "float32";
        case ParamType::Double: return "float64";
    }
    return "int32";
}

nlohmann::ordered_json typedValue(const Value& v) {
    switch (v.type) {
        case ParamType::Int: return v.i;
        case ParamType::Bool: return v.i;
        case ParamType::Float: return static_cast<double>(v.f);
        case ParamType::Double: return v.d;
    }
    return v.i;
}

nlohmann::ordered_json describe(const LibraryDescription& d) {
    nlohmann::ordered_json params = nlohmann::ordered_json::array();
    const std::vector<Value> defaults = defaultParams(d);
    for (std::size_t k = 0; k < d.params.size(); ++k) {
        const Param& p = d.params[k];
        params.push_back({{"name", p.name},
                          {"type", typeName(p.type)},
                          {"default", typedValue(defaults[k])},
                          {"defaultText", p.defaultValue},
                          {"meaning", p.meaning}});
    }
    nlohmann::ordered_json getters = nlohmann::ordered_json::array();
    for (const Getter& g : d.getters) {
        getters.push_back({{"export", g.name},
                           {"result", g.result == ResultType::Float ? "float32" : "int32"},
                           {"args", g.args == GetterArgs::Id ? nlohmann::ordered_json{"id"}
                                                             : nlohmann::ordered_json{"bar", "multiplier", "id"}},
                           {"noInstance", g.noInstance},
                           {"boolean", g.boolean},
                           {"meaning", g.meaning}});
    }
    return {{"name", d.name},
            {"module", d.module},
            {"init", {{"export", d.init.name}, {"idArgument", d.idArgument}, {"params", params}}},
            {"data",
             {{"export", d.data.name}, {"prices", d.dataPrices}, {"takesNonFinitePrices", d.takesNonFinitePrices}}},
            {"calc", {{"export", d.calc.name}, {"results", d.calcResults}, {"nothingComputed", d.nothingComputed},
                      {"reports", d.calcReports == CalcReports::Readiness ? "readiness" : "prices"}}},
            {"getters", getters},
            {"defaultMultipliers", d.defaultMultipliers},
            {"alternativeParams", d.alternativeParams}};
}

}  // namespace

std::string describeJson(const std::vector<const LibraryDescription*>& libraries) {
    nlohmann::ordered_json all = nlohmann::ordered_json::array();
    for (const LibraryDescription* d : libraries) all.push_back(describe(*d));
    return nlohmann::ordered_json{{"libraries", all}}.dump(2) + "\n";
}

}  // namespace host
