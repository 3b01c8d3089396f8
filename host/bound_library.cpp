/*
 * Binds a library's exports by name once, at construction, and afterwards forwards calls to them.
 * The module yields untyped pointers, and the description's call objects know the signatures, so
 * each pointer must be called through the entry that named it. getters_ runs parallel to
 * desc.getters, which lets one index pick both.
 */
#include "host/bound_library.h"

#include <charconv>

namespace host {

std::string formatFloat(float f) {
    char buffer[64];
    // The shortest decimal that reads back to the same float32: 44.03f
    // prints as 44.03, never as the nine digits 44.0299988.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, f);
    // to_chars writes no terminating null, so the end of the text comes from result.ptr.
    return std::string(buffer, result.ptr);
}

std::string format(const Reading& r) {
    return r.type == ResultType::Int ? std::to_string(r.i) : formatFloat(r.f);
}

// The description is kept by reference and must outlive this object.
BoundLibrary::BoundLibrary(const LibraryDescription& desc, const std::string& path)
    : desc_(desc), module_(path) {
    init_ = module_.symbol(desc.init.name);
    data_ = module_.symbol(desc.data.name);
    calc_ = module_.symbol(desc.calc.name);
    for (const Getter& g : desc.getters) getters_.push_back(module_.symbol(g.name));
}

std::int32_t BoundLibrary::init(const std::vector<Value>& params, std::int32_t id) const {
    return desc_.init.call(init_, initArguments(desc_, params, id));
}

std::int32_t BoundLibrary::data(const PriceBar& bar, std::int32_t barNumber, std::int32_t id) const {
    return desc_.data.call(data_, bar, barNumber, id);
}

std::int32_t BoundLibrary::calc(std::int32_t barNumber, std::int32_t id) const {
    return desc_.calc.call(calc_, barNumber, id);
}

Reading BoundLibrary::get(std::size_t g, std::int32_t barNumber, float multiplier, std::int32_t id) const {
    return desc_.getters[g].call(getters_[g], barNumber, multiplier, id);
}

}  // namespace host
