/*
 * Builds and checks library descriptions, and turns parameter text into the arguments of an INIT
 * call. Describe fills one LibraryDescription step by step; a drawing or boolean() acts on what
 * was described last, so the order of steps counts. Converting the builder to a LibraryDescription
 * runs the checks that need the whole description. The functions after it work on finished
 * descriptions: parseParams lays given values over defaultParams, initArguments adds the
 * identifier in its slot, and warmUpBars hands the parameter values to the library's warm-up
 * query. A description or value that does not fit is reported as a HostError.
 */
#include "host/library_description.h"

#include <cctype>
#include <charconv>

#include "host/bound_library.h"
#include "host/host_error.h"
#include "host/price_file.h"
#include "host/text.h"

namespace host {

// The type stays at its default here; setInit replaces it with the type INIT declares for the
// slot.
InitArgument param(std::string name, std::string defaultValue, std::string meaning) {
    return {InitArgument::Kind::Value, {std::move(name), std::move(defaultValue), std::move(meaning)}};
}

// Bool is set here because the declaration shows only an int32; setInit keeps this type for flags.
InitArgument flag(std::string name, std::string defaultValue, std::string meaning) {
    return {InitArgument::Kind::Flag, {std::move(name), std::move(defaultValue), std::move(meaning), ParamType::Bool}};
}

// The name and meaning serve messages only: setInit records the slot's position and leaves the
// entry out of the parameters.
InitArgument instanceId() { return {InitArgument::Kind::InstanceId, {"id", "", "the instance identifier"}}; }

std::vector<std::string> LibraryDescription::exportNames() const {
    std::vector<std::string> names{init.name, data.name, calc.name};
    for (const Getter& g : getters) names.push_back(g.name);
    return names;
}

std::string printedReading(std::int32_t value) { return std::to_string(value); }
// HOST_TABLE_GETTER_ casts the no-instance value to the getter's result type, and that cast picks
// between these overloads.
std::string printedReading(float value) { return formatFloat(value); }

Describe::Describe(std::string name) {
    d_.name = std::move(name);
    d_.module = d_.name;
    // The module word is the name with its first letter raised, dunra to Dunra. toupper is
    // undefined for negative values, hence the cast to unsigned char.
    if (!d_.module.empty()) d_.module[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(d_.module[0])));
}

// Checks that an export belongs to this library and returns its name unchanged. An empty
// protocolName stands for a getter, which needs the module prefix and at least one more character:
// for dunra, Dunra_ alone is refused. Otherwise the name must match exactly, as Dunra_INIT does.
std::string Describe::bound(const std::string& exportName, const std::string& protocolName) const {
    const std::string prefix = d_.module + "_";
    const bool fits = protocolName.empty() ? exportName.size() > prefix.size() && exportName.compare(0, prefix.size(), prefix) == 0
                                           : exportName == prefix + protocolName;
    if (!fits) {
        throw HostError(d_.name + " description: " + exportName + " is not " +
                        (protocolName.empty() ? "a getter named " + prefix + "..." : "its " + prefix + protocolName));
    }
    return exportName;
}

// Pairs the described arguments with the declared types by position, so the counts must agree
// before the loop indexes both lists. The identifier becomes idArgument and the others become
// params in their order. For a value, the identifier and a flag, idArgument is 1 and params holds
// two entries.
void Describe::setInit(const std::string& exportName, InitCall call, const std::vector<ParamType>& declared,
                       const std::vector<InitArgument>& arguments) {
    const std::string what = d_.name + " description of " + exportName;
    d_.init = {bound(exportName, "INIT"), call};
    if (arguments.size() != declared.size()) {
        throw HostError(what + ": " + std::to_string(arguments.size()) + " arguments described, " +
                        std::to_string(declared.size()) + " declared");
    }
    d_.params.clear();
    bool haveId = false;
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        const InitArgument& a = arguments[k];
        const std::string where = what + ", argument " + std::to_string(k + 1) + " (" + a.param.name + ")";
        if (a.kind != InitArgument::Kind::Value && declared[k] != ParamType::Int) {
            throw HostError(where + ": only an int32 slot carries a flag or the identifier");
        }
        if (a.kind == InitArgument::Kind::InstanceId) {
            if (haveId) throw HostError(where + ": a second identifier");
            haveId = true;
            // This position counts all of INIT's arguments, as initArguments needs when it puts
            // the identifier back.
            d_.idArgument = k;
            continue;
        }
        Param p = a.param;
        if (a.kind == InitArgument::Kind::Value) p.type = declared[k];
        // The parsed value is dropped; the call is made for its exception, so a bad default fails
        // while the description is built and not when defaultParams reads it.
        parseValue(p.defaultValue, p.type, where + " default");
        d_.params.push_back(std::move(p));
    }
    if (!haveId) throw HostError(what + ": no argument takes the identifier");
}

