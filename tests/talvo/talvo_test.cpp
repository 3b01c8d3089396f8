// The talvo library through its exports and its instance class: the CALC
// protocol, final against provisional computations, long real and random
// series checked against plain backward walks over the records, the signals
// those series reach, a series fed with a skipped bar number, and input
// outside the protocol.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "oscillator/oscillator_step.h"
#include "talvo/exports.h"
#include "talvo/talvo.h"
#include "tests/support/fixture.h"
#include "tests/support/real_series.h"

namespace {

using host::PriceBar;
using talvo::Talvo;
using talvo::TalvoBar;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// INIT with the parameters that matter and the stored options at `option`.
struct Params {
    std::int32_t swingBars = 2;
    std::int32_t strideCount = 5;
    std::int32_t stride = 3;
    std::int32_t useInsideBars = 1;
    std::int32_t longOutsideEntry = 1;
    std::int32_t shortOutsideEntry = 1;
    std::int32_t option = 0;
};

void init(const Params& p, std::int32_t id) {
    ASSERT_EQ(Talvo_INIT(p.swingBars, p.strideCount, p.stride, p.option, p.option, p.option, p.useInsideBars,
                         p.option, p.option, p.option, p.option, p.longOutsideEntry, p.shortOutsideEntry, id),
              1);
}

// The 21 getters in export order.
const char* const kGetterNames[] = {"UpC",    "DownC",      "Lperm1", "Lperm2",     "Lperm3",    "Lbuy",
                                    "HPeak",  "V81_Lenter", "Sperm1", "Sperm2",     "Sperm3",    "Sbuy",
                                    "LPeak",  "V81_Senter", "FxRet",  "IsInitSig",  "TBSret",    "Newbar",
                                    "OutsideReversal", "OutsideSame", "FirstSignal"};

std::vector<float> getters(std::int32_t id) {
    return {static_cast<float>(Talvo_UpC(id)),        static_cast<float>(Talvo_DownC(id)),
            static_cast<float>(Talvo_Lperm1(id)),     static_cast<float>(Talvo_Lperm2(id)),
            static_cast<float>(Talvo_Lperm3(id)),     static_cast<float>(Talvo_Lbuy(id)),
            Talvo_HPeak(id),                          static_cast<float>(Talvo_V81_Lenter(id)),
            static_cast<float>(Talvo_Sperm1(id)),     static_cast<float>(Talvo_Sperm2(id)),
            static_cast<float>(Talvo_Sperm3(id)),     static_cast<float>(Talvo_Sbuy(id)),
            Talvo_LPeak(id),                          static_cast<float>(Talvo_V81_Senter(id)),
            Talvo_FxRet(id),                          static_cast<float>(Talvo_IsInitSig(id)),
            static_cast<float>(Talvo_TBSret(id)),     static_cast<float>(Talvo_Newbar(id)),
            static_cast<float>(Talvo_OutsideReversal(id)), static_cast<float>(Talvo_OutsideSame(id)),
            static_cast<float>(Talvo_FirstSignal(id))};
}

std::string describe(const std::vector<float>& g) {
    std::string out;
    for (std::size_t i = 0; i < g.size(); ++i) out += std::string(kGetterNames[i]) + "=" + std::to_string(g[i]) + " ";
    return out;
}

// Bitwise equality, so NaN equals NaN and -0 differs from 0.
bool same(float a, float b) {
    std::uint32_t x, y;
    std::memcpy(&x, &a, 4);
    std::memcpy(&y, &b, 4);
    return x == y;
}

bool sameGetters(const std::vector<float>& a, const std::vector<float>& b) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!same(a[i], b[i])) return false;
    }
    return true;
}

// Every computed field of a record, for comparing two instances.
std::vector<float> fields(const TalvoBar& r) {
    auto f = [](auto v) { return static_cast<float>(v); };
    return {r.open, r.high, r.low, r.close, f(r.bar), f(r.barCode), f(r.eventCode), f(r.highMark), f(r.lowMark),
            f(r.highFirst), f(r.eventMark), f(r.eventUp), f(r.secondMark), f(r.secondUp), f(r.hPeakMark),
            f(r.lPeakMark), f(r.longEnterMark), f(r.shortEnterMark), r.stoK, r.stoD, r.stoRawK, r.rawK, r.smoothK,
            r.smoothD, r.averageK, r.averageD, r.oscillator, r.histogram, r.histogramAbs, r.upStrength,
            r.downStrength, r.peakOutLevel, r.logReturn, r.volatility, r.rsi};
}

