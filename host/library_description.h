// What the host simulator knows of each library: INIT's parameters with
// their defaults and meanings, how each export is called, and what a script
// reads after every CALC. Each library's export table (<lib>/export_table.h,
// frame/export_table.h) names its exports with their arguments, meanings and
// drawings; the library's host_description.cpp expands it and adds what is
// not one export's:
//
//   const LibraryDescription& dunra() {
//       static const LibraryDescription d = Describe("dunra")
//           HOST_DESCRIBE_EXPORTS(DUNRA_EXPORTS)
//           .multipliers("1,2,3")
//           .alternativeParams("5,8,3,1")
//           ...;
//       return d;
//   }
//
// The expansion is a chain of the named steps below: .init(HOST_EXPORT(
// <Module>_INIT), {param(...), flag(...), instanceId(), ...}), .data(...),
// .calc(...), then per getter .getter(HOST_EXPORT(...), no-instance value,
// meaning), .boolean() where it reads only 0 or 1, and its drawing.
//
// INIT's arguments are listed in declaration order; their types come from
// the declaration, so a description names, explains and defaults them but
// cannot retype or reorder the call. Each getter says what it returns for
// an unknown identifier and what its readings mean, may be marked boolean
// (an int32 that reads only 0 or 1), and is followed by how the chart draws
// it (overlay, line, histogram, band, markers, zigzag, divergence, partOf or
// notDrawn).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frame/export_table.h"
#include "host/export_call.h"

namespace host {

struct Param {
    std::string name;
    std::string defaultValue;
    std::string meaning;
    ParamType type = ParamType::Int;  // the declared type; Bool for an int32 slot read as a boolean
};

// One entry of a description's INIT argument list.
struct InitArgument {
    enum class Kind { Value, Flag, InstanceId };
    Kind kind = Kind::Value;
    Param param;
};

// An INIT parameter passed as its declared type.
InitArgument param(std::string name, std::string defaultValue, std::string meaning);
// An int32 slot the library reads as a boolean (only its lowest byte counts).
InitArgument flag(std::string name, std::string defaultValue, std::string meaning);
// The slot that takes the instance identifier.
InitArgument instanceId();

template <class Call>
struct BoundExport {
    std::string name;  // the export's full name, <Module>_INIT
    Call call = nullptr;
};

// How the chart draws one getter's readings (or CALC's result) over the
// bars: the chart writer follows this and knows no library by name.
struct Drawing {
    enum class Kind {
        Unset,        // no drawing described (refused by the contract test)
        NotDrawn,     // nothing to show on a chart (a constant, bookkeeping); `note` says why
        PartOf,       // read by the drawing of the getter named in `note`
        OverlayLine,  // a line over the price bars, in price units
        PaneLine,     // a line in pane `pane` below the price
        Histogram,    // columns from 0 in pane `pane`
        Band,         // a strip in pane `pane`, each bar coloured by its reading (code > 0 green, < 0 red)
        Markers,      // a marker on the price bars at each bar whose reading is not 0
        Zigzag,       // swing pivots joined over the price, from an event code (1, -1, 2, -2, 3, -3)
        Divergence,   // a line between the earlier and the later peak of a divergence
    };
    Kind kind = Kind::Unset;
    int pane = 0;          // 0: over the price; 1, 2, ...: the panes below it
    std::string colour;    // CSS colour
    std::string none;      // the readings that mean "nothing at this bar" (a gap, no marker), comma-separated
    bool above = true;     // Markers: above the bar (else below)
    std::string shape;     // Markers: arrowUp, arrowDown, circle or square
    std::string text;      // Markers: the text beside each
    // Zigzag: the getters of the distances back to the pivots (start, end,
    // the earlier start) and of the withdrawal flag. Divergence: the getters
    // of the earlier peak's bar number, of the drawn values and of the
    // removal of the previous line.
    std::vector<std::string> uses;
    std::string note;      // NotDrawn: why; PartOf: the getter whose drawing reads it