Describe& Describe::boolean() {
    // calcLast_ is checked too, because after calc() the last getter in the list is no longer the
    // item being described.
    if (calcLast_ || d_.getters.empty()) throw HostError(d_.name + " description: boolean() before any getter");
    Getter& g = d_.getters.back();
    if (g.result != ResultType::Int) throw HostError(d_.name + " description: " + g.name + " is boolean but not int32");
    g.boolean = true;
    return *this;
}

// The drawing steps all end here. The target is CALC's result right after calc(), otherwise the
// newest getter, and a second drawing for the same target replaces the first.
Describe& Describe::draw(Drawing drawing) {
    if (calcLast_) {
        d_.calcDrawing = std::move(drawing);
    } else if (d_.getters.empty()) {
        throw HostError(d_.name + " description: a drawing before any getter or CALC");
    } else {
        d_.getters.back().drawing = std::move(drawing);
    }
    return *this;
}

Describe& Describe::overlay(std::string colour, std::string none) {
    Drawing d;
    d.kind = Drawing::Kind::OverlayLine;
    d.colour = std::move(colour);
    d.none = std::move(none);
    return draw(std::move(d));
}

Describe& Describe::line(int pane, std::string colour, std::string none) {
    Drawing d;
    d.kind = Drawing::Kind::PaneLine;
    d.pane = pane;
    d.colour = std::move(colour);
    d.none = std::move(none);
    return draw(std::move(d));
}

Describe& Describe::histogram(int pane, std::string colour) {
    Drawing d;
    d.kind = Drawing::Kind::Histogram;
    d.pane = pane;
    d.colour = std::move(colour);
    return draw(std::move(d));
}

Describe& Describe::band(int pane) {
    Drawing d;
    d.kind = Drawing::Kind::Band;
    d.pane = pane;
    return draw(std::move(d));
}

Describe& Describe::markers(bool above, std::string shape, std::string colour, std::string text, std::string none) {
    Drawing d;
    d.kind = Drawing::Kind::Markers;
    d.above = above;
    d.shape = std::move(shape);
    d.colour = std::move(colour);
    d.text = std::move(text);
    d.none = std::move(none);
    return draw(std::move(d));
}

Describe& Describe::zigzag(std::string startBar, std::string endBar, std::string start2Bar, std::string withdraw) {
    Drawing d;
    d.kind = Drawing::Kind::Zigzag;
    d.colour = "#2962ff";
    // The position in uses tells each getter's role, so this order must be kept. The names are
    // looked up only at the final conversion, which lets a drawing name a getter described later.
    d.uses = {std::move(startBar), std::move(endBar), std::move(start2Bar), std::move(withdraw)};
    return draw(std::move(d));
}

Describe& Describe::divergence(std::string startBar, std::string values, std::string removePrevious) {
    Drawing d;
    d.kind = Drawing::Kind::Divergence;
    d.colour = "#8e24aa";
    d.uses = {std::move(startBar), std::move(values), std::move(removePrevious)};
    return draw(std::move(d));
}

Describe& Describe::partOf(std::string getter) {
    Drawing d;
    d.kind = Drawing::Kind::PartOf;
    // The note holds a getter's name here and is checked like the entries of uses; for notDrawn it
    // is free text.
    d.note = std::move(getter);
    return draw(std::move(d));
}

Describe& Describe::notDrawn(std::string why) {
    Drawing d;
    d.kind = Drawing::Kind::NotDrawn;
    d.note = std::move(why);
    return draw(std::move(d));
}

Describe& Describe::readingsDescribeBarBefore() {
    d_.readingsDescribeBarBefore = true;
    return *this;
}

Describe& Describe::multipliers(std::string list) {
    d_.defaultMultipliers = std::move(list);
    return *this;
}