void feed(std::int32_t id, const PriceBar& b, std::int32_t bar) {
    ASSERT_EQ(Talvo_DATA(b.open, b.high, b.low, b.close, bar, id), 1);
}

// Real daily series: the five stocks of the shared data folder
// (tests/support/real_series.h) and the suite's own sample.
using fixture::RealSeries;

const std::vector<RealSeries>& realSeries() {
    static const std::vector<RealSeries> all = [] {
        std::vector<RealSeries> found = fixture::realSeries();
        found.push_back({"sample", fixture::sampleBars()});
        return found;
    }();
    return all;
}

// The k-th real series (cycling through those there are).
const std::vector<PriceBar>& realSeries(std::size_t k) { return realSeries()[k % realSeries().size()].bars; }

std::vector<PriceBar> walkSeries(std::size_t n, std::uint32_t seed) { return bench::randomWalk(n, seed); }

// ---------------------------------------------------------------------------
// Protocol

TEST(TalvoProtocol, CalcResultsAndNewbar) {
    const auto bars = fixture::walk(60);
    const std::int32_t id = 501;
    init({}, id);
    EXPECT_TRUE(sameGetters(getters(id), std::vector<float>(21, 0.0f))) << describe(getters(id));
    feed(id, bars[0], 1);
    EXPECT_EQ(Talvo_CALC(1, id), -1);
    feed(id, bars[1], 2);
    EXPECT_EQ(Talvo_CALC(2, id), -1);
    EXPECT_EQ(Talvo_Newbar(id), 0);  // nothing computed yet
    feed(id, bars[2], 3);
    EXPECT_EQ(Talvo_CALC(3, id), 0);  // the final computation of bar 2
    EXPECT_EQ(Talvo_Newbar(id), 1);
    EXPECT_EQ(Talvo_CALC(3, id), 0);  // bar 3 provisionally
    EXPECT_EQ(Talvo_Newbar(id), 0);
    EXPECT_EQ(Talvo_CALC(2, id), -1);  // computes nothing, keeps Newbar
    EXPECT_EQ(Talvo_Newbar(id), 0);
    for (std::int32_t b = 4; b <= 43; ++b) {
        feed(id, bars[static_cast<std::size_t>(b - 1)], b);
        EXPECT_EQ(Talvo_CALC(b, id), 0) << b;  // bars up to 42
    }
    EXPECT_EQ(Talvo_CALC(43, id), 1);  // bar 43 provisionally
    feed(id, bars[43], 44);
    EXPECT_EQ(Talvo_CALC(44, id), 1);  // bar 43 finally
    EXPECT_EQ(Talvo_Newbar(id), 1);
}

TEST(TalvoProtocol, UnknownIdentifierAndConstantGetters) {
    SKIP_WITHOUT_REAL_SERIES();
    const std::int32_t id = 502;
    init({}, id);
    const std::int32_t unknown = 502502;
    EXPECT_EQ(Talvo_DATA(1, 2, 0.5f, 1.5f, 1, unknown), -1);
    EXPECT_EQ(Talvo_CALC(3, unknown), -1);
    EXPECT_TRUE(sameGetters(getters(unknown), std::vector<float>(21, 0.0f)));
    const auto bars = realSeries(0);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto b = static_cast<std::int32_t>(i + 1);
        feed(id, bars[i], b);
        Talvo_CALC(b, id);
        if (i % 3 == 0) Talvo_CALC(b, id);  // a provisional one now and then
        ASSERT_EQ(Talvo_Lperm3(id) + Talvo_Sperm3(id) + Talvo_IsInitSig(id) + Talvo_TBSret(id), 0) << b;
        ASSERT_EQ(Talvo_FxRet(id), 0.0f) << b;
        const auto g = getters(id);
        ASSERT_TRUE(sameGetters(g, getters(id))) << b;  // reading changes nothing
        // At most one permission level at a time.
        ASSERT_LE(g[2] + g[3] + g[8] + g[9], 1.0f) << b;
    }
    EXPECT_TRUE(sameGetters(getters(unknown), std::vector<float>(21, 0.0f)));
}

