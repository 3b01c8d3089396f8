// What the host simulator knows of each library: INIT's parameters with
// their defaults, the prices DATA takes, and the getters a script reads
// after every CALC. One description per library, in host/libraries/.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

struct Param {
    std::string name;
    ParamType type;
    std::string defaultValue;
    std::string meaning;
};

enum class PriceArgs { OpenHighLowClose, HighLowClose };
enum class GetterArgs { Id, BarMultiplierId };
enum class ResultType { Int, Float };

struct Getter {
    std::string name;  // export name without the module word, e.g. "Warn"
    ResultType result;
    GetterArgs args;
    std::string noInstance;  // what it returns for an unknown identifier, as printed
};

// Calls the library's INIT (bound as `fn`) with the parameters in INIT order
// and the instance identifier where the library takes it.
using InitCall = std::int32_t (*)(void* fn, const std::vector<Value>& params, std::int32_t id);

struct LibraryDescription {
    std::string name;    // file stem: "dunra"
    std::string module;  // module word: "Dunra"
    std::vector<Param> params;
    InitCall init;
    PriceArgs prices;
    std::vector<Getter> getters;
    std::string defaultMultipliers;  // for bar-and-multiplier getters; empty otherwise
    bool x64Only = false;
    // A second parameter set, unlike the defaults, for running two instances side by side.
    std::string alternativeParams;
    // CALC's result when it computed nothing (a bar with no record).
    std::int32_t nothingComputed = -1;
};

const std::vector<const LibraryDescription*>& allLibraries();
const LibraryDescription* findLibrary(const std::string& name);

// Parses text as a parameter of the given type; throws HostError.
Value parseValue(const std::string& text, ParamType type, const std::string& what);

}  // namespace host
