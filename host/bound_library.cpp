#include "host/bound_library.h"

#include <charconv>
#include <sstream>

#include "frame/export_abi.h"
#include "host/host_error.h"

namespace host {

namespace {

using Data4 = std::int32_t(FRAME_CALL*)(float, float, float, float, std::int32_t, std::int32_t);
using Data3 = std::int32_t(FRAME_CALL*)(float, float, float, std::int32_t, std::int32_t);
using Calc = std::int32_t(FRAME_CALL*)(std::int32_t, std::int32_t);
using IntById = std::int32_t(FRAME_CALL*)(std::int32_t);
using FloatById = float(FRAME_CALL*)(std::int32_t);
using IntAtBar = std::int32_t(FRAME_CALL*)(std::int32_t, float, std::int32_t);
using FloatAtBar = float(FRAME_CALL*)(std::int32_t, float, std::int32_t);

template <class F>
F as(void* fn) {
    return reinterpret_cast<F>(fn);
}

std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, sep)) parts.push_back(part);
    if (!text.empty() && text.back() == sep) parts.emplace_back();
    return parts;
}

}  // namespace

std::string formatFloat(float f) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(f),
                                      std::chars_format::general, 9);
    return std::string(buffer, result.ptr);
}

std::string format(const Reading& r) {
    return r.type == ResultType::Int ? std::to_string(r.i) : formatFloat(r.f);
}

BoundLibrary::BoundLibrary(const LibraryDescription& desc, const std::string& path)
    : desc_(desc), module_(path) {
    init_ = module_.symbol(desc.module + "_INIT");
    data_ = module_.symbol(desc.module + "_DATA");
    calc_ = module_.symbol(desc.module + "_CALC");
    for (const Getter& g : desc.getters) getters_.push_back(module_.symbol(desc.module + "_" + g.name));
}

std::int32_t BoundLibrary::init(const std::vector<Value>& params, std::int32_t id) const {
    return desc_.init(init_, params, id);
}

std::int32_t BoundLibrary::data(const PriceBar& bar, std::int32_t barNumber, std::int32_t id) const {
    if (desc_.prices == PriceArgs::HighLowClose) return as<Data3>(data_)(bar.high, bar.low, bar.close, barNumber, id);
    return as<Data4>(data_)(bar.open, bar.high, bar.low, bar.close, barNumber, id);
}

std::int32_t BoundLibrary::calc(std::int32_t barNumber, std::int32_t id) const {
    return as<Calc>(calc_)(barNumber, id);
}

Reading BoundLibrary::get(std::size_t g, std::int32_t barNumber, float multiplier, std::int32_t id) const {
    const Getter& getter = desc_.getters[g];
    Reading r;
    r.type = getter.result;
    void* fn = getters_[g];
    if (getter.args == GetterArgs::Id) {
        if (r.type == ResultType::Int) r.i = as<IntById>(fn)(id);
        else r.f = as<FloatById>(fn)(id);
    } else {
        if (r.type == ResultType::Int) r.i = as<IntAtBar>(fn)(barNumber, multiplier, id);
        else r.f = as<FloatAtBar>(fn)(barNumber, multiplier, id);
    }
    return r;
}

Value parseValue(const std::string& text, ParamType type, const std::string& what) {
    Value v;
    v.type = type;
    bool ok = false;
    switch (type) {
        case ParamType::Int:
        case ParamType::Bool: {
            std::string t = text;
            if (type == ParamType::Bool && (t == "true" || t == "false")) t = t == "true" ? "1" : "0";
            const char* b = t.data();
            const char* e = b + t.size();
            const auto result = std::from_chars(b, e, v.i);
            ok = result.ec == std::errc() && result.ptr == e && b != e;
            break;
        }
        case ParamType::Float: ok = parseFloat(text, v.f); break;
        case ParamType::Double: ok = parseDouble(text, v.d); break;
    }
    if (!ok) throw HostError(what + ": '" + text + "' is not a valid value");
    return v;
}

std::vector<Value> defaultParams(const LibraryDescription& desc) {
    std::vector<Value> values;
    for (const Param& p : desc.params) values.push_back(parseValue(p.defaultValue, p.type, p.name));
    return values;
}

std::vector<Value> parseParams(const LibraryDescription& desc, const std::string& text) {
    std::vector<Value> values = defaultParams(desc);
    if (text.empty()) return values;
    const std::vector<std::string> items = split(text, ',');
    for (std::size_t k = 0; k < items.size(); ++k) {
        const std::string& item = items[k];
        const auto eq = item.find('=');
        std::size_t index = k;
        std::string valueText = item;
        if (eq != std::string::npos) {
            const std::string name = item.substr(0, eq);
            valueText = item.substr(eq + 1);
            index = desc.params.size();
            for (std::size_t p = 0; p < desc.params.size(); ++p) {
                if (desc.params[p].name == name) index = p;
            }
            if (index == desc.params.size()) throw HostError(desc.name + " has no parameter '" + name + "'");
        } else if (index >= desc.params.size()) {
            throw HostError(desc.name + " takes " + std::to_string(desc.params.size()) + " parameters, " +
                            std::to_string(items.size()) + " given");
        }
        values[index] = parseValue(valueText, desc.params[index].type, desc.params[index].name);
    }
    return values;
}

}  // namespace host