// Getter rows of a run over `bars` with one CALC per bar.
std::vector<std::vector<float>> run(const Params& p, const std::vector<PriceBar>& bars, std::int32_t id) {
    init(p, id);
    std::vector<std::vector<float>> rows;
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto b = static_cast<std::int32_t>(i + 1);
        feed(id, bars[i], b);
        std::vector<float> row = getters(id);
        row.push_back(static_cast<float>(Talvo_CALC(b, id)));
        const auto after = getters(id);
        row.insert(row.end(), after.begin(), after.end());
        rows.push_back(row);
    }
    return rows;
}

TEST(TalvoProtocol, StoredOptionsAndBooleanSlots) {
    SKIP_WITHOUT_REAL_SERIES();
    const auto bars = realSeries(3);
    Params plain;
    Params options = plain;
    options.option = -77777;
    EXPECT_EQ(run(plain, bars, 503), run(options, bars, 504));
    // A boolean argument keeps only its lowest byte.
    Params without = plain;
    without.useInsideBars = 0;
    Params high = plain;
    high.useInsideBars = 256;
    Params highTrue = plain;
    highTrue.useInsideBars = 257;
    const auto withRows = run(plain, bars, 505);
    const auto withoutRows = run(without, bars, 506);
    EXPECT_NE(withRows, withoutRows);
    EXPECT_EQ(run(high, bars, 507), withoutRows);
    EXPECT_EQ(run(highTrue, bars, 508), withRows);
}

TEST(TalvoProtocol, SecondInitRestartsAndInstancesStayApart) {
    SKIP_WITHOUT_REAL_SERIES();
    const auto bars = realSeries(1);
    Params other;
    other.swingBars = 3;
    other.stride = 2;
    other.strideCount = 8;
    const auto aloneA = run({}, bars, 510);
    const auto aloneB = run(other, bars, 511);
    // Interleaved, each as alone; the first re-created with other parameters
    // is a fresh instance of those.
    init({}, 512);
    init(other, 513);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto b = static_cast<std::int32_t>(i + 1);
        feed(512, bars[i], b);
        feed(513, bars[i], b);
        Talvo_CALC(b, 512);
        Talvo_CALC(b, 513);
        ASSERT_TRUE(sameGetters(getters(512), {aloneA[i].begin() + 22, aloneA[i].end()})) << b;
        ASSERT_TRUE(sameGetters(getters(513), {aloneB[i].begin() + 22, aloneB[i].end()})) << b;
    }
    EXPECT_EQ(run(other, bars, 512), aloneB);
}

TEST(TalvoProtocol, HandWorkedFixture) {
    const auto bars = fixture::bars("fixtures/talvo/bars.csv");
    const auto rows = fixture::table("fixtures/talvo/expected.csv");
    const std::int32_t id = 509;
    Params p;
    p.swingBars = 100;
    p.strideCount = 10;
    p.stride = 10;
    init(p, id);
    Talvo t(1, talvo::TalvoParams{100, 10, 10, 0, false, 0, true, false, 0, 0, false, true, true});
    for (const auto& row : rows) {
        const std::int32_t b = fixture::integer(row, "calc");
        const PriceBar& bar = bars[static_cast<std::size_t>(b - 1)];
        feed(id, bar, b);
        t.store(bar.open, bar.high, bar.low, bar.close, b);
        EXPECT_EQ(Talvo_CALC(b, id), fixture::integer(row, "result")) << "calc " << b;
        t.calc(b);
        for (const char* name : {"UpC", "DownC", "Lperm2", "Sperm2", "Lbuy", "Sbuy", "HPeak", "LPeak", "Newbar"}) {
            std::size_t g = 0;
            while (std::string(kGetterNames[g]) != name) ++g;
            EXPECT_EQ(getters(id)[g], fixture::number(row, name)) << "calc " << b << " " << name;
        }
        const auto g = getters(id);
        for (std::size_t k : {2u, 4u, 7u, 8u, 10u, 13u, 14u, 15u, 16u, 18u, 19u, 20u}) {
            EXPECT_EQ(g[k], 0.0f) << "calc " << b << " " << kGetterNames[k];
        }
        const std::int32_t record = fixture::integer(row, "record");
        if (record == 0) continue;
        const TalvoBar& r = t.bars()[static_cast<std::size_t>(record - 1)];
        EXPECT_FLOAT_EQ(r.stoRawK, fixture::number(row, "stoRawK")) << "calc " << b;
        EXPECT_FLOAT_EQ(r.stoK, fixture::number(row, "stoK")) << "calc " << b;
        EXPECT_FLOAT_EQ(r.stoD, fixture::number(row, "stoD")) << "calc " << b;
        EXPECT_FLOAT_EQ(r.rsi, fixture::number(row, "rsi")) << "calc " << b;
    }
}

