/*
 * Trails a stop behind the trend that speeds up with new extremes and changes sides when touched.
 * The first candle is only stored, the second picks the side through start(), and later ones move
 * the stop from the state the last update left.
 */
#include "tarvex/indicators/parabolic_sar.hpp"

#include <cmath>

namespace tarvex::indicators {

ParabolicSar::ParabolicSar(SarFactors long_factors, SarFactors short_factors, double start,
                           std::optional<double> reverse_offset)
    : long_(long_factors),
      short_(short_factors),
      start_(start),
      reverse_offset_(reverse_offset),
      af_(long_factors.init) {}

void ParabolicSar::start(double high, double low) {
    // A non-zero start sets the side by its sign and the stop by its size: -50 starts short at 50.
    if (start_ != 0.0) {
        is_short_ = start_ < 0.0;
        sar_ = std::fabs(start_);
    } else {
        // A tie, or a candle inside the first one, starts long.
        const double up = high - last_high_;
        const double down = last_low_ - low;
        // After a candle of 10 / 8, one of 10.5 / 7 has up 0.5 and down 1, so it starts short with
        // the stop at 10.
        is_short_ = down > 0.0 && down > up;
        sar_ = is_short_ ? last_high_ : last_low_;
    }
    ep_ = is_short_ ? low : high;
    af_ = factors().init;
    // For the rest of this candle the candle before it is the candle itself.
    last_high_ = high;
    last_low_ = low;
}

double ParabolicSar::reverse(double level, bool to_short) {
    is_short_ = to_short;
    if (reverse_offset_) {
        // With an offset of 0.02, a level of 100 becomes 102 going short and 98 going long.
        const double shift = *reverse_offset_ * std::fabs(level);
        level = to_short ? level + shift : level - shift;
    }
    af_ = factors().init;
    return level;
}

std::optional<double> ParabolicSar::update(double high, double low) {
    if (!has_first_) {
        last_high_ = high;
        last_low_ = low;
        has_first_ = true;
        return std::nullopt;
    }
    double s = 0.0;
    if (!started_) {
        start(high, low);
        s = sar_;
    } else {
        // Moves the stop by af_ of its distance to the extreme: 100 + 0.02 * (110 - 100) = 100.2.
        // The next line keeps it from passing the extremes of the last two candles.
        s = sar_ + af_ * (ep_ - sar_);
        s = is_short_ ? std::fmax(std::fmax(s, last_high_), prev_high_)
                      : std::fmin(std::fmin(s, last_low_), prev_low_);
    }
    // Touching the stop reverses; a new extreme, strictly beyond the old one, accelerates.
    if (!is_short_ && low <= s) {
        // The new stop is the highest price of the old trend, this candle included. As the
        // branches exclude each other, a candle reverses at most once.
        s = reverse(std::fmax(std::fmax(ep_, last_high_), high), true);
        ep_ = low;
    } else if (is_short_ && high >= s) {
        s = reverse(std::fmin(std::fmin(ep_, last_low_), low), false);
        ep_ = high;
    } else if (!is_short_ ? high > ep_ : low < ep_) {
        ep_ = !is_short_ ? high : low;
        af_ = std::fmin(af_ + factors().step, factors().max);
    }
    // Must come before the last values are overwritten.
    prev_high_ = last_high_;
    prev_low_ = last_low_;
    last_high_ = high;
    last_low_ = low;
    sar_ = s;
    started_ = true;
    return s;
}

}  // namespace tarvex::indicators