Describe& Describe::alternativeParams(std::string list) {
    d_.alternativeParams = std::move(list);
    return *this;
}

Describe& Describe::nothingComputed(std::int32_t result) {
    d_.nothingComputed = result;
    return *this;
}

Describe& Describe::calcResults(std::vector<std::int32_t> results) {
    // The order matters: inWarmUp takes the first entry as the result of a bar past its warm-up.
    d_.calcResults = std::move(results);
    return *this;
}

Describe& Describe::calcReports(CalcReports what) {
    d_.calcReports = what;
    return *this;
}

Describe& Describe::repeatedCalc(RepeatedCalc what) {
    d_.repeatedCalc = what;
    return *this;
}

Describe& Describe::warmUp(WarmUpQuery query) {
    d_.warmUp = query;
    return *this;
}

Describe& Describe::takesNonFinitePrices() {
    d_.takesNonFinitePrices = true;
    return *this;
}

Describe::operator LibraryDescription() const {
    if (d_.init.call == nullptr || d_.data.call == nullptr || d_.calc.call == nullptr) {
        throw HostError(d_.name + " description: INIT, DATA and CALC must all be described");
    }
    // inWarmUp reads the first of these results without a check, so an empty list must not get
    // through.
    if (d_.calcResults.empty()) throw HostError(d_.name + " description: CALC's documented results are missing");
    // warmUpBars calls through this pointer without testing it.
    if (d_.warmUp == nullptr) throw HostError(d_.name + " description: the warm-up query is missing");
    for (const Getter& g : d_.getters) {
        if (g.meaning.empty()) throw HostError(d_.name + " description: " + g.name + " has no meaning");
        std::vector<std::string> named = g.drawing.uses;
        if (g.drawing.kind == Drawing::Kind::PartOf) named.push_back(g.drawing.note);
        for (const std::string& n : named) {
            // getterIndex returns the number of getters for an unknown name, so equality means not
            // found.
            if (getterIndex(d_, n) == d_.getters.size()) {
                throw HostError(d_.name + " description: the drawing of " + g.name + " names " + n + ", no getter of " + d_.name);
            }
        }
    }
    return d_;
}

std::size_t getterIndex(const LibraryDescription& desc, const std::string& name) {
    std::size_t g = 0;
    while (g < desc.getters.size() && desc.getters[g].name != name) ++g;
    return g;
}

// The match is exact, including case; an unknown name gives a null pointer, which the caller has
// to test.
const LibraryDescription* findLibrary(const std::string& name) {
    for (const LibraryDescription* desc : allLibraries()) {
        if (desc->name == name) return desc;
    }
    return nullptr;
}

// Flags share the integer path and end up in v.i. The text must be a number from its first to its
// last character: -5 passes, while 12x, an empty text or a value beyond int32 throws.
Value parseValue(const std::string& text, ParamType type, const std::string& what) {
    Value v;
    v.type = type;
    bool ok = false;
    switch (type) {
        case ParamType::Int:
        case ParamType::Bool: {
            std::string t = text;
            // The words become digits before the parse; other whole numbers are accepted for a
            // flag as well, not just 0 and 1.
            if (type == ParamType::Bool && (t == "true" || t == "false")) t = t == "true" ? "1" : "0";
            const char* b = t.data();
            const char* e = b + t.size();
            const auto result = std::from_chars(b, e, v.i);
            // from_chars stops at the first character it cannot use and still reports success, so
            // the end pointer must be compared to catch trailing text.
            ok = result.ec == std::errc() && result.ptr == e && b != e;
            break;
        }
        case ParamType::Float: ok = parseFloat(text, v.f); break;
        case ParamType::Double: ok = parseDouble(text, v.d); break;
    }
    if (!ok) {
        const char* allowed = "";
        switch (type) {
            case ParamType::Int: allowed = "a whole number from -2147483648 to 2147483647"; break;
            case ParamType::Bool: allowed = "a flag: 0 or 1 (true, false), a whole number from -2147483648 to 2147483647"; break;
            case ParamType::Float: allowed = "a number within single precision (-3.4e38 to 3.4e38), nan or inf"; break;
            case ParamType::Double: allowed = "a number within double precision (-1.7e308 to 1.7e308), nan or inf"; break;
        }
        throw HostError(what + ": '" + text + "' is not a valid value; it takes " + allowed);
    }
    return v;
}

