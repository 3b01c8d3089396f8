// One fuzz target for every library: the input is read as a sequence of
// export calls, made through the library's host description exactly as the
// host simulator makes them (host/library_description.h), so a library gets
// its fuzzer by being listed. FUZZ_LIBRARY names the library the target is
// built for; its objects are linked into the program and its exports bound
// by name from the program itself.
//
// Every call is allowed: INIT with extreme parameters, prices that are NaN,
// infinite, subnormal, zero or negative, a high below the low, bar numbers
// out of order, repeated, skipped, wrapping past INT32_MAX, CALC and getters
// for bars with no record, unknown identifiers. Runs of many bars at once
// (monotone, flat, long legs, random walk) carry an input to tens of
// thousands of bars. Nothing may crash, read outside a series, leak or hang.
//
// An input is self-contained: every identifier of the pool is INIT with the
// defaults before and after it, so a finding replays from its file alone and
// no memory is carried from one input to the next.
#include <dlfcn.h>

#include <fuzzer/FuzzedDataProvider.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "host/bound_library.h"
#include "host/library_description.h"

namespace {

using host::GetterArgs;
using host::LibraryDescription;
using host::ParamType;
using host::PriceBar;
using host::Value;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

// The identifiers the calls name. The unknown one is never passed to INIT.
constexpr std::array<std::int32_t, 5> kPool{0, 1, -1, kMax, kMin};
constexpr std::int32_t kUnknownId = 424242;

// Bars one input may feed in total, over all identifiers: four times the
// square of its length in bytes, at most a few hundred thousand. Short inputs
// stay quick and explore call sequences; only long ones carry the series
// deep (128 bytes reach 65536 bars).
constexpr std::size_t kMaxBars = 300000;
std::size_t barBudget(std::size_t size) { return size > 273 ? kMaxBars : 4 * size * size; }
// Bars one run may feed.
constexpr std::uint32_t kMaxRun = 30000;
// A CALC costs in proportion to the lengths INIT gave, and a length beyond
// the series makes every CALC walk the whole series (a window or average
// takes every record there is), so an instance costs the square of its
// bars. An instance given an integer parameter above its default and above
// this is fed at most so many bars, which keeps every input within seconds.
constexpr std::int32_t kLongParameter = 64;
constexpr std::size_t kMaxBarsLongParameter = 2000;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "protocol fault: %s\n", what);
    std::abort();
}

// The library's exports, bound by name.
struct Exports {
    const LibraryDescription& desc;
    void* init = nullptr;
    void* data = nullptr;
    void* calc = nullptr;
    std::vector<void*> getters;
    std::vector<Value> defaults;
    std::vector<std::string> noInstance;  // each getter's no-instance value, as the host prints it

    static void* bind(const std::string& name) {
        void* fn = dlsym(RTLD_DEFAULT, name.c_str());
        if (fn == nullptr) {
            std::fprintf(stderr, "export %s not found\n", name.c_str());
            std::abort();
        }
        return fn;
    }

    explicit Exports(const LibraryDescription& d) : desc(d) {
        init = bind(d.init.name);
        data = bind(d.data.name);
        calc = bind(d.calc.name);
        for (const host::Getter& g : d.getters) {
            getters.push_back(bind(g.name));
            noInstance.push_back(g.noInstance);
        }
        defaults = host::defaultParams(d);
    }
};

// FUZZ_TRACE=1 in the environment prints every op of an input to stderr, to
// read a finding.
const bool kTrace = std::getenv("FUZZ_TRACE") != nullptr;

const Exports& exports() {
    static const Exports e(*host::findLibrary(FUZZ_LIBRARY));
    return e;
}

float pickFloat(FuzzedDataProvider& in, float usual) {
    switch (in.ConsumeIntegralInRange<int>(0, 15)) {
        case 0: return usual;
        case 1: return 0.0f;
        case 2: return -0.0f;
        case 3: return 1.0f;
        case 4: return -1.0f;
        case 5: return std::numeric_limits<float>::quiet_NaN();
        case 6: return std::numeric_limits<float>::infinity();
        case 7: return -std::numeric_limits<float>::infinity();
        case 8: return std::numeric_limits<float>::max();
        case 9: return -std::numeric_limits<float>::max();
        case 10: return std::numeric_limits<float>::min();
        case 11: return std::numeric_limits<float>::denorm_min();
        case 12: return 1e-30f;
        case 13: return 1e30f;
        case 14: return usual * in.ConsumeFloatingPointInRange<float>(-4.0f, 4.0f);
        default: return in.ConsumeFloatingPoint<float>();
    }
}

