// A library's exports bound by name from a loaded module, called with the
// argument types the platform uses.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/library_description.h"
#include "host/module.h"
#include "host/price_file.h"

namespace host {

// A getter's result as the library returned it.
struct Reading {
    ResultType type = ResultType::Int;
    std::int32_t i = 0;
    float f = 0.0f;
};

// Text of a reading: integers in decimal, floats with nine significant
// digits (enough to round-trip a float32), identical on every build.
std::string format(const Reading& r);
std::string formatFloat(float f);

class BoundLibrary {
public:
    // Loads the library file and binds INIT, DATA, CALC and every getter;
    // throws HostError when the file or an export is missing.
    BoundLibrary(const LibraryDescription& desc, const std::string& path);

    const LibraryDescription& desc() const { return desc_; }

    std::int32_t init(const std::vector<Value>& params, std::int32_t id) const;
    std::int32_t data(const PriceBar& bar, std::int32_t barNumber, std::int32_t id) const;
    std::int32_t calc(std::int32_t barNumber, std::int32_t id) const;
    // Getter g (index into desc().getters); bar and multiplier are passed only
    // to the getters that take them.
    Reading get(std::size_t g, std::int32_t barNumber, float multiplier, std::int32_t id) const;

private:
    const LibraryDescription& desc_;
    Module module_;
    void* init_;
    void* data_;
    void* calc_;
    std::vector<void*> getters_;
};

// Default parameter values of a library, in INIT order.
std::vector<Value> defaultParams(const LibraryDescription& desc);

// Parameters from text: a comma-separated list, either positional in INIT
// order or name=value pairs; parameters not given keep their defaults.
std::vector<Value> parseParams(const LibraryDescription& desc, const std::string& text);

}  // namespace host