std::vector<Value> defaultParams(const LibraryDescription& desc) {
    std::vector<Value> values;
    for (const Param& p : desc.params) values.push_back(parseValue(p.defaultValue, p.type, p.name));
    return values;
}

// Starts from the defaults and overwrites one entry per item. Named and positional items may be
// mixed, but a positional item uses its place in the whole list: in 5,b=7,9 the 9 goes to the
// third parameter, whichever one b is. When a parameter is given twice, the later item wins.
std::vector<Value> parseParams(const LibraryDescription& desc, const std::string& text) {
    std::vector<Value> values = defaultParams(desc);
    if (text.empty()) return values;
    const std::vector<std::string> items = splitCommas(text);
    for (std::size_t k = 0; k < items.size(); ++k) {
        const std::string& item = items[k];
        const auto eq = item.find('=');
        std::size_t index = k;
        std::string valueText = item;
        if (eq != std::string::npos) {
            const std::string name = trim(item.substr(0, eq));
            valueText = trim(item.substr(eq + 1));
            // The number of parameters serves as the mark for not found, since no valid index
            // reaches it.
            index = desc.params.size();
            for (std::size_t p = 0; p < desc.params.size(); ++p) {
                if (desc.params[p].name == name) index = p;
            }
            if (index == desc.params.size()) {
                std::string known;
                for (const Param& p : desc.params) known += (known.empty() ? "" : ", ") + p.name;
                throw HostError(desc.name + " has no parameter '" + name + "'; its parameters: " + known);
            }
        } else if (index >= desc.params.size()) {
            throw HostError(desc.name + " takes " + std::to_string(desc.params.size()) + " parameters, " +
                            std::to_string(items.size()) + " given");
        }
        // The parameter's own type decides how the text is read, so the index has to be settled
        // first.
        values[index] = parseValue(valueText, desc.params[index].type, "parameter " + desc.params[index].name);
    }
    return values;
}

// The reverse of the split in setInit: parameters 5, 8, 3 with idArgument 1 and id 7 give 5, 7, 8,
// 3. The size check keeps the insert position within the list, whose end is also a valid slot.
std::vector<Value> initArguments(const LibraryDescription& desc, const std::vector<Value>& params, std::int32_t id) {
    if (params.size() != desc.params.size()) {
        throw HostError(desc.init.name + " takes " + std::to_string(desc.params.size()) + " parameters, " +
                        std::to_string(params.size()) + " given");
    }
    std::vector<Value> arguments = params;
    Value identifier;
    identifier.i = id;
    arguments.insert(arguments.begin() + static_cast<std::ptrdiff_t>(desc.idArgument), identifier);
    return arguments;
}

bool calcReportsWarmUp(const LibraryDescription& desc) { return desc.calcReports == CalcReports::Readiness; }

// Where CALC reports prices this is false for any result, which then does not mean that the
// warm-up is over.
bool inWarmUp(const LibraryDescription& desc, std::int32_t calcResult) {
    return calcReportsWarmUp(desc) && calcResult != desc.calcResults.front();
}

// Finds the parameter by its name in the description and returns the value at the same index, so
// both lists must be in INIT order. Float and double parameters are refused, because their value
// is not in the i member.
std::int32_t NamedParams::i(const std::string& name) const {
    for (std::size_t k = 0; k < desc_.params.size() && k < params_.size(); ++k) {
        const Param& p = desc_.params[k];
        if (p.name != name) continue;
        if (p.type != ParamType::Int && p.type != ParamType::Bool) {
            throw HostError(desc_.name + " warm-up: parameter " + name + " is not an int32");
        }
        return params_[k].i;
    }
    throw HostError(desc_.name + " warm-up: no parameter " + name);
}

// The sizes are compared first, as NamedParams pairs names and values by index. NamedParams keeps
// only references, so a query may use it during the call but must not store it.
std::int64_t warmUpBars(const LibraryDescription& desc, const std::vector<Value>& params) {
    if (params.size() != desc.params.size()) {
        throw HostError(desc.name + " warm-up: " + std::to_string(desc.params.size()) + " parameters, " +
                        std::to_string(params.size()) + " given");
    }
    return desc.warmUp(NamedParams(desc, params));
}

}  // namespace host
