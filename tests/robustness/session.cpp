/*
 * Builds sessions as plain lists of calls and replays them on a library loaded from its shared
 * object. The session builders only record calls, each with a text for failure messages; nothing
 * reaches a library until Loaded turns a call into a Prepared and runs it against an instance
 * identifier. Results come back as the call's return value and, through readings, as a flat vector
 * of raw bits that two instances can be compared by. A Prepared points at its Call, so the session
 * must outlive it.
 */
#include "tests/robustness/session.h"

#include <algorithm>
#include <cstring>

#include "host/price_file.h"
#include "tests/support/fixture.h"
#include "host/simulation.h"

namespace robustness {

const std::vector<host::PriceBar>& sampleBars() {
    return fixture::sampleBars();
}

namespace {

Call data(std::int32_t bar, const host::PriceBar& prices, std::string what) {
    Call c;
    c.kind = Call::Kind::Data;
    c.bar = bar;
    c.prices = prices;
    c.what = std::move(what);
    return c;
}

Call calc(std::int32_t bar, std::string what) {
    Call c;
    c.kind = Call::Kind::Calc;
    c.bar = bar;
    c.what = std::move(what);
    return c;
}

Call init(bool alternative, std::string what) {
    Call c;
    c.kind = Call::Kind::Init;
    c.alternative = alternative;
    c.what = std::move(what);
    return c;
}

// n & (n - 1) clears the lowest set bit, so only a power of two leaves zero: 128 & 127 is 0, 6 & 5
// is 4. The n > 0 test keeps out 0, the record count before bar 1.
bool powerOfTwo(std::int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

}  // namespace

std::vector<Call> chartSession(std::int32_t bars) {
    const auto& sample = sampleBars();
    std::vector<Call> s;
    s.push_back(init(false, "INIT of a new identifier"));
    for (std::int32_t b = 1; b <= bars; ++b) {
        const host::PriceBar& complete = sample[static_cast<std::size_t>(b - 1)];
        const std::string at = " of bar " + std::to_string(b);
        // Takes bars 5, 12, 19 and so on; each yields six calls, a DATA and a CALC for each of
        // three steps under the same bar number.
        if (b % 7 == 5) {
            constexpr int kSteps = 3;
            for (int k = 1; k <= kSteps; ++k) {
                s.push_back(data(b, host::formingBar(complete, k, kSteps),
                                 (k == 1 ? "DATA appending" : "DATA overwriting the forming bar") + at));
                s.push_back(calc(b, (k == 1 ? "CALC" : "repeated CALC") + at));
            }
        } else {
            // A series holding a power of two records is full: the append
            // grows its array.
            s.push_back(data(b, complete, (powerOfTwo(b - 1) ? "DATA appending, the array grows," : "DATA appending") + at));
            s.push_back(calc(b, "CALC" + at));
        }
    }
    // The prices continue in the sample where the first pass stopped, so bar 1 now gets other
    // prices than before. The sample must hold at least bars + 10 records, 310 for a session of
    // 300, and never fewer than the 100 read after the second INIT.
    for (std::int32_t b = 1; b <= 10; ++b) {
        const std::string at = " of bar " + std::to_string(b) + " after the restart";
        s.push_back(data(b, sample[static_cast<std::size_t>(bars + b - 1)],
                         (b == 1 ? "DATA restarting the series at bar 1" : "DATA appending") + at));
        s.push_back(calc(b, "CALC" + at));
    }
    // The second parameter set runs past its warm-up, so a library whose
    // computation keeps state beside the series (the stretched stochastic's
    // carried extremes of a long lookback) meets failures there too.
    s.push_back(init(true, "INIT of a registered identifier with bars"));
    for (std::int32_t b = 1; b <= 100; ++b) {
        const std::string at = " of bar " + std::to_string(b) + " after the second INIT";
        s.push_back(data(b, sample[static_cast<std::size_t>(b - 1)], "DATA appending" + at));
        s.push_back(calc(b, "CALC" + at));
    }
    return s;
}

std::vector<Call> seriesSession(const std::vector<host::PriceBar>& bars) {
    std::vector<Call> s;
    s.push_back(init(false, "INIT of a new identifier"));
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto b = static_cast<std::int32_t>(i + 1);
        const std::string at = " of bar " + std::to_string(b);
        s.push_back(data(b, bars[i], "DATA appending" + at));
        s.push_back(calc(b, "CALC" + at));
    }
    return s;
}

std::vector<host::PriceBar> walk(std::uint32_t seed, std::size_t count, double drift) {
    std::uint32_t state = seed;
    auto next = [&] {  // uniform in [0, 1)
        // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same walk on every run. The
        // shift keeps the upper 24 bits, and dividing by 2^24 keeps the result below 1.
        state = state * 1664525u + 1013904223u;
        return static_cast<double>(state >> 8) / 16777216.0;
    };
    std::vector<host::PriceBar> bars;
    double close = 100.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double open = close;
        // A draw of 0.75 with drift 0.005 gives 0.25 * 0.06 + 0.005 = 0.02, so an open of 100
        // closes at 102. Each bar takes three draws in the order close, high, low; reordering them
        // changes every walk.
        close = open * (1.0 + (next() - 0.5) * 0.06 + drift);
        const double high = std::max(open, close) * (1.0 + next() * 0.02);
        const double low = std::min(open, close) * (1.0 - next() * 0.02);
        bars.push_back({static_cast<float>(open), static_cast<float>(high), static_cast<float>(low),
                        static_cast<float>(close)});
    }
    return bars;
}