// ---------------------------------------------------------------------------
// Final and provisional computations

// A bar on its way to `done`: its open from the start, the range and the
// close growing toward their final values.
PriceBar forming(const PriceBar& done, float share) {
    PriceBar b = done;
    b.high = done.open + (done.high - done.open) * share;
    b.low = done.open - (done.open - done.low) * share;
    b.close = done.open + (done.close - done.open) * share;
    return b;
}

void formingAgainstCompleted(const Params& p, const std::vector<PriceBar>& bars, const std::string& name) {
    const std::int32_t live = 520, plain = 521;
    init(p, live);
    init(p, plain);
    Talvo l(1, talvo::TalvoParams{p.swingBars, p.strideCount, p.stride, 0, false, 0, p.useInsideBars != 0, false, 0, 0,
                                  false, p.longOutsideEntry != 0, p.shortOutsideEntry != 0});
    Talvo r(2, l.params);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto b = static_cast<std::int32_t>(i + 1);
        const PriceBar& done = bars[i];
        // The live chart: the bar arrives forming, its first CALC completes
        // the bar before, and each update is computed provisionally.
        const PriceBar first = i == 0 ? done : forming(done, 0.25f);
        feed(live, first, b);
        l.store(first.open, first.high, first.low, first.close, b);
        const std::int32_t liveCalc = Talvo_CALC(b, live);
        l.calc(b);
        feed(plain, done, b);
        r.store(done.open, done.high, done.low, done.close, b);
        ASSERT_EQ(liveCalc, Talvo_CALC(b, plain)) << name << " bar " << b;
        r.calc(b);
        ASSERT_TRUE(sameGetters(getters(live), getters(plain)))
            << name << " bar " << b << "\nlive  " << describe(getters(live)) << "\nplain " << describe(getters(plain));
        if (i == 0) continue;  // bar 1 is complete when it comes
        for (float share : {0.5f, 0.8f, 1.0f}) {
            const PriceBar update = share == 1.0f ? done : forming(done, share);
            feed(live, update, b);
            l.store(update.open, update.high, update.low, update.close, b);
            const std::int32_t c = Talvo_CALC(b, live);
            l.calc(b);
            if (b >= 3) {
                ASSERT_EQ(c, b > 42 ? 1 : 0) << name << " bar " << b;
                ASSERT_EQ(Talvo_Newbar(live), 0);
                ASSERT_EQ(Talvo_Lbuy(live) + Talvo_Sbuy(live) + Talvo_V81_Lenter(live) + Talvo_V81_Senter(live), 0)
                    << name << " bar " << b;
                const TalvoBar& a = l.bars()[i];
                ASSERT_FALSE(a.eventMark || a.secondMark || a.hPeakMark || a.lPeakMark || a.longEnterMark ||
                             a.shortEnterMark)
                    << name << " bar " << b;
            }
        }
        // Every record the two have both completed holds the same values.
        const TalvoBar& lb = l.bars()[i - 1];
        const TalvoBar& rb = r.bars()[i - 1];
        const auto lf = fields(lb), rf = fields(rb);
        for (std::size_t f = 0; f < lf.size(); ++f) ASSERT_TRUE(same(lf[f], rf[f])) << name << " bar " << b << " field " << f;
    }
    for (std::size_t i = 0; i + 1 < bars.size(); ++i) {
        const auto lf = fields(l.bars()[i]), rf = fields(r.bars()[i]);
        for (std::size_t f = 0; f < lf.size(); ++f) ASSERT_TRUE(same(lf[f], rf[f])) << name << " record " << i << " field " << f;
    }
    auto samePivots = [](const std::vector<talvo::TalvoPivot>& a, const std::vector<talvo::TalvoPivot>& b) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].position != b[i].position || a[i].price != b[i].price || a[i].fromEntry != b[i].fromEntry) return false;
        }
        return true;
    };
    EXPECT_TRUE(samePivots(l.highPivotList(), r.highPivotList())) << name;
    EXPECT_TRUE(samePivots(l.lowPivotList(), r.lowPivotList())) << name;
    EXPECT_TRUE(samePivots(l.longEntryPivotList(), r.longEntryPivotList())) << name;
    EXPECT_TRUE(samePivots(l.shortEntryPivotList(), r.shortEntryPivotList())) << name;
    EXPECT_FALSE(l.lowPivotList().empty()) << name;
}

