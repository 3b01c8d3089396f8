// A chart session as a host script drives it, written down as a list of
// calls so that the same session can be replayed on several instances, on
// several loads of a library, or with an allocation made to fail inside one
// call. Readings are compared as raw bits: two runs agree only if every
// result is bit-identical.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/bound_library.h"
#include "host/library_description.h"
#include "host/module.h"
#include "host/price_bar.h"

namespace robustness {

struct Call {
    enum class Kind { Init, Data, Calc };
    Kind kind = Kind::Calc;
    std::int32_t bar = 0;         // DATA and CALC
    host::PriceBar prices;        // DATA
    bool alternative = false;     // INIT: the description's second parameter set
    std::string what;             // what the call does in the session, for messages
};

// The sample bars of the repository's price file (read from the tests/
// folder, where every suite test runs).
const std::vector<host::PriceBar>& sampleBars();

// INIT, then `bars` sample bars fed once each with a CALC after each, every
// seventh bar formed in three updates with a CALC after each update; the
// series restarted at bar 1 with ten more bars; the identifier re-INITed
// with the other parameter set and fed five bars.
std::vector<Call> chartSession(std::int32_t bars);

// INIT, then the bars fed once each from bar 1 on, DATA and CALC for each.
std::vector<Call> seriesSession(const std::vector<host::PriceBar>& bars);

// A random walk of `count` bars from the seed: each close moves up to 3 %
// either way plus `drift` (a fraction) from the open, the bar's close
// before it; high and low lie up to 2 % beyond.
std::vector<host::PriceBar> walk(std::uint32_t seed, std::size_t count, double drift);

// The highest bar number a session names.
std::int32_t highestBar(const std::vector<Call>& session);

// A library bound from a file, with its two parameter sets.
struct Loaded {
    Loaded(const host::LibraryDescription& desc, const std::string& path);
    host::BoundLibrary lib;
    std::vector<host::Value> defaults, alternative;

private:
    host::Module module_;  // a second handle on the same image, for INIT's address
    void* init_ = nullptr;

public:

    std::int32_t apply(const Call& call, std::int32_t id) const { return run(prepare(call, id)); }

    // A call with its arguments made ready, so that running it makes no
    // allocation outside the library.
    struct Prepared {
        const Call* call = nullptr;
        std::int32_t id = 0;
        std::vector<host::Value> initArguments;
    };
    Prepared prepare(const Call& call, std::int32_t id) const;
    std::int32_t run(const Prepared& prepared) const;

    // Every getter's result as raw bits; the bar-indexed getters at every
    // bar number from 0 to lastBar + 1 and for two multipliers.
    std::vector<std::uint32_t> readings(std::int32_t id, std::int32_t lastBar) const;
};

// The file the build puts the library in.
std::string libraryPath(const host::LibraryDescription& desc);

}  // namespace robustness