// The last call does not tell the highest bar, since a chart session of 300 bars ends at bar 100
// after its restarts. INIT calls carry bar 0, and an empty session gives 0.
std::int32_t highestBar(const std::vector<Call>& session) {
    std::int32_t highest = 0;
    for (const Call& c : session) highest = c.bar > highest ? c.bar : highest;
    return highest;
}

std::string libraryPath(const host::LibraryDescription& desc) {
    return std::string(SUITE_LIBRARY_DIR) + "/lib" + desc.name + ".so";
}

Loaded::Loaded(const host::LibraryDescription& desc, const std::string& path)
    : lib(desc, path),
      defaults(host::defaultParams(desc)),
      alternative(host::parseParams(desc, desc.alternativeParams)),
      module_(path),
      init_(module_.symbol(desc.init.name)) {}

// INIT's argument vector is built here rather than in run, so that its allocation is not counted
// or failed as one of the library's.
Loaded::Prepared Loaded::prepare(const Call& call, std::int32_t id) const {
    Prepared p;
    p.call = &call;
    p.id = id;
    if (call.kind == Call::Kind::Init) {
        p.initArguments = host::initArguments(lib.desc(), call.alternative ? alternative : defaults, id);
    }
    return p;
}

std::int32_t Loaded::run(const Prepared& p) const {
    switch (p.call->kind) {
        case Call::Kind::Init: return lib.desc().init.call(init_, p.initArguments);
        case Call::Kind::Data: return lib.data(p.call->prices, p.call->bar, p.id);
        case Call::Kind::Calc: return lib.calc(p.call->bar, p.id);
    }
    // Reached only if kind holds a value outside the enumeration.
    return 0;
}

// The order is fixed by getter, bar and multiplier, so equal positions in two vectors mean the
// same reading as long as both were taken with the same lastBar. A bar-indexed getter adds 2 *
// (lastBar + 2) values, 604 for lastBar 300.
std::vector<std::uint32_t> Loaded::readings(std::int32_t id, std::int32_t lastBar) const {
    std::vector<std::uint32_t> bits;
    auto keep = [&](const host::Reading& r) {
        // Comparing copied bits lets a NaN equal an identical NaN and tells 0.0 from -0.0, which
        // comparing floats would not.
        std::uint32_t u = 0;
        if (r.type == host::ResultType::Int) std::memcpy(&u, &r.i, sizeof u);
        else std::memcpy(&u, &r.f, sizeof u);
        bits.push_back(u);
    };
    const auto& getters = lib.desc().getters;
    for (std::size_t g = 0; g < getters.size(); ++g) {
        if (getters[g].args == host::GetterArgs::Id) {
            keep(lib.get(g, 0, 0.0f, id));
            continue;
        }
        // Bar 0 and lastBar + 1 lie just outside the session's bars, so the answers to
        // out-of-range bars are compared too.
        for (std::int32_t b = 0; b <= lastBar + 1; ++b) {
            for (float x : {0.0f, 1.5f}) keep(lib.get(g, b, x, id));
        }
    }
    return bits;
}

}  // namespace robustness