double pickDouble(FuzzedDataProvider& in, double usual) {
    switch (in.ConsumeIntegralInRange<int>(0, 11)) {
        case 0: return usual;
        case 1: return 0.0;
        case 2: return -1.0;
        case 3: return std::numeric_limits<double>::quiet_NaN();
        case 4: return std::numeric_limits<double>::infinity();
        case 5: return -std::numeric_limits<double>::infinity();
        case 6: return std::numeric_limits<double>::max();
        case 7: return -std::numeric_limits<double>::max();
        case 8: return std::numeric_limits<double>::denorm_min();
        case 9: return 1e300;
        case 10: return 1.0;
        default: return in.ConsumeFloatingPoint<double>();
    }
}

std::int32_t pickInt(FuzzedDataProvider& in, std::int32_t usual) {
    switch (in.ConsumeIntegralInRange<int>(0, 15)) {
        case 0: return usual;
        case 1: return 0;
        case 2: return 1;
        case 3: return -1;
        case 4: return 2;
        case 5: return kMax;
        case 6: return kMin;
        case 7: return kMax - 1;
        case 8: return kMin + 1;
        case 9: return usual + 1;
        case 10: return usual - 1;
        case 11: return in.ConsumeIntegralInRange<std::int32_t>(-3, 200);
        case 12: return in.ConsumeIntegralInRange<std::int32_t>(200, 5000);
        case 13: return 256 + in.ConsumeIntegralInRange<std::int32_t>(0, 1);
        case 14: return -in.ConsumeIntegralInRange<std::int32_t>(2, 1000);
        default: return in.ConsumeIntegral<std::int32_t>();
    }
}

// Adds with the wrap of the host's 32-bit bar counter.
std::int32_t wrapAdd(std::int32_t a, std::int64_t k) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(k));
}

// A small deterministic generator for the runs, seeded from the input.
struct Walk {
    std::uint64_t s;
    explicit Walk(std::uint64_t seed) : s(seed * 2654435761u + 0x9E3779B97F4A7C15ull) {}
    std::uint32_t next() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return static_cast<std::uint32_t>(s >> 16);
    }
    // Uniform in [-1, 1).
    float unit() { return static_cast<float>(next() % 2000001u) / 1000000.0f - 1.0f; }
};

class Session {
public:
    Session(const Exports& e, std::size_t budget) : e_(e), budget_(budget) {}

    void reset() {
        for (std::size_t k = 0; k < kPool.size(); ++k) {
            init(kPool[k], e_.defaults);
            last_[k] = 0;
            fed_[k] = 0;
            barCap_[k] = budget_;
        }
    }

    void run(FuzzedDataProvider& in) {
        while (in.remaining_bytes() > 0 && bars_ < budget_) {
            const int op = in.ConsumeIntegralInRange<int>(0, 9);
            if (kTrace) std::fprintf(stderr, "op %d after %zu bars\n", op, bars_);
            switch (op) {
                case 0: reinit(in); break;
                case 1:
                case 2: dataOnce(in); break;
                case 3: calcOnce(in); break;
                case 4: getOnce(in); break;
                case 5: {
                    const std::size_t slot = pickSlot(in);
                    readAll(slot, pickReadBar(in, slot));
                    break;
                }
                case 6: unknownIdentifier(in); break;
                default: feedRun(in); break;
            }
        }
    }

private:
    void init(std::int32_t id, const std::vector<Value>& params) {
        const std::int32_t r = e_.desc.init.call(e_.init, host::initArguments(e_.desc, params, id));
        if (r != 1) fail("INIT did not return 1");
    }

    bool full(std::size_t slot) const { return bars_ >= budget_ || fed_[slot] >= barCap_[slot]; }

    void data(std::size_t slot, const PriceBar& bar, std::int32_t barNumber) {
        ++bars_;
        ++fed_[slot];
        const std::int32_t r = e_.desc.data.call(e_.data, bar, barNumber, kPool[slot]);
        if (r != 1) fail("DATA for a registered identifier did not return 1");
        last_[slot] = barNumber;
    }

    std::int32_t calc(std::size_t slot, std::int32_t barNumber) {
        return e_.desc.calc.call(e_.calc, barNumber, kPool[slot]);
    }

    std::size_t pickSlot(FuzzedDataProvider& in) {
        return in.ConsumeIntegralInRange<std::size_t>(0, kPool.size() - 1);
    }