TEST(TalvoFinalAndProvisional, FormingBarsEndAsTheCompletedBars) {
    SKIP_WITHOUT_REAL_SERIES();
    formingAgainstCompleted({}, realSeries(0), "real series 0");
    Params other;
    other.swingBars = 1;
    other.stride = 1;
    other.strideCount = 4;
    other.useInsideBars = 0;
    formingAgainstCompleted(other, realSeries(2), "real series 2");
    formingAgainstCompleted({}, walkSeries(3000, 5), "walk");
}

// ---------------------------------------------------------------------------
// Long series against plain walks over the records

// The nearest record at or before `from`, down to `to`, that `has`; -1 if none.
template <class Has>
std::int64_t walkBack(const talvo::TalvoSeries& s, std::int64_t from, std::int64_t to, Has&& has) {
    for (std::int64_t p = from; p >= 0 && p >= to; --p) {
        if (has(s[static_cast<std::size_t>(p)])) return p;
    }
    return -1;
}

struct Seen {
    std::map<std::string, long> counts;
    long bars = 0;
};

// Runs the instance over the bars, one CALC per bar and now and then a
// provisional one, checking after each CALC that every backward search
// finds what a plain walk over the records finds.
// After a CALC that computed the record at position a: every backward
// search finds what a plain walk over the records finds, and the bar holds
// the shared oscillator step's results for it.
void checkSearches(const Talvo& t, std::int64_t a, const std::string& where) {
    const std::int64_t reach = talvo::markReach(t.params.stride, t.params.strideCount);
    const auto& s = t.bars();
    const auto& m = t.swingMarks();
    auto hp = [](const TalvoBar& r) { return r.hPeakMark; };
    auto lp = [](const TalvoBar& r) { return r.lPeakMark; };
    const std::int64_t h = walkBack(s, a, a - reach, hp);
    const std::int64_t l = walkBack(s, a, a - reach, lp);
    ASSERT_EQ(t.HPeak, h < 0 ? -42.0f : static_cast<float>(a - h)) << where;
    ASSERT_EQ(t.LPeak, l < 0 ? -42.0f : static_cast<float>(a - l)) << where;
    ASSERT_EQ(m.lastStop(1, a - 1, true),
              walkBack(s, a - 1, 1, [](const TalvoBar& r) { return r.hPeakMark || r.lPeakMark || r.longEnterMark; }))
        << where;
    ASSERT_EQ(m.lastStop(1, a - 1, false),
              walkBack(s, a - 1, 1, [](const TalvoBar& r) { return r.hPeakMark || r.lPeakMark || r.shortEnterMark; }))
        << where;
    ASSERT_EQ(m.lastLowPeak(1, a - 2), walkBack(s, a - 2, 1, lp)) << where;
    ASSERT_EQ(m.lastHighPeak(1, a - 2), walkBack(s, a - 2, 1, hp)) << where;
    for (bool up : {true, false}) {
        ASSERT_EQ(m.withdrawalTarget(a, up), walkBack(s, a - 1, 0, [up](const TalvoBar& r) {
                      return (r.eventMark && r.eventUp == up) || (r.secondMark && r.secondUp == up);
                  }))
            << where;
    }
    const auto step = oscillator::oscillatorStep<oscillator::OscillatorMode::Histogram>(
        s, oscillator::kTalvoOscillator, oscillator::StepPositions::aligned(static_cast<std::int32_t>(a + 1)));
    ASSERT_TRUE(step.has_value()) << where;
    const TalvoBar& r = s[static_cast<std::size_t>(a)];
    const float expected[] = {step->core.logReturn, step->core.volatility, step->core.upStrength,
                              step->core.downStrength, step->core.oscillator, step->histogram.histogram,
                              step->histogram.histogramAbs, step->histogram.peakOutLevel};
    const float stored[] = {r.logReturn, r.volatility, r.upStrength, r.downStrength,
                            r.oscillator, r.histogram, r.histogramAbs, r.peakOutLevel};
    for (std::size_t f = 0; f < 8; ++f) ASSERT_TRUE(same(stored[f], expected[f])) << where << " field " << f;
}

