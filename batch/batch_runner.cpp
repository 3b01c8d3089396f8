// The C interface of batch_runner.h over hostcore: the description, the
// loading and binding, the column naming and the bar loop are the host
// simulator's own (host/simulation.h), a whole-series run is the library's
// own entry (batch/whole_series_entries.h); this file only converts arrays
// and keeps every failure on its side of the interface.
#include "batch/batch_runner.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "batch/whole_series_entries.h"
#include "host/bound_library.h"
#include "host/description_json.h"
#include "host/host_error.h"
#include "host/library_description.h"
#include "host/price_check.h"
#include "host/price_file.h"
#include "host/simulation.h"
#include "host/text.h"

namespace {

// Cuts the message to fit and terminates it. With errorSize 8, "out of memory" gives n = 7, so the
// buffer holds "out of " and the terminator. The early return has to come first, because errorSize
// - 1 would wrap around for 0.
void writeMessage(const std::string& message, char* error, std::size_t errorSize) {
    if (error == nullptr || errorSize == 0) return;
    const std::size_t n = message.size() < errorSize - 1 ? message.size() : errorSize - 1;
    std::memcpy(error, message.data(), n);
    error[n] = '\0';
}

// Runs `body`, turning every exception into SUITE_BATCH_FAILED and its message.
template <class Body>
int guarded(char* error, std::size_t errorSize, Body body) {
    try {
        body();
        // Success writes an empty message, so a buffer reused between calls doesn't keep the text
        // of an earlier failure.
        writeMessage("", error, errorSize);
        return SUITE_BATCH_OK;
    } catch (const std::bad_alloc&) {
        // std::bad_alloc derives from std::exception, so its handler has to stand before the
        // general one to be reached. All three handlers fall through to the SUITE_BATCH_FAILED
        // below.
        writeMessage("out of memory", error, errorSize);
    } catch (const std::exception& e) {
        writeMessage(e.what(), error, errorSize);
    } catch (...) {
        writeMessage("unknown failure", error, errorSize);
    }
    return SUITE_BATCH_FAILED;
}

// Throws instead of returning null, so callers can use the reference at once. It has to be called
// inside guarded, which turns the throw into a message.
const host::LibraryDescription& library(const char* name) {
    if (name == nullptr) throw host::HostError("no library named");
    const host::LibraryDescription* desc = host::findLibrary(name);
    if (desc == nullptr) throw host::HostError(std::string("unknown library '") + name + "'");
    return *desc;
}

// Gives each instance an empty parameter list, which is all that column naming and a streamer
// need; checkedRun fills the lists for a real run. Rejecting 0 here is also what lets
// suite_batch_series divide by the instance count later.
host::SimulationOptions options(std::size_t instances, const char* multipliers) {
    if (instances == 0) throw host::HostError("no instance to run");
    host::SimulationOptions o;
    o.instances.resize(instances);
    // Null and "" both mean no multipliers and leave the list empty, without being passed to the
    // splitter.
    if (multipliers != nullptr && *multipliers != '\0') o.multipliers = host::splitCommas(multipliers);
    return o;
}

host::Value parameter(const host::Param& p, double x) {
    host::Value v;
    v.type = p.type;
    switch (p.type) {
        case host::ParamType::Int:
        case host::ParamType::Bool:
            // The range test is negated so that NaN, for which both comparisons are false, is
            // refused too. It has to pass before the cast below, since converting an out-of-range
            // double to int32 is undefined. 3.0 is accepted as 3, while 2.5 is refused because its
            // floor is 2. A Bool follows the same rule and is not limited to 0 and 1.
            if (!(x >= -2147483648.0 && x <= 2147483647.0) || x != std::floor(x)) {
                throw host::HostError("parameter " + p.name + " must be an integer within int32");
            }
            v.i = static_cast<std::int32_t>(x);
            break;
        case host::ParamType::Float: v.f = static_cast<float>(x); break;
        case host::ParamType::Double: v.d = x; break;
    }
    return v;
}

// Unlike writeMessage, this refuses a buffer that is too small instead of cutting the text. The
// terminator counts, so even an empty text needs one byte.
void writeText(const std::string& text, char* out, std::size_t size) {
    if (out == nullptr || text.size() + 1 > size) throw host::HostError("no room for " + std::to_string(text.size()) + " bytes");
    std::memcpy(out, text.c_str(), text.size() + 1);
}

const char* drawingName(host::Drawing::Kind kind) {
    using K = host::Drawing::Kind;
    // There is no default case, so a compiler that checks enum switches can point out a kind added
    // later. NotDrawn and Unset share the name returned after the switch.
    switch (kind) {
        case K::OverlayLine: return "overlay";
        case K::PaneLine: return "line";
        case K::Histogram: return "histogram";
        case K::Band: return "band";
        case K::Markers: return "markers";
        case K::Zigzag: return "zigzag";
        case K::Divergence: return "divergence";
        case K::PartOf: return "partOf";
        case K::NotDrawn:
        case K::Unset: break;
    }
    return "notDrawn";
}

// What the readings of each library mean beyond their types (see
// suite_batch_describe), from the same descriptions the chart follows.
nlohmann::ordered_json readingFacts(const host::LibraryDescription& d) {
    nlohmann::ordered_json getters = nlohmann::ordered_json::array();
    for (const host::Getter& g : d.getters) {
        nlohmann::ordered_json none = nlohmann::ordered_json::array();
        // Only the two line kinds list readings that mean nothing at a bar; every other getter
        // gets an empty array.
        if (g.drawing.kind == host::Drawing::Kind::OverlayLine || g.drawing.kind == host::Drawing::Kind::PaneLine) {
            for (const std::string& text : host::splitCommas(g.drawing.none)) {
                if (text.empty()) continue;
                // The text is parsed as a float and only then widened, so the JSON number equals
                // the float reading a caller compares it with. "0.1" comes out as
                // 0.10000000149011612, not as 0.1.
                none.push_back(static_cast<double>(host::parseValue(text, host::ParamType::Float, g.name).f));
            }
        }
        // Every inner pair starts with a string, so nlohmann builds an object from the list and
        // not an array; ordered_json keeps the keys in this order.
        getters.push_back({{"export", g.name}, {"drawing", drawingName(g.drawing.kind)}, {"none", none},
                           {"note", g.drawing.note}});
    }
    return {{"name", d.name}, {"warmUp", d.calcReports == host::CalcReports::Readiness}, {"getters", getters}};
}

// A price problem as one phrase: "high is not a number", "high 1.5 is below low 2".
std::string problemText(const host::PriceProblem& p) {
    // Prefixes the column only when the text doesn't already start with it: column "high" with "is
    // not a number" gets the prefix, while "high 1.5 is below low 2" is returned as it is.
    return p.what.compare(0, p.column.size(), p.column) == 0 ? p.what : p.column + " " + p.what;
}

// One call a streamer was told of (suite_batch_history's layout).
struct Event {
    std::int32_t what;
    std::int32_t bar;
    float open, high, low, close;
};
// suite_batch_history copies these structs out as raw bytes, so padding or a changed field order
// would break every caller that reads them by position.
static_assert(sizeof(Event) == 24, "six 4-byte fields");

// The instance a streamer drives, the readings of its last step and its history.
struct Streamer {
    // The readings are sized from the columns, which works because members are initialised in
    // declaration order and columns is declared before readings. If loading or parsing a
    // multiplier throws, the members already built are destroyed and no streamer is left behind.
    Streamer(const host::LibraryDescription& desc, const char* path, const host::SimulationOptions& o, std::int32_t id)
        : library(desc, path), columns(host::resultColumns(desc, o)), readings(columns.size()), id(id) {
        for (const std::string& m : o.multipliers) {
            multipliers.push_back(host::parseValue(m, host::ParamType::Float, "multiplier").f);
        }
    }