    void reinit(FuzzedDataProvider& in) {
        const std::size_t slot = pickSlot(in);
        std::vector<Value> params = e_.defaults;
        if (in.ConsumeBool()) {
            for (Value& v : params) {
                switch (v.type) {
                    case ParamType::Int: v.i = pickInt(in, v.i); break;
                    case ParamType::Bool: v.i = pickInt(in, v.i); break;
                    case ParamType::Float: v.f = pickFloat(in, v.f); break;
                    case ParamType::Double: v.d = pickDouble(in, v.d); break;
                }
            }
        }
        if (kTrace) {
            std::fprintf(stderr, "INIT id %d:", kPool[slot]);
            for (const Value& v : params) {
                if (v.type == ParamType::Float) std::fprintf(stderr, " %g", static_cast<double>(v.f));
                else if (v.type == ParamType::Double) std::fprintf(stderr, " %g", v.d);
                else std::fprintf(stderr, " %d", v.i);
            }
            std::fprintf(stderr, "\n");
        }
        init(kPool[slot], params);
        last_[slot] = 0;
        fed_[slot] = 0;
        barCap_[slot] = budget_;
        for (std::size_t k = 0; k < params.size(); ++k) {
            const Value& v = params[k];
            if (v.type == ParamType::Int && v.i > kLongParameter && v.i > e_.defaults[k].i) {
                barCap_[slot] = kMaxBarsLongParameter;
            }
        }
    }

    // A bar number for DATA, mostly near the last one fed.
    std::int32_t pickDataBar(FuzzedDataProvider& in, std::size_t slot) {
        const std::int32_t last = last_[slot];
        switch (in.ConsumeIntegralInRange<int>(0, 11)) {
            case 0:
            case 1: return wrapAdd(last, 1);
            case 2: return last;  // the forming bar again
            case 3: return wrapAdd(last, -1);
            case 4: return wrapAdd(last, in.ConsumeIntegralInRange<int>(2, 100));  // skipped bars
            case 5: return 1;
            case 6: return 0;
            case 7: return -in.ConsumeIntegralInRange<std::int32_t>(1, 1000);
            case 8: return kMax - in.ConsumeIntegralInRange<std::int32_t>(0, 3);  // the next ones wrap
            case 9: return kMin;
            case 10: return in.ConsumeIntegralInRange<std::int32_t>(1, 70000);
            default: return in.ConsumeIntegral<std::int32_t>();
        }
    }

    // A bar number for CALC or a getter, mostly a stored one.
    std::int32_t pickReadBar(FuzzedDataProvider& in, std::size_t slot) {
        const std::int32_t last = last_[slot];
        switch (in.ConsumeIntegralInRange<int>(0, 10)) {
            case 0:
            case 1: return last;
            case 2: return wrapAdd(last, -in.ConsumeIntegralInRange<int>(1, 300));
            case 3: return wrapAdd(last, 1);
            case 4: return wrapAdd(last, in.ConsumeIntegralInRange<int>(2, 1000));
            case 5: return 0;
            case 6: return -1;
            case 7: return kMax;
            case 8: return kMin;
            case 9: return 1;
            default: return in.ConsumeIntegral<std::int32_t>();
        }
    }

    PriceBar pickBar(FuzzedDataProvider& in) {
        PriceBar b;
        b.open = pickFloat(in, level_);
        b.high = pickFloat(in, level_ * 1.01f);
        b.low = pickFloat(in, level_ * 0.99f);
        b.close = pickFloat(in, level_);
        if (in.ConsumeBool()) level_ = b.close;
        return b;
    }

    void dataOnce(FuzzedDataProvider& in) {
        const std::size_t slot = pickSlot(in);
        const std::int32_t barNumber = pickDataBar(in, slot);
        data(slot, pickBar(in), barNumber);
        if (in.ConsumeBool()) calc(slot, barNumber);
    }

    void calcOnce(FuzzedDataProvider& in) {
        const std::size_t slot = pickSlot(in);
        calc(slot, pickReadBar(in, slot));
    }

    void getOnce(FuzzedDataProvider& in) {
        if (e_.getters.empty()) return;
        const std::size_t slot = pickSlot(in);
        const std::size_t g = in.ConsumeIntegralInRange<std::size_t>(0, e_.getters.size() - 1);
        const std::int32_t barNumber = pickReadBar(in, slot);
        e_.desc.getters[g].call(e_.getters[g], barNumber, pickFloat(in, 2.0f), kPool[slot]);
    }

    // Every getter of the instance, the bar-indexed ones at the given bar.
    void readAll(std::size_t slot, std::int32_t barNumber) {
        for (std::size_t g = 0; g < e_.getters.size(); ++g) {
            e_.desc.getters[g].call(e_.getters[g], barNumber, 1.5f, kPool[slot]);
        }
    }