// Runs the instance over the bars, one CALC per bar and now and then a
// provisional one, checking the searches after each CALC and counting the
// signals of the final computations.
void checkAgainstWalks(const talvo::TalvoParams& params, const std::vector<PriceBar>& bars, Seen& seen,
                       const std::string& name) {
    Talvo t(1, params);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto b = static_cast<std::int32_t>(i + 1);
        t.store(bars[i].open, bars[i].high, bars[i].low, bars[i].close, b);
        for (int pass = 0; pass < (i % 17 == 0 ? 2 : 1); ++pass) {
            if (t.calc(b) < 0) continue;
            // The computed record: b - 1 after the first CALC, b after a repeated one.
            const std::int64_t a = pass == 0 ? static_cast<std::int64_t>(i) - 1 : static_cast<std::int64_t>(i);
            checkSearches(t, a, name + " bar " + std::to_string(b));
            if (::testing::Test::HasFatalFailure()) return;
            if (pass != 0) continue;
            ++seen.bars;
            seen.counts["Lbuy"] += t.Lbuy;
            seen.counts["Sbuy"] += t.Sbuy;
            seen.counts["V81_Lenter"] += t.V81_Lenter;
            seen.counts["V81_Senter"] += t.V81_Senter;
            seen.counts["FirstSignal"] += t.FirstSignal;
            seen.counts["OutsideReversal"] += t.OutsideReversal;
            seen.counts["OutsideSame"] += t.OutsideSame;
            seen.counts["Lperm1"] += t.Lperm1;
            seen.counts["Sperm1"] += t.Sperm1;
        }
    }
}

TEST(TalvoLongSeries, SearchesMatchPlainWalksAndEverySignalIsReached) {
    SKIP_WITHOUT_REAL_SERIES();
    const talvo::TalvoParams sets[] = {
        {2, 5, 3, 0, false, 0, true, false, 0, 0, false, true, true},
        {1, 4, 1, 0, false, 0, false, false, 0, 0, false, true, true},
        {3, 40, 5, 0, false, 0, true, false, 0, 0, false, false, true},  // reach 223
    };
    Seen all;
    for (std::size_t k = 0; k < std::size(sets); ++k) {
        Seen real, walks;
        for (const RealSeries& series : realSeries()) checkAgainstWalks(sets[k], series.bars, real, series.name);
        for (std::uint32_t seed : {3u, 4u}) checkAgainstWalks(sets[k], walkSeries(20000, seed), walks, "walk");
        for (const Seen* seen : {&real, &walks}) {
            std::string line = "[ signals  ] set " + std::to_string(k + 1) + (seen == &real ? " real" : " walks") +
                               ", bars " + std::to_string(seen->bars);
            for (const auto& [signal, count] : seen->counts) {
                line += ", " + signal + " " + std::to_string(count);
                all.counts[signal] += count;
            }
            std::cout << line << "\n";
        }
    }
    for (const char* signal : {"Lbuy", "Sbuy", "V81_Lenter", "V81_Senter", "FirstSignal", "OutsideReversal", "OutsideSame"}) {
        EXPECT_GT(all.counts[signal], 0) << signal << " never raised";
    }
}

