// The entry rules case by case on both sides, the first-entry search, the
// buy state, the lowest-last and highest-last tests at their edges and
// FirstSignal with the entry pivot lists.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "talvo/entry_rules.h"

namespace {

using talvo::EntryInputs;
using talvo::EntrySignals;
using talvo::TalvoBar;
using talvo::TalvoPivot;

// Six records; the rules run for A at position 5, with X at 4 and Y at 3.
// Every bar starts neutral (open = close = 10 inside 9 ... 11).
struct Scene {
    // The fifth argument is the bar number. It is the same for all six bars here because run()
    // renumbers its copies, so a case cannot set a bar number through this vector.
    std::vector<TalvoBar> bars = std::vector<TalvoBar>(6, TalvoBar(10, 11, 9, 10, 1));
    EntryInputs in;
    talvo::BuyState previous;
    // Both sides may take outside-bar entries by default; the "switched off" cases clear one side.
    talvo::OutsideEntry outsideEntry{true, true};
    // Positions count from zero, like bars. One position may appear twice with different letters,
    // as in {2, 'L'}, {2, 'l'}, and run() applies the pairs in the order given. It ignores a
    // letter other than these four.
    std::vector<std::pair<int, char>> marks;  // H / L peak mark, l / s entry mark

    // The three accessors return references into this scene's own vector. They hold as long as
    // bars is not resized, and a copied scene has bars of its own.
    TalvoBar& a() { return bars[5]; }
    TalvoBar& x() { return bars[4]; }
    TalvoBar& y() { return bars[3]; }
    // The order is open, high, low, close, and the bar number is left alone. Nothing checks that
    // low and high enclose the open and close, so each case has to choose a possible bar.
    void set(TalvoBar& b, float open, float high, float low, float close) {
        b.open = open;
        b.high = high;
        b.low = low;
        b.close = close;
    }
};

// Builds a new series and new marks from its own copy of the scene, so one call cannot influence
// the next and a test may change a scene and run it again. The bars are all appended before any
// mark is set, because the marks are written into records that must already exist.
EntrySignals run(Scene scene) {
    talvo::TalvoSeries series;
    for (std::size_t p = 0; p < scene.bars.size(); ++p) {
        TalvoBar b = scene.bars[p];
        // Bar numbers start at 1 while positions start at 0: the bar under test, at position 5,
        // gets number 6.
        b.bar = static_cast<std::int32_t>(p + 1);
        series.append(b);
    }
    // Peak marks go through SwingMarks and not straight into the record's flags, since it answers
    // searches for the latest mark itself and has to agree with the series.
    talvo::SwingMarks marks;
    for (auto [p, kind] : scene.marks) {
        TalvoBar& r = series[static_cast<std::size_t>(p)];
        if (kind == 'H') marks.setHighPeak(series, p, true);
        if (kind == 'L') marks.setLowPeak(series, p, true);
        // markEntries takes the flags of both sides at once. The side the letter does not name is
        // handed its present value, so that marking a long entry leaves a short entry on the same
        // record as it was, and the reverse below.
        if (kind == 'l') marks.markEntries(series, p, true, r.shortEnterMark);
        if (kind == 's') marks.markEntries(series, p, r.longEnterMark, true);
    }
    return talvo::entryRules(series, 5, scene.in, scene.previous, scene.outsideEntry, marks);
}

// A long scene: up vote at level 2, the bar closes up and moves up.
Scene longScene() {
    // The vote, level and direction flags are set by hand and not worked out from the prices. A
    // case that alters the bar at A must alter the flags too if they are meant to agree. Against
    // the neutral X (9 to 11), A runs from 10 to 12 and closes at 11.5, above its open.
    Scene s;
    s.in.vote.up = true;
    s.in.lperm2 = true;
    s.in.direction.upC = true;
    s.in.direction.upMove = true;
    s.set(s.a(), 10, 12, 10, 11.5f);
    return s;
}

// The mirror: down vote at level 2, the bar closes down and moves down.
Scene shortScene() {
    // A runs from 8 to 10 against the neutral 9 to 11 and closes at 8.5, below its open. As on the
    // long side, the flags do not follow later changes to the prices.
    Scene s;
    s.in.vote.down = true;
    s.in.sperm2 = true;
    s.in.direction.downC = true;
    s.in.direction.downMove = true;
    s.set(s.a(), 10, 10, 8, 8.5f);
    return s;
}

// The scene is held as a function, so each one is built when check() reaches it. The two expected
// values belong to the side under test; check() requires the other side to stay silent.
struct EntryCase {
    const char* name;
    std::function<Scene()> scene;
    bool buy, enter;
};

void check(const std::vector<EntryCase>& cases, bool longSide) {
    for (const EntryCase& c : cases) {
        const EntrySignals s = run(c.scene());
        EXPECT_EQ(longSide ? s.lbuy : s.sbuy, c.buy) << c.name;
        EXPECT_EQ(longSide ? s.lenter : s.senter, c.enter) << c.name;
        // The conditional binds more loosely than ||, so this picks the pair of the opposite side
        // and expects neither its buy nor its entry.
        EXPECT_FALSE(longSide ? s.sbuy || s.senter : s.lbuy || s.lenter) << c.name;
    }
}

TEST(TalvoLongRule, EachCase) {
    const std::vector<EntryCase> cases = {
        {"1: level 1 buys an up move", [] { auto s = longScene(); s.in.lperm1 = true; s.in.lperm2 = false; return s; },
         true, false},
        {"1: level 1 without an up move ends the rule", [] {
             // X gets the same up bar and low mark that fire in the first 2a case below. Level 1
             // must still give nothing, so failing its move test does not lead on to the level 2
             // patterns.
             auto s = longScene(); s.in.lperm1 = true; s.in.lperm2 = false; s.in.direction.upMove = false;
             s.marks = {{4, 'L'}}; s.set(s.x(), 9.5f, 11, 9, 10.5f); return s; },
         false, false},
        {"no vote, no rule", [] { auto s = longScene(); s.in.vote.up = false; s.marks = {{4, 'L'}};
             s.set(s.x(), 9.5f, 11, 9, 10.5f); return s; }, false, false},
        {"2a: up bar after an up bar at the low mark fires", [] {
             auto s = longScene(); s.marks = {{4, 'L'}}; s.set(s.x(), 9.5f, 11, 9, 10.5f); return s; },
         true, true},
        {"2a: higher high and higher low buys without first entry", [] {
             // The highs and lows compared are those of X against Y: X has 11.5 and 9.5, the
             // neutral Y has 11 and 9. X carries no low mark, so a buy comes without an entry.
             auto s = longScene(); s.set(s.x(), 10, 11.5f, 9.5f, 10); return s; }, true, false},
        {"2a: equal high and higher low buys too", [] {
             auto s = longScene(); s.set(s.x(), 10, 11, 9.5f, 10); return s; }, true, false},
        {"2a: after an inside bar off a low mark, closing up, fires", [] {
             // X (9.5 to 10.5) lies inside Y (9 to 11), and the low mark sits on Y, at position 3,
             // not on X.
             auto s = longScene(); s.marks = {{3, 'L'}}; s.set(s.x(), 10, 10.5f, 9.5f, 10); return s; },
         true, true},
        {"2a: the same closing at its open does not", [] {
             auto s = longScene(); s.marks = {{3, 'L'}}; s.set(s.x(), 10, 10.5f, 9.5f, 10);
             // Open and close are both 11, so A has no rising body. The upC flag stays true from
             // longScene(), which shows that the flag alone is not enough for this pattern.
             s.set(s.a(), 11, 12, 10, 11); return s; }, false, false},
        {"2b: inside bar after a doji at the low mark inside an up bar fires", [] {
             auto s = longScene(); s.in.direction.insideColour = true; s.marks = {{4, 'L'}};
             // The ranges nest: Y is 9 to 11 and rises, X is 9.5 to 10.5 with open equal to close,
             // and A is 9.8 to 10.2. The next case changes nothing but the direction of Y's body.
             s.set(s.y(), 9, 11, 9, 10.5f); s.set(s.x(), 10, 10.5f, 9.5f, 10);
             s.set(s.a(), 10, 10.2f, 9.8f, 10.1f); return s; },
         true, true},
        {"2b: the same after a down bar in Y does not", [] {
             auto s = longScene(); s.in.direction.insideColour = true; s.marks = {{4, 'L'}};
             s.set(s.y(), 10.5f, 11, 9, 9.5f); s.set(s.x(), 10, 10.5f, 9.5f, 10);
             s.set(s.a(), 10, 10.2f, 9.8f, 10.1f); return s; },
         false, false},
        {"2b: coloured inside bar after an up bar at the low mark fires", [] {
             // A keeps its 10 to 12 range, which is not inside X's 9 to 11. The case therefore
             // rests on the insideColour flag and not on the prices, with upMove off.
             auto s = longScene(); s.in.direction.insideColour = true; s.in.direction.upMove = false;
             s.marks = {{4, 'L'}}; s.set(s.x(), 9.5f, 11, 9, 10.5f); return s; },
         true, true},
        {"2c: down bar at the low mark holding above the mark before fires", [] {
             auto s = longScene(); s.marks = {{4, 'L'}, {2, 'L'}};
             // X falls from 11 to 10 and its low of 9 stays above the 8.5 at the earlier mark,
             // position 2. The next case raises that low to 9.5, and 9 no longer holds above it.
             s.set(s.y(), 10, 12, 9, 10); s.set(s.x(), 11, 11.5f, 9, 10); s.bars[2].low = 8.5f; return s; },
         true, true},
        {"2c: below the mark before it does not", [] {
             auto s = longScene(); s.marks = {{4, 'L'}, {2, 'L'}};
             s.set(s.y(), 10, 12, 9, 10); s.set(s.x(), 11, 11.5f, 9, 10); s.bars[2].low = 9.5f; return s; },
         false, false},
        {"2c: a mark on an inside bar gives way to the mark before it", [] {
             auto s = longScene(); s.marks = {{4, 'L'}, {2, 'L'}, {1, 'L'}};
             s.set(s.y(), 10, 12, 9, 10); s.set(s.x(), 11, 11.5f, 9, 10);
             // Bar 2 (9.5 to 12) lies inside bar 1 (8 to 13), so the mark on bar 1 is used: X's
             // low of 9 is above 8. Measured against bar 2 it would fail, as 9 is below 9.5.
             s.set(s.bars[1], 10, 13, 8, 10); s.set(s.bars[2], 10, 12, 9.5f, 10); return s; },
         true, true},
        {"2c: ... and with no mark before it, nothing fires", [] {
             auto s = longScene(); s.marks = {{4, 'L'}, {2, 'L'}};
             s.set(s.y(), 10, 12, 9, 10); s.set(s.x(), 11, 11.5f, 9, 10);
             // Here bar 2's low of 8.5 would let X's low of 9 pass, so the missing entry proves
             // that the mark on the inside bar was really set aside.
             s.set(s.bars[1], 10, 13, 8, 10); s.set(s.bars[2], 10, 12, 8.5f, 10); return s; },
         false, false},
        {"2c: no mark before X", [] {
             auto s = longScene(); s.marks = {{4, 'L'}};
             s.set(s.y(), 10, 12, 9, 10); s.set(s.x(), 11, 11.5f, 9, 10); return s; },
         false, false},
        {"3: outside reversal at level 1 fires", [] {
             // upMove is off so that the level 1 move rule cannot supply the buy; what fires must
             // come from the outside flag.
             auto s = longScene(); s.in.lperm1 = true; s.in.lperm2 = false; s.in.direction.upMove = false;
             s.in.outside.reversal = true; return s; }, true, true},
        {"3: outside continuation at level 1 fires", [] {
             auto s = longScene(); s.in.lperm1 = true; s.in.lperm2 = false; s.in.direction.upMove = false;
             s.in.outside.same = true; return s; }, true, true},
        {"3: not after a level-1 buy", [] {
             auto s = longScene(); s.in.lperm1 = true; s.in.lperm2 = false; s.in.direction.upMove = false;
             s.in.outside.reversal = true; s.previous.longBuy1 = true; return s; }, false, false},
        {"3: not after a level-2 buy", [] {
             auto s = longScene(); s.in.lperm1 = true; s.in.lperm2 = false; s.in.direction.upMove = false;
             s.in.outside.reversal = true; s.previous.longBuy2 = true; return s; }, false, false},
        {"3: a short buy before does not matter", [] {
             auto s = longScene(); s.in.lperm1 = true; s.in.lperm2 = false; s.in.direction.upMove = false;
             s.in.outside.reversal = true; s.previous.shortBuy1 = true; return s; }, true, true},
        {"3: switched off", [] {
             auto s = longScene(); s.in.lperm1 = true; s.in.lperm2 = false; s.in.direction.upMove = false;
             s.in.outside.reversal = true; s.outsideEntry.longSide = false; return s; }, false, false},
        {"3: not at level 2", [] {
             // lperm2 is still set from longScene(), so an outside bar that would fire at level 1
             // gives nothing here.
             auto s = longScene(); s.in.direction.upMove = false; s.in.outside.reversal = true; return s; },
         false, false},
        {"3: not without closing up", [] {
             auto s = longScene(); s.in.lperm1 = true; s.in.lperm2 = false; s.in.direction.upMove = false;
             s.in.direction.upC = false; s.in.outside.reversal = true; return s; }, false, false},
    };
    check(cases, true);
}

TEST(TalvoShortRule, EachCase) {
    const std::vector<EntryCase> cases = {
        {"1: level 1 sells a down move", [] { auto s = shortScene(); s.in.sperm1 = true; s.in.sperm2 = false; return s; },
         true, false},
        {"1: level 1 without a down move ends the rule", [] {
             auto s = shortScene(); s.in.sperm1 = true; s.in.sperm2 = false; s.in.direction.downMove = false;
             s.marks = {{4, 'H'}}; s.set(s.x(), 10.5f, 11, 9, 9.5f); return s; }, false, false},
        {"2a: down bar after a down bar at the high mark fires", [] {
             auto s = shortScene(); s.marks = {{4, 'H'}}; s.set(s.x(), 10.5f, 11, 9, 9.5f); return s; },
         true, true},
        {"2a: lower high and equal low sells (the low may be equal here)", [] {
             // X has 10.5 and 9 against Y's 11 and 9. The next case lifts X's low to 9.5, which
             // makes X an inside bar, and the sell disappears.
             auto s = shortScene(); s.set(s.x(), 10, 10.5f, 9, 10); return s; }, true, false},
        {"2a: lower high and higher low is not that case", [] {
             auto s = shortScene(); s.set(s.x(), 10, 10.5f, 9.5f, 10); return s; }, false, false},
        {"2a: after an inside bar off a high mark, closing down, fires", [] {
             auto s = shortScene(); s.marks = {{3, 'H'}}; s.set(s.x(), 10, 10.5f, 9.5f, 10); return s; },
         true, true},
        {"2b: inside bar after a doji at the high mark inside a down bar fires", [] {
             auto s = shortScene(); s.in.direction.insideColour = true; s.marks = {{4, 'H'}};
             s.set(s.y(), 10.5f, 11, 9, 9.5f); s.set(s.x(), 10, 10.5f, 9.5f, 10);
             s.set(s.a(), 10.1f, 10.2f, 9.8f, 10); return s; },
         true, true},
        {"2b: coloured inside bar after a down bar at the high mark fires", [] {
             // As on the long side, A's own range (8 to 10) is not inside X's 9 to 11; the flag
             // decides.
             auto s = shortScene(); s.in.direction.insideColour = true; s.in.direction.downMove = false;
             s.marks = {{4, 'H'}}; s.set(s.x(), 10.5f, 11, 9, 9.5f); return s; },
         true, true},
        {"2c: up bar at the high mark staying below the mark before fires", [] {
             auto s = shortScene(); s.marks = {{4, 'H'}, {2, 'H'}};
             // X rises from 10 to 10.5 and its high of 11 stays under the 11.5 at position 2. With
             // 10.5 there, in the next case, it does not.
             s.set(s.y(), 10, 11, 8, 10); s.set(s.x(), 10, 11, 9, 10.5f); s.bars[2].high = 11.5f; return s; },
         true, true},
        {"2c: above the mark before it does not", [] {
             auto s = shortScene(); s.marks = {{4, 'H'}, {2, 'H'}};
             s.set(s.y(), 10, 11, 8, 10); s.set(s.x(), 10, 11, 9, 10.5f); s.bars[2].high = 10.5f; return s; },
         false, false},
        {"2c: a mark on an inside bar gives way to the mark before it", [] {
             auto s = shortScene(); s.marks = {{4, 'H'}, {2, 'H'}, {1, 'H'}};
             s.set(s.y(), 10, 11, 8, 10); s.set(s.x(), 10, 11, 9, 10.5f);
             // Bar 2 (9 to 10.5) is inside bar 1 (8 to 12), so X's high of 11 is measured against
             // 12 and passes; against 10.5 it would fail.
             s.set(s.bars[1], 10, 12, 8, 10); s.set(s.bars[2], 10, 10.5f, 9, 10); return s; },
         true, true},
        {"3: outside bar at level 1 fires", [] {
             auto s = shortScene(); s.in.sperm1 = true; s.in.sperm2 = false; s.in.direction.downMove = false;
             s.in.outside.same = true; return s; }, true, true},
        {"3: not after a level-1 sell", [] {
             auto s = shortScene(); s.in.sperm1 = true; s.in.sperm2 = false; s.in.direction.downMove = false;
             s.in.outside.same = true; s.previous.shortBuy1 = true; return s; }, false, false},
        {"3: not after a level-2 sell", [] {
             auto s = shortScene(); s.in.sperm1 = true; s.in.sperm2 = false; s.in.direction.downMove = false;
             s.in.outside.same = true; s.previous.shortBuy2 = true; return s; }, false, false},
        {"3: switched off", [] {
             auto s = shortScene(); s.in.sperm1 = true; s.in.sperm2 = false; s.in.direction.downMove = false;
             s.in.outside.same = true; s.outsideEntry.shortSide = false; return s; }, false, false},
    };
    check(cases, false);
}

TEST(TalvoFirstEntry, NearestMarkDecides) {
    // A level-1 buy of an up move; the first-entry search looks from X back
    // to the second record.
    auto buy = [](std::vector<std::pair<int, char>> marks) {
        // With X left neutral, the level 1 rule buys but gives no first entry by itself, as the
        // first long case shows. Any entry seen in these rows therefore comes from the search.
        Scene s = longScene();
        s.in.lperm1 = true;
        s.in.lperm2 = false;
        s.marks = std::move(marks);
        return run(s);
    };
    struct Row {
        const char* name;
        std::vector<std::pair<int, char>> marks;
        bool enter;
    };
    // The search covers positions 4 down to 1 and stops at the nearest mark that counts. For a
    // long, a low mark grants the entry, while a high mark or an earlier long entry refuses it.
    // When a low mark and a long entry share a record, the entry wins.
    const Row rows[] = {
        {"low mark", {{2, 'L'}}, true},
        {"high mark nearer", {{1, 'L'}, {3, 'H'}}, false},
        {"low mark nearer than a high mark", {{1, 'H'}, {3, 'L'}}, true},
        {"an earlier long entry nearer", {{1, 'L'}, {2, 'l'}}, false},
        {"a low mark with its own long entry", {{2, 'L'}, {2, 'l'}}, false},
        {"a short entry does not stop the long search", {{1, 'L'}, {2, 's'}}, true},
        {"no mark: keeps its value", {}, false},
        {"the first record is not searched", {{0, 'L'}}, false},
        {"the bar itself is not searched", {{5, 'L'}}, false},
    };
    for (const Row& r : rows) {
        const EntrySignals s = buy(r.marks);
        // The buy is expected in every row, whatever the marks: the search changes the first entry
        // and never the buy.
        EXPECT_TRUE(s.lbuy) << r.name;
        EXPECT_EQ(s.lenter, r.enter) << r.name;
    }
    // The search also overrides a first entry fired by the rule itself: X at
    // the low mark carries a long entry of its own.
    Scene fired = longScene();
    fired.marks = {{4, 'L'}, {4, 'l'}};
    fired.set(fired.x(), 9.5f, 11, 9, 10.5f);
    EXPECT_TRUE(run(fired).lbuy);
    EXPECT_FALSE(run(fired).lenter);
    // Not on an outside bar: the fired entry stays.
    fired.in.outside.reversal = true;
    EXPECT_TRUE(run(fired).lenter);

    // The short side stops at its own entry marks only.
    Scene sell = shortScene();
    sell.in.sperm1 = true;
    sell.in.sperm2 = false;
    sell.marks = {{1, 'H'}, {2, 'l'}};
    EXPECT_TRUE(run(sell).senter);
    // The short entry at position 2 is met before the high mark at position 1, so the search ends
    // without an entry.
    sell.marks = {{1, 'H'}, {2, 's'}};
    EXPECT_FALSE(run(sell).senter);
    // A low mark nearer than the high mark refuses the short as well, so opposite swing marks end
    // the search along with short entries.
    sell.marks = {{1, 'H'}, {3, 'L'}};
    EXPECT_FALSE(run(sell).senter);
}

TEST(TalvoBuyState, LevelsOfTheBuysThatClosedTheirWay) {
    EntryInputs in;
    in.lperm1 = true;
    in.direction.upC = true;
    // The signals are listed as long buy, long entry, short buy, short entry. A buy is recorded
    // under the level whose permission is set, and only if the bar closed in its direction.
    talvo::BuyState b = talvo::buyState(in, {true, false, false, false});
    EXPECT_TRUE(b.longBuy1);
    EXPECT_FALSE(b.longBuy2 || b.shortBuy1 || b.shortBuy2);
    in.direction.upC = false;
    // Buy and entry are both set, yet without a close upwards no level 1 buy is kept.
    EXPECT_FALSE(talvo::buyState(in, {true, true, false, false}).longBuy1);
    EntryInputs down;
    down.sperm2 = true;
    down.direction.downC = true;
    b = talvo::buyState(down, {false, false, true, false});
    EXPECT_TRUE(b.shortBuy2);
    EXPECT_FALSE(b.shortBuy1 || b.longBuy1 || b.longBuy2);
}

// ---------------------------------------------------------------------------
// Lowest-last and highest-last

std::vector<TalvoPivot> list(std::vector<double> prices) {
    // Each price gets its index as its position, and fromEntry is false. The positions matter in
    // the FirstSignal test, where they decide whether a pivot is already in the entry list.
    std::vector<TalvoPivot> out;
    for (std::size_t i = 0; i < prices.size(); ++i) out.push_back({static_cast<std::int32_t>(i), prices[i], false});
    return out;
}

TEST(TalvoLastTests, Edges) {
    const double nan = std::nan("");
    struct Row {
        const char* name;
        std::vector<double> prices;
        int k;
        bool lowest, highest;
    };
    // The lowest test needs k + 2 records before it compares and the highest test k + 3; with
    // fewer, each returns true. With k = 2, {1, 9, 8, 8} passes as lowest: the last 8 is not above
    // 8 or 9, and the 1 in front is left out. In the last row 5 is above 2, so the NaN alone keeps
    // it from being the highest, because comparisons with NaN are false.
    const Row rows[] = {
        {"empty", {}, 2, true, true},
        {"k + 1 records: no comparison", {1, 9, 5}, 2, true, true},
        {"k + 2: lowest compares the k before the last", {5, 9, 8, 7}, 2, true, true},
        {"k + 2: one of them lower", {5, 6, 8, 7}, 2, false, true},
        {"k + 2: the first record is not compared", {1, 9, 8, 8}, 2, true, true},
        {"k + 2: equal counts as lowest", {5, 7, 8, 7}, 2, true, true},
        {"k + 3: highest compares too", {0, 0, 9, 8, 7}, 2, true, false},
        {"k + 3: highest last", {0, 0, 5, 6, 7}, 2, false, true},
        {"k + 3: equal counts as highest", {0, 0, 5, 7, 7}, 2, false, true},
        {"k + 3: the first two are not compared", {99, -99, 5, 6, 7}, 2, false, true},
        {"k = 4, six records", {0, 9, 8, 7, 6, 5}, 4, true, true},
        {"k = 4, six records, highest is never compared", {0, 1, 2, 3, 4, 2}, 4, false, true},
        {"k = 4, seven records", {0, 0, 1, 2, 3, 4, 5}, 4, false, true},
        {"a last price not a number is no extreme", {1, 2, 3, nan}, 2, false, true},
        {"a NaN before the last is no extreme either", {1, 0, nan, 2, 5}, 2, false, false},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(talvo::lowestLast(list(r.prices), r.k), r.lowest) << r.name;
        EXPECT_EQ(talvo::highestLast(list(r.prices), r.k), r.highest) << r.name;
    }
}

TEST(TalvoFirstSignal, ListsAndTheirLengths) {
    const EntrySignals longEntry{true, true, false, false};
    const EntrySignals shortEntry{false, false, true, true};
    std::vector<TalvoPivot> entries;
    std::vector<TalvoPivot> none;

    // Four low pivots: the entry is copied, FirstSignal not evaluated.
    auto lows = list({5, 4, 3, 9});
    // The first argument is the value so far, returned unchanged when there is too little to
    // evaluate: true here, false in the next call. Both calls are offered the same last low,
    // position 3 at price 9.
    EXPECT_TRUE(talvo::firstSignal(true, longEntry, lows, none, entries, none));
    EXPECT_FALSE(talvo::firstSignal(false, longEntry, lows, none, entries, none));
    ASSERT_EQ(entries.size(), 1u);  // the same pivot is copied once
    EXPECT_TRUE(entries[0].fromEntry);
    EXPECT_EQ(entries[0].position, 3);

    // Six low pivots, the last below the four before it, and three entries
    // whose last is not the lowest: true from the pivot list.
    lows = list({1, 9, 8, 7, 6, 2});
    // The copied pivot, position 5 at price 2, becomes the third entry. It is not above 6, 7, 8 or
    // 9, and the 1 at the front of the lows is outside the four compared.
    entries = list({0, 0});
    EXPECT_TRUE(talvo::firstSignal(false, longEntry, lows, none, entries, none));
    ASSERT_EQ(entries.size(), 3u);
    // The last is above one of the four before it, and the entry list's last
    // is above one of the two before it: false.
    lows = list({1, 9, 8, 1.5, 6, 2});
    // Three zeros and the copied 2 make four records, enough to compare with the two before the
    // last. Passing true as the earlier value shows that the false is a fresh result and not one
    // carried over.
    entries = list({0, 0, 0});
    EXPECT_FALSE(talvo::firstSignal(true, longEntry, lows, none, entries, none));
    // Same price at another position counts as a new entry.
    entries = list({5, 6});
    // The last entry now has the price of the last low but position 1 instead of 5, so the low is
    // still appended. These lows failed in the call above, so the true comes from the entry list.
    entries.back().price = 2;
    EXPECT_TRUE(talvo::firstSignal(false, longEntry, lows, none, entries, none));
    EXPECT_EQ(entries.size(), 3u);

    // Short side: six highs give the highest-last test d = 0, true without
    // comparing, once there are more than two entries.
    std::vector<TalvoPivot> shortEntries = list({0, 0});
    // The last high, 1, is far below the others, so a true result cannot have come from comparing
    // them.
    const auto highs = list({9, 9, 9, 9, 9, 1});
    EXPECT_TRUE(talvo::firstSignal(false, shortEntry, none, highs, none, shortEntries));
    // One entry and the copied high make two, which is too few, and the earlier value false comes
    // back.
    shortEntries = list({0});
    EXPECT_FALSE(talvo::firstSignal(false, shortEntry, none, highs, none, shortEntries));  // only two entries
    // Without a first entry nothing changes.
    EXPECT_TRUE(talvo::firstSignal(true, EntrySignals{true, false, false, false}, lows, highs, entries, shortEntries));
    // Still the two entries left by the call before: without a first entry no pivot is copied, and
    // the earlier value true is returned.
    EXPECT_EQ(shortEntries.size(), 2u);
}

}  // namespace