    host::BoundLibrary library;
    std::vector<host::ResultColumn> columns;
    std::vector<float> multipliers;
    // One raw 4-byte slot per column, zero until the first step. The vector is never resized after
    // construction, so the pointer handed out by suite_batch_readings holds until the streamer is
    // closed.
    std::vector<std::uint32_t> readings;
    // Grows by one event per fed or recorded call and isn't trimmed, since a replay has to start
    // from the first event.
    std::vector<Event> history;
    std::int32_t id;
};

}  // namespace

extern "C" int suite_batch_describe(char* text, std::size_t size, std::size_t* needed, char* error,
                                    std::size_t errorSize) {
    // Meant to be called twice: first with size 0 to learn the size, then with a buffer that
    // large. A short buffer is not a failure, so the caller has to compare `needed` with its own
    // size to know whether the text was written.
    return guarded(error, errorSize, [&] {
        const std::vector<const host::LibraryDescription*>& all = host::allLibraries();
        // Parses the host's own JSON text and adds one key to it, so the "libraries" part can't
        // drift from what the host describes.
        nlohmann::ordered_json json = nlohmann::ordered_json::parse(host::describeJson(all));
        nlohmann::ordered_json readings = nlohmann::ordered_json::array();
        for (const host::LibraryDescription* d : all) readings.push_back(readingFacts(*d));
        json["readings"] = readings;
        const std::string out = json.dump(2) + "\n";
        if (needed == nullptr) throw host::HostError("no room for the size");
        *needed = out.size() + 1;
        if (size >= out.size() + 1) writeText(out, text, size);
    });
}