TEST(TalvoLongSeries, GoingBackAndForthKeepsTheSearchesExact) {
    SKIP_WITHOUT_REAL_SERIES();
    // A host that goes back to earlier bar numbers and forward again: an
    // earlier record is computed provisionally (its marks cleared), then
    // finally again (the engine stepped at that position once more). Marks
    // change on records behind the newest, and every search must follow.
    const talvo::TalvoParams params{1, 4, 2, 0, false, 0, true, false, 0, 0, false, true, true};
    for (const auto& bars : {realSeries(3), walkSeries(6000, 8)}) {
        Talvo t(1, params);
        for (std::size_t i = 0; i < bars.size(); ++i) {
            const auto b = static_cast<std::int32_t>(i + 1);
            t.store(bars[i].open, bars[i].high, bars[i].low, bars[i].close, b);
            if (t.calc(b) >= 0) checkSearches(t, static_cast<std::int64_t>(i) - 1, "bar " + std::to_string(b));
            ASSERT_FALSE(::testing::Test::HasFatalFailure());
            if (i % 23 != 22) continue;
            for (std::int32_t back : {b - 4, b - 3, b - 7, b - 6}) {
                // The first of each pair is an earlier bar number (provisional),
                // the second one higher than that (final of the record before it).
                const std::int32_t c = t.calc(back);
                const std::int64_t a = t.Newbar ? back - 2 : back - 1;
                if (c >= 0) checkSearches(t, a, "back to " + std::to_string(back) + " at bar " + std::to_string(b));
                ASSERT_FALSE(::testing::Test::HasFatalFailure());
            }
        }
    }
}

// ---------------------------------------------------------------------------
// A skipped bar number

TEST(TalvoShiftedSeries, RecordsAfterASkippedBarNumberUseThePreviousButOne) {
    // Bars 1, 2, 4: the third record carries bar 4. CALC(4) completes record
    // 3: not aligned, so the current position is 1 and P is record 1; the
    // trend stochastic's window ends before position 1 and leaves record 2
    // (with its extreme high) out.
    Talvo t(1, talvo::TalvoParams{2, 5, 3, 0, false, 0, true, false, 0, 0, false, true, true});
    t.store(10, 12, 8, 10, 1);
    t.store(10, 40, 9, 11, 2);
    t.store(10, 11, 9, 11, 4);
    EXPECT_EQ(t.calc(4), 0);
    EXPECT_FLOAT_EQ(t.bars()[2].stoRawK, (11.0f - 8.0f) * 100.0f / 4.0f);
    // Direction against record 1: higher low (9 >= 8), lower high (11 < 12):
    // neither an up move nor, as the close is above the open, a down one.
    EXPECT_EQ(t.UpC, true);
    // The series goes on, every later record shifted.
    const auto bars = fixture::walk(80);
    for (std::int32_t b = 5; b < 80; ++b) {
        const auto& p = bars[static_cast<std::size_t>(b)];
        t.store(p.open, p.high, p.low, p.close, b);
        const std::int32_t c = t.calc(b);
        ASSERT_EQ(c, b - 1 > 42 ? 1 : 0) << b;
        ASSERT_EQ(t.bars()[static_cast<std::size_t>(b - 3)].bar, b - 1);
    }
}

TEST(TalvoShiftedSeries, NoPreviousRecordComputesNothing) {
    // Bars 1 and 3: record 2 carries bar 3, and its previous record would lie
    // before the first.
    Talvo t(1, talvo::TalvoParams{2, 5, 3, 0, false, 0, true, false, 0, 0, false, true, true});
    t.store(10, 12, 8, 10, 1);
    t.store(10, 13, 9, 12, 3);
    EXPECT_EQ(t.calc(3), -1);
    EXPECT_FALSE(t.Newbar);
    EXPECT_EQ(t.bars()[1].stoRawK, 0.0f);
    EXPECT_EQ(t.calc(4), -1);  // record 3 does not exist
}