    static Drawing nothing() {
        Drawing d;
        d.kind = Kind::NotDrawn;
        return d;
    }
};

struct Getter {
    std::string name;  // the export's full name, <Module>_<Name>
    ResultType result = ResultType::Int;
    GetterArgs args = GetterArgs::Id;
    std::string noInstance;  // what it returns for an unknown identifier, as printed
    GetterCall call = nullptr;
    Drawing drawing;
    std::string meaning;   // what a reading says (the unknown identifier aside)
    bool boolean = false;  // an int32 that reads only 0 or 1 (the contract test holds it to that)
};

// What a further CALC for the bar it computed last does.
enum class RepeatedCalc {
    // Computes the bar again from its stored prices: a bar's results depend
    // only on its last prices, however often it was computed while forming.
    Recomputes,
    // Steps the library's state again (gavri's swing engine): every CALC
    // counts, so a bar computed N times differs from a bar computed once.
    StepsAgain,
    // Computes the still-forming bar provisionally (zorvi, merta, talvo): the
    // first CALC for a new bar completes the bar before it, and further
    // CALCs for the same bar describe the forming bar without moving the
    // instance forward, so they leave no trace on the completed bars.
    Provisional,
};

// What CALC's result reports, besides -1 for an unknown identifier.
enum class CalcReports {
    // Whether the bar is past its warm-up: decided by the bar's place in the
    // series, never by its prices.
    Readiness,
    // A value computed from the prices (a swing event, a permission code).
    Prices,
};

struct LibraryDescription;

// INIT's parameters by name, as a library's warm-up query reads them.
class NamedParams {
public:
    NamedParams(const LibraryDescription& desc, const std::vector<Value>& params) : desc_(desc), params_(params) {}
    // An int32 or boolean parameter as passed; throws HostError for a name
    // the library does not have.
    std::int32_t i(const std::string& name) const;

private:
    const LibraryDescription& desc_;
    const std::vector<Value>& params_;
};

// The library's warm-up for given parameters (frame/warm_up.h), from the
// warmUpBars function of its own header.
using WarmUpQuery = std::int64_t (*)(const NamedParams& params);

struct LibraryDescription {
    std::string name;    // folder and file stem: "dunra"
    std::string module;  // module word: "Dunra"
    std::vector<Param> params;  // INIT's parameters in order, without the identifier
    std::size_t idArgument = 0;  // where INIT takes the identifier among its arguments
    BoundExport<InitCall> init;
    BoundExport<DataCall> data;
    std::vector<std::string> dataPrices;  // the prices DATA takes, in order: "open", "high", "low", "close"
    // Whether the library defines what a not-a-number or infinite price does
    // (a price that is not above 0 is replaced); elsewhere such a price is
    // outside the protocol and flows into the stored values.
    bool takesNonFinitePrices = false;
    BoundExport<CalcCall> calc;
    std::vector<Getter> getters;  // in export order
    std::string defaultMultipliers;  // for the bar-and-multiplier getters; empty otherwise
    Drawing calcDrawing = Drawing::nothing();  // how the chart draws CALC's result (not drawn unless described)
    // The first CALC of a new bar completes the bar before it, so readings
    // taken after it describe that bar and the chart draws them one bar back
    // (zorvi, merta, talvo; with bars formed in steps the last CALC describes
    // the forming bar itself).
    bool readingsDescribeBarBefore = false;

    // What the contract test holds every library to.
    std::string alternativeParams;  // a second parameter set, unlike the defaults
    std::int32_t nothingComputed = -1;  // CALC's result when it computed nothing (a bar with no record)
    std::vector<std::int32_t> calcResults;  // every result CALC documents
    CalcReports calcReports = CalcReports::Readiness;
    RepeatedCalc repeatedCalc = RepeatedCalc::Recomputes;

    WarmUpQuery warmUp = nullptr;

    // INIT, DATA, CALC and the getters, in export order: the library's export list.
    std::vector<std::string> exportNames() const;
};

// Builds a description with named steps and checks it against the exports'
// declarations; a description that does not fit them throws HostError when
// it is first used (the host's library table, every test run).
class Describe {
public:
    explicit Describe(std::string name);

    template <class F>
    Describe& init(Export<F> e, const std::vector<InitArgument>& arguments) {
        setInit(e.name, &exportcall::init<F>, exportcall::initTypes<F>(), arguments);
        return *this;
    }
    template <class F>
    Describe& data(Export<F> e) {
        d_.data = {bound(e.name, "DATA"), &exportcall::data<F>};
        const std::vector<const char*> prices = exportcall::dataPrices<F>();
        d_.dataPrices.assign(prices.begin(), prices.end());
        return *this;
    }
    template <class F>
    Describe& calc(Export<F> e) {
        d_.calc = {bound(e.name, "CALC"), &exportcall::calc<F>};
        calcLast_ = true;
        return *this;
    }
    template <class F>
    Describe& getter(Export<F> e, std::string noInstance, std::string meaning) {
        d_.getters.push_back({bound(e.name, ""), exportcall::getterResult<F>(), exportcall::getterArgs<F>(),
                              std::move(noInstance), &exportcall::getter<F>, {}, std::move(meaning), false});
        calcLast_ = false;
        return *this;
    }
    // The getter described last reads only 0 or 1; throws HostError for a
    // getter that does not return int32.
    Describe& boolean();

    // How the chart draws the getter described last (or CALC's result, when
    // CALC was described last): see Drawing.
    Describe& overlay(std::string colour, std::string none = "");
    Describe& line(int pane, std::string colour, std::string none = "");
    Describe& histogram(int pane, std::string colour);
    Describe& band(int pane);
    Describe& markers(bool above, std::string shape, std::string colour, std::string text, std::string none = "0");
    Describe& zigzag(std::string startBar, std::string endBar, std::string start2Bar, std::string withdraw);
    Describe& divergence(std::string startBar, std::string values, std::string removePrevious);
    Describe& partOf(std::string getter);
    Describe& notDrawn(std::string why);
    Describe& readingsDescribeBarBefore();