extern "C" int suite_batch_check_prices(const char* name, const float* open, const float* high, const float* low,
                                        const float* close, std::size_t bars, std::size_t from, std::size_t* found,
                                        char* problem, std::size_t problemSize, char* error, std::size_t errorSize) {
    return guarded(error, errorSize, [&] {
        const host::LibraryDescription& desc = library(name);
        if (found == nullptr) throw host::HostError("no room for the bar found");
        if (bars > 0 && (open == nullptr || high == nullptr || low == nullptr || close == nullptr)) {
            throw host::HostError("no prices given");
        }
        *found = bars;
        // With `from` at or past `bars` the loop doesn't run, and the answer is `bars` with an
        // empty problem.
        for (std::size_t b = from; b < bars; ++b) {
            const host::PriceProblem p = host::priceProblem({open[b], high[b], low[b], close[b]}, desc.dataPrices);
            if (p) {
                *found = b;
                // A refused bar is a normal answer: the return below leaves only the lambda, and
                // guarded still reports SUITE_BATCH_OK. The caller tells the cases apart by
                // comparing `found` with `bars`.
                writeText(problemText(p), problem, problemSize);
                return;
            }
        }
        // The empty text still needs room for its terminator, so the problem buffer is required
        // even when no bar is refused.
        writeText("", problem, problemSize);
    });
}

extern "C" int suite_batch_open(const char* name, const char* path, const char* multipliers, std::int32_t id,
                                void** streamer, char* error, std::size_t errorSize) {
    // No init call is made here, so the caller has to initialise instance `id` through its own
    // load of the same file. When construction throws, `*streamer` is left unwritten.
    return guarded(error, errorSize, [&] {
        const host::LibraryDescription& desc = library(name);
        if (path == nullptr) throw host::HostError("no library file named");
        if (streamer == nullptr) throw host::HostError("no room for the streamer");
        *streamer = new Streamer(desc, path, options(1, multipliers), id);
    });
}

// Closing a null pointer does nothing. The address given by suite_batch_readings is invalid
// afterwards.
extern "C" void suite_batch_close(void* streamer) { delete static_cast<Streamer*>(streamer); }

extern "C" const void* suite_batch_readings(const void* streamer) {
    return static_cast<const Streamer*>(streamer)->readings.data();
}

