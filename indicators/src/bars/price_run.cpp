#include "bars/price_run.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace tarvex::indicators::bars {
namespace {

// Single steps before a stretch is tried: most runs are a brick or two, and those never pay
// for the spacing arithmetic.
constexpr int SINGLE_STEPS_BEFORE_STRETCH = 4;

constexpr int64_t TWO_52 = int64_t{1} << 52;
constexpr int64_t TWO_53 = int64_t{1} << 53;
constexpr double CLOSE_UNITS_BOUND = 4611686018427387904.0;  // 2^62, beyond any anchor in units

bool beyond(double close, double next, bool rising) { return rising ? close >= next : close <= next; }
bool moves(double anchor, double next, bool rising) { return rising ? next > anchor : next < anchor; }

struct Stretch {
    uint64_t steps = 0;
    double anchor = 0.0;
};

// Many steps at once, or none when the arithmetic does not apply here.
//
// Work on magnitudes (rounding is symmetric in sign): with A = |anchor| in the closed interval
// [2^k, 2^(k+1)] (or [0, 2^-1022] for subnormals) the doubles there are exactly the multiples X
// of one spacing u. While the exact sum A ± |step| stays inside the interval, the rounded sum is
// X ± round(|step| / u), the tie going to the even multiple; from an even anchor, or without a
// tie, that increment D is the same at every anchor. Anchors stay integers below 2^54 in units
// of u, so the counting is exact in 64-bit integers.
Stretch stretch(double anchor, double step, double close, uint64_t limit) {
    if (anchor == 0.0 || !std::isfinite(anchor) || std::isnan(close)) return {};
    const double sign = anchor > 0.0 ? 1.0 : -1.0;
    const double magnitude = anchor * sign;
    const double step_m = step * sign;    // positive: away from zero
    const double close_m = close * sign;  // negations are exact
    const bool outward = step_m > 0.0;

    int unit_exp = 0;  // u = 2^unit_exp
    int64_t lowest = 0;
    int64_t highest = 0;
    if (magnitude < DBL_MIN) {
        unit_exp = -1074;
        lowest = 0;
        highest = TWO_52;
    } else {
        int e = 0;
        std::frexp(magnitude, &e);  // magnitude in [2^(e-1), 2^e)
        unit_exp = e - 1 - 52;
        lowest = TWO_52;
        highest = TWO_53;
    }
    const int64_t x = static_cast<int64_t>(std::ldexp(magnitude, -unit_exp));
    const double t = std::ldexp(std::fabs(step_m), -unit_exp);  // |step| in units, exact
    if (!(t < static_cast<double>(TWO_53))) return {};
    const double whole = std::floor(t);
    const double fraction = t - whole;
    const int64_t q = static_cast<int64_t>(whole);
    const int64_t q_up = fraction > 0.0 ? q + 1 : q;
    const bool tie = fraction == 0.5;
    // From an odd anchor a tie rounds the other way once; that single step makes it even.
    if (tie && (x & 1) != 0) return {};
    const int64_t d = fraction < 0.5 ? q : fraction > 0.5 ? q + 1 : (q % 2 == 0 ? q : q + 1);
    if (d <= 0) return {};

    // Steps whose exact sum stays in the interval; the sums move monotonically, so it is enough
    // that the last step taken starts from an anchor whose sum is still inside.
    int64_t by_interval = 0;
    if (outward) {
        const int64_t last_start = highest - q_up;
        if (x > last_start) return {};
        by_interval = (last_start - x) / d + 1;
    } else {
        const int64_t last_start = lowest + q_up;
        if (x < last_start) return {};
        by_interval = (x - last_start) / d + 1;
    }

    // Steps whose new anchor still lies at or beyond the close.
    const double close_units = std::clamp(std::ldexp(close_m, -unit_exp), -CLOSE_UNITS_BOUND, CLOSE_UNITS_BOUND);
    int64_t by_close = 0;
    if (outward) {
        const int64_t bound = static_cast<int64_t>(std::floor(close_units));
        if (bound < x) return {};
        by_close = (bound - x) / d;
    } else {
        const int64_t bound = static_cast<int64_t>(std::ceil(close_units));
        if (bound > x) return {};
        by_close = (x - bound) / d;
    }

    const uint64_t steps = std::min({static_cast<uint64_t>(by_interval), static_cast<uint64_t>(by_close), limit});
    if (steps == 0) return {};
    const int64_t moved = static_cast<int64_t>(steps) * d;
    const int64_t end = outward ? x + moved : x - moved;
    // An exact sum of zero is +0 whatever the signs, as in the addition itself.
    const double end_anchor = end == 0 ? 0.0 : sign * std::ldexp(static_cast<double>(end), unit_exp);
    return {steps, end_anchor};
}

}  // namespace

RunEnd advance_run(double anchor, double step, double close, uint64_t limit) {
    const bool rising = step > 0.0;
    uint64_t taken = 0;
    int singles = 0;
    while (taken < limit) {
        if (singles >= SINGLE_STEPS_BEFORE_STRETCH) {
            const Stretch s = stretch(anchor, step, close, limit - taken);
            if (s.steps != 0) {
                anchor = s.anchor;
                taken += s.steps;
                continue;
            }
        }
        const double next = anchor + step;
        if (!beyond(close, next, rising)) return {taken, anchor, false};
        if (!moves(anchor, next, rising)) return {taken, anchor, true};
        anchor = next;
        ++taken;
        ++singles;
    }
    return {taken, anchor, false};
}

void emit_run(double anchor, double step, double close, uint64_t steps, uint64_t skip, int8_t direction,
              Ring<Bar>& bars) {
    if (skip >= steps) return;
    if (skip != 0) anchor = advance_run(anchor, step, close, skip).anchor;
    for (uint64_t i = skip; i < steps; ++i) {
        const double next = anchor + step;
        append_bar(bars, span_bar(anchor, next, direction));
        anchor = next;
    }
}

}  // namespace tarvex::indicators::bars
