/*
 * Follows alternating up and down legs and reports a leg's extreme as a pivot once price has moved
 * back from it by the threshold fraction. SwingTracker feeds each bar to SwingLegs and keeps the
 * latest max_pivots pivots.
 */
#include "tarvex/indicators/swing_tracker.hpp"

namespace tarvex::indicators {

std::optional<SwingPivot> SwingLegs::advance(double high, double low) {
    const uint64_t bar = bars_++;
    if (!leg_) {
        // The first leg is an up-leg whatever the candle looks like.
        leg_ = Leg{1.0, high, bar};
        return std::nullopt;
    }
    Leg& leg = *leg_;
    if (leg.direction > 0) {
        // A bar that extends the leg is not tested for a reversal, even if its low is far enough
        // down.
        if (high > leg.extreme) {
            leg.extreme = high;
            leg.extreme_bar = bar;
            return std::nullopt;
        }
        const double factor = 1.0 - threshold_;
        // With a threshold of 0.25 and an extreme of 100, a low of 75 or less ends the leg.
        if (!(low <= leg.extreme * factor)) return std::nullopt;
        const SwingPivot pivot{leg.extreme, 1.0, leg.extreme_bar};
        leg = Leg{-1.0, low, bar};
        return pivot;
    }
    if (low < leg.extreme) {
        leg.extreme = low;
        leg.extreme_bar = bar;
        return std::nullopt;
    }
    const double factor = 1.0 + threshold_;
    if (!(high >= leg.extreme * factor)) return std::nullopt;
    const SwingPivot pivot{leg.extreme, -1.0, leg.extreme_bar};
    leg = Leg{1.0, high, bar};
    return pivot;
}

SwingTracker::SwingTracker(size_t max_pivots, double threshold) : legs_(threshold), max_pivots_(max_pivots) {
    // One extra place, because the new pivot is added before the oldest is erased.
    pivots_.reserve(max_pivots + 1);
}

bool SwingTracker::update(double high, double low) {
    const auto pivot = legs_.advance(high, low);
    if (!pivot) return false;
    pivots_.push_back(*pivot);
    if (pivots_.size() > max_pivots_) pivots_.erase(pivots_.begin());
    return true;
}

}  // namespace tarvex::indicators
