// The inside step of the swing engine: what a bar lying within its
// predecessor does to the legs, by the previous bar's code P and the inside
// bar's own code (4 rising, -4 falling). Runs only with useInsideBars. Part
// of SwingEngine (swing_engine.h).
//
// With swingBars = 1 four rows move a committed pivot to the previous bar
// during the computation; the rules that run after the step see the moved
// position. Some rows restart a count without setting its leg's extreme, so
// the next extension compares with the extreme left before.
#pragma once

#include "swing/swing_engine.h"

namespace swing {

namespace inside {
// One case label per row of the table: previous code P, inside code c.
constexpr std::int32_t row(std::int32_t P, std::int32_t c) { return P * 10 + c; }
}  // namespace inside

template <class Record>
std::int32_t SwingEngine<Record>::insideStep(std::int32_t c) {
    using inside::row;
    const std::int32_t q = cur_ - 1;
    const std::int32_t P = code(q);
    if (P < -3 || P > 3) return 0;  // after another inside bar
    const double H = currentHigh();
    const double L = currentLow();
    switch (row(P, c)) {
        case row(1, -4): {
            bool d = false;
            if (up_.count == 0) d = startUp();
            if (down_.count != 0) return 0;
            const bool e = startDown();
            if (e && !d) return swingBars_ == 1 ? -1 : 0;
            return 0;
        }
        case row(1, 4): {
            if (committed_.high.position != q) return 0;
            addOne(down_.count);
            down_.extreme = L;
            const bool d = confirmLow();
            lastLeg_ = -1;
            bool f = false;
            if (up_.count == 0) {
                up_.count = 1;
                up_.countAtStart = 0;
                lastLeg_ = 1;
                working_.high = Pivot{cur_, H};
                down_.count = 0;
                f = true;
            }
            if (d) return f ? 2 : -1;
            return 0;
        }
        case row(2, -4): {
            bool f = false;
            if (swingBars_ == 1 && committed_.low.position == q) {
                up_.count = 1;
                down_.count = 0;
                committed_.high.position = q;  // the committed high moves to the previous bar, its price stays
                working_.high = Pivot{q, high(q)};
                lastLeg_ = 1;
                f = true;
            }
            bool d = f;
            if (up_.count == 0) d = startUp();
            bool e = false;
            if (down_.count == 0) e = startDown();
            if (d && e && swingBars_ == 1) {
                event_.deleteLast = false;
                return -2;
            }
            return 0;
        }
        case row(2, 4): {
            bool flag = false;
            if (swingBars_ == 1 && committed_.low.position == q) {
                flag = true;
                up_.count = 1;
                down_.count = 0;
                committed_.high.position = q;  // the committed high moves to the previous bar, its price stays
                lastLeg_ = 1;
            }
            bool d = false;
            if (down_.count == 0) d = startDown();
            bool e = false;
            if (up_.count == 0) e = startUp();
            if (flag && e && d) {
                event_.deleteLast = false;
                return -3;
            }
            return 0;
        }
        case row(3, 4): {
            bool d = false;
            if (down_.count == 0) {
                down_.count = 1;
                down_.extreme = L;
                lastLeg_ = -1;
                d = confirmLow();
            }
            bool e = false;
            if (up_.count == 0) {
                up_.count = 1;  // the up leg's extreme is left as it was
                up_.countAtStart = 0;
                e = confirmHigh();
                lastLeg_ = 1;
            }
            if (d) return e ? 2 : -1;
            return 0;
        }
        case row(3, -4): {
            if (down_.count != 0) return 0;
            down_.count = 1;  // its start value is left as it was
            down_.extreme = L;
            lastLeg_ = -1;
            return confirmLow() ? -1 : 0;
        }
        case row(-3, -4): {
            bool d = false;
            if (up_.count == 0) {
                up_.count = 1;  // its start value is left as it was
                up_.extreme = H;
                lastLeg_ = 1;
                d = confirmHigh();
            }
            bool e = false;
            if (down_.count == 0) e = startDown();
            if (d) return e ? -2 : 1;
            return 0;
        }
        case row(-3, 4): {
            if (down_.count == 0) {
                down_.count = 1;
                down_.extreme = L;
                lastLeg_ = -1;
                confirmLow();  // its result is not used
            }
            if (up_.count == 0) {
                up_.count = 1;
                up_.extreme = H;
                lastLeg_ = 1;
                return confirmHigh() ? 1 : 0;
            }
            return 0;
        }
        case row(-2, -4): {
            if (committed_.low.position != q) return 0;
            addOne(up_.count);
            up_.extreme = H;
            const bool d = confirmHigh();
            lastLeg_ = 1;
            bool f = false;
            if (down_.count == 0) {  // the working low moves here; the down count stays 0
                down_.countAtStart = 0;
                working_.low = Pivot{cur_, L};
                lastLeg_ = -1;
                f = true;
            }
            if (d) return f ? -2 : 1;
            return 0;
        }
        case row(-2, 4): {
            if (committed_.low.position != q) return 0;
            addOne(up_.count);
            up_.extreme = H;
            const bool d = confirmHigh();
            lastLeg_ = 1;
            return d ? 1 : 0;
        }
        case row(-1, -4): {
            bool flag = false;
            if (swingBars_ == 1 && committed_.high.position == q) {
                flag = true;
                up_.count = 0;
                committed_.low.position = q;  // the committed low moves to the previous bar, its price stays
                lastLeg_ = -1;
            }
            bool d = false;
            if (up_.count == 0) d = startUp();
            bool e = false;
            if (down_.count == 0) e = startDown();
            if (flag && d) {
                if (!e) return 0;
                event_.deleteLast = false;
                return 3;
            }
            return d && e ? 2 : 0;
        }
        case row(-1, 4): {
            bool f = false;
            if (swingBars_ == 1 && committed_.high.position == q) {
                committed_.low.position = q;  // the committed low moves to the previous bar, its price stays
                working_.low = Pivot{q, low(q)};
                lastLeg_ = -1;
                up_.count = 0;
                down_.count = 1;
                f = true;
            }
            bool d = f;
            if (down_.count == 0) d = startDown();
            bool e = false;
            if (up_.count == 0) e = startUp();
            if (d && e && swingBars_ == 1) {
                event_.deleteLast = false;
                return 2;
            }
            return 0;
        }
        default:  // after a bar of no family
            return 0;
    }
}

}  // namespace swing