// ---------------------------------------------------------------------------
// Outside the protocol

TEST(TalvoOutsideProtocol, CalcWithoutItsRecordChangesNothing) {
    SKIP_WITHOUT_REAL_SERIES();
    const auto bars = realSeries(4);
    const std::int32_t id = 530;
    init({}, id);
    const auto reference = run({}, bars, 531);
    for (std::size_t i = 0; i < bars.size(); ++i) {
        const auto b = static_cast<std::int32_t>(i + 1);
        feed(id, bars[i], b);
        Talvo_CALC(b, id);
        if (b % 50 != 0) continue;
        const auto before = getters(id);
        for (std::int32_t wrong : {b + 2, b + 100, std::numeric_limits<std::int32_t>::max(), 0, -7,
                                   std::numeric_limits<std::int32_t>::min()}) {
            EXPECT_EQ(Talvo_CALC(wrong, id), -1) << b << " " << wrong;
            EXPECT_TRUE(sameGetters(getters(id), before)) << b << " " << wrong;
        }
    }
    // The run went on as if nothing had been asked.
    const auto& last = reference.back();
    EXPECT_TRUE(sameGetters(getters(id), {last.begin() + 22, last.end()}));
}

TEST(TalvoOutsideProtocol, SeriesNotStartingAtBarOne) {
    Talvo t(1, talvo::TalvoParams{2, 5, 3, 0, false, 0, true, false, 0, 0, false, true, true});
    const auto bars = fixture::walk(40);
    for (std::int32_t b = 7; b < 40; ++b) {
        const auto& p = bars[static_cast<std::size_t>(b)];
        t.store(p.open, p.high, p.low, p.close, b);
        const std::int32_t c = t.calc(b);
        // Records 1 ... b - 6 exist: CALC(b) needs record b - 1.
        ASSERT_EQ(c, -1) << b;
    }
    EXPECT_EQ(t.calc(20), 0);  // a repeated bar number computes record 20, stored by now
}

// Bad prices at the start, right after a pivot and in the middle of a trend:
// every result stays in its range and the searches stay inside the series.
TEST(TalvoOutsideProtocol, BadPricesAnywhere) {
    const float bad[] = {kNaN, kInf, -kInf, 0.0f, -5.0f, std::numeric_limits<float>::max(),
                         std::numeric_limits<float>::denorm_min()};
    auto base = walkSeries(400, 9);
    for (float value : bad) {
        for (std::size_t at : {0u, 1u, 2u, 57u, 123u, 250u}) {
            for (int field = 0; field < 4; ++field) {
                auto bars = base;
                for (std::size_t k = at; k < at + 3; ++k) {
                    float* f[] = {&bars[k].open, &bars[k].high, &bars[k].low, &bars[k].close};
                    *f[field] = value;
                }
                const std::int32_t id = 540;
                init({}, id);
                for (std::size_t i = 0; i < bars.size(); ++i) {
                    const auto b = static_cast<std::int32_t>(i + 1);
                    feed(id, bars[i], b);
                    const std::int32_t c = Talvo_CALC(b, id);
                    ASSERT_EQ(c, b < 3 ? -1 : (b - 1 > 42 ? 1 : 0)) << value << " " << at << " " << b;
                    const auto g = getters(id);
                    for (std::size_t k = 0; k < g.size(); ++k) {
                        if (k == 6 || k == 12) {
                            ASSERT_TRUE(g[k] == -42.0f || (g[k] >= 0.0f && g[k] <= 38.0f && g[k] == std::floor(g[k])))
                                << kGetterNames[k] << " " << g[k];
                        } else {
                            ASSERT_TRUE(g[k] == 0.0f || g[k] == 1.0f) << kGetterNames[k] << " " << g[k];
                        }
                    }
                }
            }
        }
    }
}

}  // namespace