    Describe& multipliers(std::string list);
    Describe& alternativeParams(std::string list);
    Describe& nothingComputed(std::int32_t result);
    Describe& calcResults(std::vector<std::int32_t> results);
    Describe& calcReports(CalcReports what);
    Describe& repeatedCalc(RepeatedCalc what);
    Describe& takesNonFinitePrices();
    Describe& warmUp(WarmUpQuery query);

    // The finished description; throws HostError when INIT, DATA, CALC or
    // CALC's documented results are missing, a getter has no meaning, or a
    // drawing names a getter the library does not have.
    operator LibraryDescription() const;

private:
    std::string bound(const std::string& exportName, const std::string& protocolName) const;
    void setInit(const std::string& exportName, InitCall call, const std::vector<ParamType>& declared,
                 const std::vector<InitArgument>& arguments);
    Describe& draw(Drawing drawing);

    LibraryDescription d_;
    bool calcLast_ = false;  // CALC was described last: a drawing goes to its result
};

// A getter's no-instance value as a reading of it prints.
std::string printedReading(std::int32_t value);
std::string printedReading(float value);

// The description chain of a library's export table (frame/export_table.h).
#define HOST_DESCRIBE_EXPORTS(TABLE)                                                         \
    .init(HOST_EXPORT_OF(FRAME_TABLE_INIT_NAME(TABLE)), {FRAME_TABLE_ARGS(TABLE, HOST_TABLE_ARGUMENT_)}) \
    FRAME_TABLE_DATA(TABLE, HOST_TABLE_DATA_)                                                \
    FRAME_TABLE_CALC(TABLE, HOST_TABLE_CALC_)                                                \
    FRAME_TABLE_GETTERS(TABLE, HOST_TABLE_GETTER_)

#define HOST_EXPORT_OF(...) HOST_EXPORT(__VA_ARGS__)
#define HOST_TABLE_ARGUMENT_param(name, defaultValue, meaning) ::host::param(#name, defaultValue, meaning),
#define HOST_TABLE_ARGUMENT_flag(name, defaultValue, meaning) ::host::flag(#name, defaultValue, meaning),
#define HOST_TABLE_ARGUMENT_instanceId(name) ::host::instanceId(),
#define HOST_TABLE_ARGUMENT_(kind, type, ...) HOST_TABLE_ARGUMENT_##kind(__VA_ARGS__)
#define HOST_TABLE_DATA_(name, prices) .data(HOST_EXPORT(name))
#define HOST_TABLE_CALC_(name) .calc(HOST_EXPORT(name))
#define HOST_TABLE_KIND_value
#define HOST_TABLE_KIND_boolean .boolean()
#define HOST_TABLE_GETTER_(name, result, shape, none, kind, meaning, drawing, ...) \
    .getter(HOST_EXPORT(name), ::host::printedReading(static_cast<result>(none)), meaning) HOST_TABLE_KIND_##kind.drawing

// Every library the root CMakeLists.txt lists, in its order.
const std::vector<const LibraryDescription*>& allLibraries();
const LibraryDescription* findLibrary(const std::string& name);

// The index of the getter named so among the description's getters, or
// the number of getters when there is none.
std::size_t getterIndex(const LibraryDescription& desc, const std::string& name);

// The one reading of a bar's warm-up: a library whose CALC reports readiness
// returns its first documented result (1) for a bar past its warm-up, and
// any other result (0, -1) for a bar still in it. Where CALC reports a
// value computed from the prices, its result does not tell the warm-up.
bool calcReportsWarmUp(const LibraryDescription& desc);
bool inWarmUp(const LibraryDescription& desc, std::int32_t calcResult);

// The bars in warm-up for the parameters (INIT order, without the
// identifier) when the bars are fed once in order from bar 1, as the
// library's own query gives it: frame::kWarmUpNeverEnds for parameters that
// never leave it. Where CALC reports readiness these are the bars whose
// CALC is not ready; elsewhere what the library's header says they are.
std::int64_t warmUpBars(const LibraryDescription& desc, const std::vector<Value>& params);

// Parses text as a parameter of the given type; throws HostError naming
// `what`, the text and the values the type takes.
Value parseValue(const std::string& text, ParamType type, const std::string& what);

// Default parameter values of a library, in INIT order.
std::vector<Value> defaultParams(const LibraryDescription& desc);

// Parameters from text: a comma-separated list, either positional in INIT
// order or name=value pairs; parameters not given keep their defaults.
std::vector<Value> parseParams(const LibraryDescription& desc, const std::string& text);

// INIT's arguments in declaration order: the parameters with the identifier
// in the slot the library takes it; throws HostError for a wrong number of
// parameters.
std::vector<Value> initArguments(const LibraryDescription& desc, const std::vector<Value>& params, std::int32_t id);

}  // namespace host