// Has no message buffer and so doesn't use guarded: the caller learns only the code, and can ask
// suite_batch_check_prices why prices were refused.
extern "C" int suite_batch_step(void* streamer, std::int32_t bar, float open, float high, float low, float close) {
    try {
        Streamer& s = *static_cast<Streamer*>(streamer);
        const host::PriceBar prices{open, high, low, close};
        // Checked before anything changes, so a refused bar leaves the history, the library and
        // the last readings as they were.
        if (host::priceProblem(prices, s.library.desc().dataPrices)) return SUITE_BATCH_REFUSED;
        // Recorded before the library is fed: if the vector can't grow, the throw comes while the
        // instance is still untouched, so no fed bar is missing from a replay.
        s.history.push_back({0, bar, open, high, low, close});
        s.library.data(prices, bar, s.id);
        // CALC has to follow DATA for the same bar and come before the getters, which read this
        // bar's results.
        const std::int32_t calcResult = s.library.calc(bar, s.id);
        std::uint32_t* out = s.readings.data();
        for (const host::ResultColumn& c : s.columns) {
            if (c.getter == host::ResultColumn::kCalc) {
                // Copies the bits without converting them, so an int32 result keeps its exact
                // value in the untyped slot. Float readings below are stored the same way.
                std::memcpy(out, &calcResult, 4);
            } else {
                // A column whose multiplier index lies outside the list is read with 0.
                const float x = c.multiplier < s.multipliers.size() ? s.multipliers[c.multiplier] : 0.0f;
                const host::Reading r = s.library.get(c.getter, bar, x, s.id);
                if (r.type == host::ResultType::Float) std::memcpy(out, &r.f, 4);
                else std::memcpy(out, &r.i, 4);
            }
            ++out;
        }
        return SUITE_BATCH_OK;
    } catch (...) {
        return SUITE_BATCH_FAILED;
    }
}

// Only appends to the history and doesn't call the library: it is for calls the caller has already
// made on the instance itself. Leaving one out would make a replayed copy differ.
extern "C" int suite_batch_record(void* streamer, std::int32_t what, std::int32_t bar, float open, float high,
                                  float low, float close) {
    try {
        static_cast<Streamer*>(streamer)->history.push_back({what, bar, open, high, low, close});
        return SUITE_BATCH_OK;
    } catch (...) {
        return SUITE_BATCH_FAILED;
    }
}

extern "C" int suite_batch_history(const void* streamer, void* events, std::size_t capacity, std::size_t* count) {
    const std::vector<Event>& history = static_cast<const Streamer*>(streamer)->history;
    if (count == nullptr) return SUITE_BATCH_FAILED;
    *count = history.size();
    if (history.empty() || (events == nullptr && capacity == 0)) return SUITE_BATCH_OK;  // the count asked for
    // The count is already set at this point, so a caller with room for 2 events out of 3 gets a
    // failure together with the 3 it needs to try again. Nothing is copied in part.
    if (events == nullptr || capacity < history.size()) return SUITE_BATCH_FAILED;
    std::memcpy(events, history.data(), history.size() * sizeof(Event));
    return SUITE_BATCH_OK;
}

extern "C" int suite_batch_columns(const char* name, std::size_t instances, const char* multipliers, char* names,
                                   std::size_t namesSize, std::int32_t* types, std::size_t capacity,
                                   std::size_t* count, char* error, std::size_t errorSize) {
    return guarded(error, errorSize, [&] {
        const host::LibraryDescription& desc = library(name);
        // Only the number of instances and the multipliers shape the columns here, so no
        // parameters or library file are needed.
        const std::vector<host::ResultColumn> columns = host::resultColumns(desc, options(instances, multipliers));
        std::string text;
        for (const host::ResultColumn& c : columns) text += (text.empty() ? "" : "\n") + c.name;
        if (names == nullptr || types == nullptr || count == nullptr) throw host::HostError("no room for the columns");
        // Both capacities are checked before the first write, so a failure leaves the names, types
        // and count untouched.
        if (text.size() + 1 > namesSize || columns.size() > capacity) {
            throw host::HostError("the column buffers are too small for " + std::to_string(columns.size()) +
                                  " columns");
        }
        std::memcpy(names, text.c_str(), text.size() + 1);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            types[c] = columns[c].type == host::ResultType::Float ? SUITE_BATCH_FLOAT32 : SUITE_BATCH_INT32;
        }
        *count = columns.size();
    });
}