    // Calls for an identifier no INIT created: -1 from DATA and CALC, the
    // no-instance value from every getter, whatever the other arguments.
    void unknownIdentifier(FuzzedDataProvider& in) {
        const std::int32_t barNumber = in.ConsumeIntegral<std::int32_t>();
        if (e_.desc.data.call(e_.data, pickBar(in), barNumber, kUnknownId) != -1) fail("DATA for an unknown identifier");
        if (e_.desc.calc.call(e_.calc, barNumber, kUnknownId) != -1) fail("CALC for an unknown identifier");
        for (std::size_t g = 0; g < e_.getters.size(); ++g) {
            const host::Reading r = e_.desc.getters[g].call(e_.getters[g], barNumber, pickFloat(in, 1.0f), kUnknownId);
            if (host::format(r) != e_.noInstance[g]) fail("a getter for an unknown identifier");
        }
    }

    // Many bars at once, each fed (and maybe formed) and computed as a chart
    // does, its bar number one above the last.
    void feedRun(FuzzedDataProvider& in) {
        const std::size_t slot = pickSlot(in);
        const int shape = in.ConsumeIntegralInRange<int>(0, 5);
        // Mostly short runs, past the warm-ups now and then; one in a few
        // hundred reaches tens of thousands of bars.
        const int size = in.ConsumeIntegralInRange<int>(0, 255);
        const std::uint32_t count = size < 224   ? in.ConsumeIntegralInRange<std::uint32_t>(1, 40)
                                    : size < 254 ? in.ConsumeIntegralInRange<std::uint32_t>(41, 400)
                                    : size < 255 ? in.ConsumeIntegralInRange<std::uint32_t>(401, 5000)
                                                 : in.ConsumeIntegralInRange<std::uint32_t>(5001, kMaxRun);
        const int formingSteps = in.ConsumeIntegralInRange<int>(0, 3);
        const std::uint32_t readEvery = in.ConsumeIntegralInRange<std::uint32_t>(0, 8);
        const int legLength = in.ConsumeIntegralInRange<int>(1, 5000);
        const float step = in.ConsumeFloatingPointInRange<float>(0.0f, 0.05f);
        float start = in.ConsumeProbability<float>() * 1000.0f;
        if (in.ConsumeBool()) start = pickFloat(in, 100.0f);
        Walk walk(in.ConsumeIntegral<std::uint32_t>());

        if (kTrace) {
            std::fprintf(stderr, "run id %d: %u bars from %d, shape %d, forming %d, start %g, step %g\n", kPool[slot],
                         count, wrapAdd(last_[slot], 1), shape, formingSteps, static_cast<double>(start),
                         static_cast<double>(step));
        }
        float price = start;
        int direction = 1;
        for (std::uint32_t k = 0; k < count && !full(slot); ++k) {
            switch (shape) {
                case 0: price += price * step; break;  // monotone rise
                case 1: price -= price * step; break;  // monotone fall
                case 2: break;                         // flat
                case 3:                                // long legs
                    if (static_cast<int>(k % static_cast<std::uint32_t>(legLength)) == 0) direction = -direction;
                    price += static_cast<float>(direction) * price * step;
                    break;
                case 4: price += price * step * walk.unit(); break;  // random walk
                default: price = start * (1.0f + walk.unit()); break;  // noise around a level
            }
            const float spread = shape == 2 ? 0.0f : std::fabs(price) * step * (0.5f + 0.5f * walk.unit());
            const std::int32_t barNumber = wrapAdd(last_[slot], 1);
            for (int f = 0; f < formingSteps; ++f) {
                const float part = price + spread * walk.unit();
                data(slot, PriceBar{price, std::fmax(price, part), std::fmin(price, part), part}, barNumber);
                calc(slot, barNumber);
            }
            const float open = price + spread * walk.unit();
            const float close = price + spread * walk.unit();
            data(slot, PriceBar{open, std::fmax(open, close) + spread, std::fmin(open, close) - spread, close}, barNumber);
            calc(slot, barNumber);
            if (readEvery != 0 && k % readEvery == 0) readAll(slot, barNumber);
        }
        level_ = price;
    }

    const Exports& e_;
    const std::size_t budget_;
    std::array<std::int32_t, kPool.size()> last_{};   // the last bar number fed
    std::array<std::size_t, kPool.size()> fed_{};     // DATA calls since INIT
    std::array<std::size_t, kPool.size()> barCap_{};  // how many an instance may get
    std::size_t bars_ = 0;
    float level_ = 100.0f;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    Session session(exports(), barBudget(size));
    session.reset();
    session.run(in);
    // Back to the default instances: the input frees everything it made, so
    // a leak shows as allocations the input did not give back, and no
    // series outlives its input.
    session.reset();
    return 0;
}
