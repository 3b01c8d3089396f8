// A library's exports bound by name from a loaded module and called through
// the types the library declares (host/export_call.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/library_description.h"
#include "host/module.h"
#include "host/price_bar.h"

namespace host {

// Text of a reading: integers in decimal, floats as the shortest decimal
// that reads back to the same float32, identical on every build.
std::string format(const Reading& r);
std::string formatFloat(float f);

class BoundLibrary {
public:
    // Loads the library file and binds INIT, DATA, CALC and every getter;
    // throws HostError when the file or an export is missing.
    BoundLibrary(const LibraryDescription& desc, const std::string& path);

    const LibraryDescription& desc() const { return desc_; }

    // INIT with the parameters in the description's order (defaultParams,
    // parseParams) and the identifier in the slot the library takes it.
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

}  // namespace host