namespace {

// The options of a run of `instances` instances with these parameters
// (instances x parameter count values), after checking the arguments a run
// and a whole-series run share: the parameters, the prices and the columns.
host::SimulationOptions checkedRun(const host::LibraryDescription& desc, std::size_t instances, const double* params,
                                   std::size_t paramCount, const char* multipliers, const float* open,
                                   const float* high, const float* low, const float* close, std::size_t bars,
                                   void* const* columns, std::size_t columnCount) {
    // Nothing in this function writes to the caller's arrays, so a run refused here leaves them as
    // they were.
    host::SimulationOptions o = options(instances, multipliers);
    const std::size_t perInstance = desc.params.size();
    // The values lie instance after instance. With 2 instances of 3 parameters, 6 are expected,
    // and the last parameter of the second instance is params[1 * 3 + 2], the sixth value.
    if (paramCount != instances * perInstance) {
        throw host::HostError(desc.name + " takes " + std::to_string(perInstance) + " parameters per instance, " +
                              std::to_string(paramCount) + " given for " + std::to_string(instances));
    }
    if (perInstance > 0 && params == nullptr) throw host::HostError("no parameters given");
    for (std::size_t k = 0; k < instances; ++k) {
        for (std::size_t p = 0; p < perInstance; ++p) {
            o.instances[k].push_back(parameter(desc.params[p], params[k * perInstance + p]));
        }
    }
    if (bars > 0 && (open == nullptr || high == nullptr || low == nullptr || close == nullptr)) {
        throw host::HostError("no prices given");
    }
    // Built from the same options as the run, so the caller's arrays are matched against the very
    // columns the run will produce.
    const std::vector<host::ResultColumn> expected = host::resultColumns(desc, o);
    if (columnCount != expected.size() || (columnCount > 0 && columns == nullptr)) {
        throw host::HostError("a run of " + desc.name + " gives " + std::to_string(expected.size()) + " columns, " +
                              std::to_string(columnCount) + " given");
    }
    for (std::size_t c = 0; c < columnCount; ++c) {
        // With no bars nothing is written, so null arrays are accepted.
        if (bars > 0 && columns[c] == nullptr) throw host::HostError("column " + expected[c].name + " has no array");
    }
    return o;
}

}  // namespace

extern "C" int suite_batch_warm_up(const char* name, const double* params, std::size_t paramCount,
                                   std::int64_t* bars, char* error, std::size_t errorSize) {
    return guarded(error, errorSize, [&] {
        const host::LibraryDescription& desc = library(name);
        if (paramCount != desc.params.size()) {
            throw host::HostError(desc.name + " takes " + std::to_string(desc.params.size()) + " parameters, " +
                                  std::to_string(paramCount) + " given");
        }
        if (paramCount > 0 && params == nullptr) throw host::HostError("no parameters given");
        if (bars == nullptr) throw host::HostError("no room for the warm-up");
        std::vector<host::Value> values;
        // Goes through the same conversion as a run, so values a run would refuse are refused here
        // too.
        for (std::size_t p = 0; p < paramCount; ++p) values.push_back(parameter(desc.params[p], params[p]));
        *bars = host::warmUpBars(desc, values);
    });
}

