// Which way a bar went and which way the trend points: the bar's direction
// against the previous bar, the 21-bar trend stochastic, the momentum
// oscillator (an 8-bar relative strength measured against its own mean) and
// the vote of these two and the oscillator's histogram. Single precision
// throughout.
#pragma once

#include <cstdint>

#include "talvo/talvo_bar.h"

namespace talvo {

// The bar's colour and its move against the previous bar.
struct Direction {
    bool upC = false;          // closed above its open
    bool downC = false;        // closed at or below its open
    bool upMove = false;       // high and low at or above the previous bar's (or an inside bar that closed up)
    bool downMove = false;     // low and high at or below the previous bar's (or an inside bar that closed down)
    bool insideColour = false; // a strict inside bar, counted by its colour (with inside bars in use)
};

inline Direction barDirection(const TalvoBar& a, const TalvoBar& p, bool useInsideBars) {
    Direction d;
    d.upC = a.close > a.open;
    d.downC = a.open >= a.close;
    d.upMove = a.high >= p.high && a.low >= p.low;
    d.downMove = a.low <= p.low && a.high <= p.high;
    d.insideColour = useInsideBars && p.high > a.high && a.low > p.low;
    if (d.insideColour) {
        if (d.upC) d.upMove = true;
        if (d.downC) d.downMove = true;
    }
    return d;
}

// The trend stochastic of the bar at `position` (record position + 1): its
// raw %K over the bar and up to 20 records before the window end
// `windowEnd` (the bar's own position when the series is aligned, one less
// otherwise), smoothed over the two records before the bar from the sixth
// record on. Writes stoRawK, stoK and stoD into the bar. Its window is
// scanned: for so few records that costs less than keeping its extremes.
void trendStochastic(TalvoSeries& series, std::int64_t position, std::int64_t windowEnd);

// The smoothed average gain and loss the momentum oscillator carries from
// one final computation to the next.
struct MomentumAverages {
    float up = 0.0f;
    float down = 0.0f;
};

struct Momentum {
    float value = 0.0f;        // rsi minus its mean over up to 8 records
    MomentumAverages averages; // the averages as of this bar
};

// The momentum oscillator of the bar at `position`: writes its rsi into the
// bar and returns its value against its mean and the updated averages (which
// the caller keeps only after a final computation). From the ninth record on
// the averages smooth the carried ones with period 8; before, they are the
// plain means over the pairs of records from the first.
Momentum momentumOscillator(TalvoSeries& series, std::int64_t position, MomentumAverages carried);

// The three voters' points and the sides they give.
struct Vote {
    bool up = false;    // at least two up points
    bool down = false;  // no up vote and at least two down points
};

inline Vote trendVote(float stoK, float stoD, float histogram, float momentum) {
    int up = 0;
    int down = 0;
    if (stoK > stoD) {
        ++up;
    } else {
        ++down;  // not greater, NaN included: the stochastic always gives a point
    }
    if (histogram >= 0.0f) ++up;
    if (histogram < 0.0f) ++down;
    if (momentum > 0.0f) ++up;
    if (momentum < 0.0f) ++down;
    Vote v;
    v.up = up >= 2;
    v.down = !v.up && down >= 2;
    return v;
}

}  // namespace talvo