extern "C" int suite_batch_series(const char* name, std::size_t instances, const double* params,
                                  std::size_t paramCount, const char* multipliers, const float* open,
                                  const float* high, const float* low, const float* close, std::size_t bars,
                                  std::size_t threads, void* const* columns, std::size_t columnCount, char* error,
                                  std::size_t errorSize) {
    return guarded(error, errorSize, [&] {
        const host::LibraryDescription& desc = library(name);
        const batch::WholeSeriesEntry* entry = batch::wholeSeriesEntry(desc.name);
        if (entry == nullptr) throw host::HostError(desc.name + " has no whole-series entry in this build");
        const host::SimulationOptions o = checkedRun(desc, instances, params, paramCount, multipliers, open, high,
                                                     low, close, bars, columns, columnCount);
        // Bar numbers are int32 and start at 1, so INT32_MAX bars is the most that can be
        // numbered.
        if (bars > static_cast<std::size_t>(INT32_MAX)) throw host::HostError("more bars than int32 bar numbers");
        std::vector<float> factors;
        for (const std::string& m : o.multipliers) {
            float x;
            if (!host::parseFloat(m, x)) throw host::HostError("multiplier '" + m + "' is not a number");
            factors.push_back(x);
        }
        const std::size_t perInstance = desc.params.size();
        // checkedRun has already refused 0 instances and a wrong column count. Columns are grouped
        // by instance: with 2 instances and 8 columns each has 4, and the second one starts at
        // columns + 4.
        const std::size_t columnsPerInstance = columnCount / instances;
        for (std::size_t k = 0; k < instances; ++k) {
            frame::SeriesRun run;
            // The entry gets the caller's raw doubles; the values converted in checkedRun serve
            // only as a check here.
            run.params = params + k * perInstance;
            run.paramCount = perInstance;
            run.id = static_cast<std::int32_t>(k + 1);
            run.multipliers = factors.data();
            run.multiplierCount = factors.size();
            run.open = open;
            run.high = high;
            run.low = low;
            run.close = close;
            run.bars = bars;
            run.columns = columns + k * columnsPerInstance;
            run.threads = threads;
            // The first failure ends the call. Columns of the instances before it are already
            // filled by then, so after a failure the arrays shouldn't be read as a whole result.
            if (const frame::SeriesFailure failure = entry->run(run)) {
                throw host::HostError(desc.name + " (instance " + std::to_string(k + 1) + "): " + failure);
            }
        }
    });
}

extern "C" int suite_batch_run(const char* name, const char* path, std::size_t instances, const double* params,
                               std::size_t paramCount, const char* multipliers, std::int32_t forming,
                               const float* open, const float* high, const float* low, const float* close,
                               std::size_t bars, void* const* columns, std::size_t columnCount, char* error,
                               std::size_t errorSize) {
    return guarded(error, errorSize, [&] {
        const host::LibraryDescription& desc = library(name);
        if (path == nullptr) throw host::HostError("no library file named");
        host::SimulationOptions o = checkedRun(desc, instances, params, paramCount, multipliers, open, high, low,
                                               close, bars, columns, columnCount);
        o.formingSteps = forming;

        std::vector<host::PriceBar> series(bars);
        for (std::size_t b = 0; b < bars; ++b) series[b] = {open[b], high[b], low[b], close[b]};

        const host::BoundLibrary bound(desc, path);
        // The whole result is held in memory before any column is written, so a run that throws
        // leaves the caller's arrays unchanged.
        const host::SimulationResult result = host::run(bound, series, o);
        // Restarting each instance lets go of its bars while the library
        // stays loaded (by another user in the same process).
        for (std::size_t k = 0; k < instances; ++k) {
            // The identifiers match those of the run, 1 to `instances`. The default parameters
            // serve only to restart the instance, as no bar is fed after this.
            bound.init(host::defaultParams(desc), static_cast<std::int32_t>(k + 1));
        }

        for (std::size_t c = 0; c < columnCount; ++c) {
            if (result.columns[c].type == host::ResultType::Float) {
                // The column's type decides the cast, so the caller has to allocate each array
                // with the type suite_batch_columns reports. The values are then copied column by
                // column out of a result indexed by bar and column.
                float* out = static_cast<float*>(columns[c]);
                for (std::size_t b = 0; b < bars; ++b) out[b] = result.at(b, c).f;
            } else {
                std::int32_t* out = static_cast<std::int32_t*>(columns[c]);
                for (std::size_t b = 0; b < bars; ++b) out[b] = result.at(b, c).i;
            }
        }
    });
}
