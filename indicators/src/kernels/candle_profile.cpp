/*
 * Spreads the candles of a window over equal price bins and finds the busiest bin and the area
 * around it that holds a given share of the volume. range() fixes the lowest price and the bin
 * width, a profile method fills the bins, and point_of_control and value_area then read them. Both
 * profiles share one buffer, so a returned span holds its figures only until the next profile is
 * formed. ValueAreaWindow runs the whole sequence for a new candle.
 */
#include "tarvex/indicators/candle_profile.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "tarvex/indicators/arithmetic.hpp"

namespace tarvex::indicators {

CandleProfile::CandleProfile(uint64_t period, uint64_t bins)
    : window_(static_cast<size_t>(period)), bins_(static_cast<size_t>(bins), 0.0) {}

std::expected<void, IndicatorError> CandleProfile::check_window_and_bins(uint64_t period, uint64_t bins) {
    if (period == 0 || bins == 0) return std::unexpected(IndicatorError::zero_period());
    return {};
}

// The bins need no reset here, since both profiles zero them before filling.
void CandleProfile::clear() {
    while (!window_.empty()) window_.pop();
}

ProfileRange CandleProfile::range() const {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();
    window_.for_each([&](const model::Candle& c) {
        lo = std::fmin(lo, c.low);
        hi = std::fmax(hi, c.high);
    });
    const double span = hi - lo;
    // The negated test also catches a NaN span and the empty window, whose span is minus infinity.
    // A flat range has width 0, so callers must check the flag before using bin_of.
    if (!(span > 0.0)) return ProfileRange{lo, 0.0, true};
    return ProfileRange{lo, span / static_cast<double>(bins_.size()), false};
}

// With lo 100, width 2 and 10 bins, 105 falls into bin 2. The top price 120 would give 10 and is
// held in bin 9.
size_t CandleProfile::bin_of(double x, const ProfileRange& range) const {
    const double at = std::trunc((x - range.lo) / range.width);
    // NaN and prices below the range end here. The upper bound is likewise tested before the cast,
    // as converting a double that does not fit into size_t is undefined.
    if (!(at > 0.0)) return 0;
    const size_t last = bins_.size() - 1;
    return at < static_cast<double>(last) ? static_cast<size_t>(at) : last;
}

std::span<const double> CandleProfile::volume_profile(const ProfileRange& range) {
    std::ranges::fill(bins_, 0.0);
    window_.for_each([&](const model::Candle& c) {
        if (c.volume == 0.0) return;
        const size_t from = bin_of(c.low, range);
        const size_t to = bin_of(c.high, range);
        // A candle whose high is below its low can get here; the unsigned to - from + 1 would wrap
        // or become 0.
        if (to < from) return;
        // A volume of 300 over bins 2 to 4 adds 100 to each of the three.
        const double share = c.volume / static_cast<double>(to - from + 1);
        for (size_t i = from; i <= to; ++i) bins_[i] += share;
    });
    return bins_;
}

std::span<const double> CandleProfile::count_profile(const ProfileRange& range) {
    std::ranges::fill(bins_, 0.0);
    window_.for_each([&](const model::Candle& c) {
        const size_t to = bin_of(c.high, range);
        for (size_t i = bin_of(c.low, range); i <= to; ++i) bins_[i] += 1.0;
    });
    return bins_;
}

size_t CandleProfile::point_of_control(std::span<const double> bins) {
    size_t poc = 0;
    // The strict comparison leaves a tie with the lowest bin.
    for (size_t i = 1; i < bins.size(); ++i)
        if (bins[i] > bins[poc]) poc = i;
    return poc;
}

double CandleProfile::total(std::span<const double> bins) { return sum_from_negative_zero(bins); }

// Grows the area one bin at a time towards the larger neighbour until the target is met. For bins
// 1, 4, 2, 3 with poc 1 and target 7 it takes 2 (sum 6), then 3 (sum 9), and ends as bins 1 to 3.
// The bins must not be empty, and poc must index one of them.
ValueAreaSpan CandleProfile::value_area(std::span<const double> bins, size_t poc, double target) {
    ValueAreaSpan area{poc, poc, poc};
    double acc = bins[poc];
    const size_t count = bins.size();
    while (acc < target) {
        const size_t up = area.high + 1;
        double taken;
        if (area.low == 0) {
            // Both ends are reached; without this exit a target that rounding puts just above the
            // total would loop on.
            if (up >= count) break;
            taken = bins[up];
            area.high = up;
        } else {
            const double upper = up < count ? bins[up] : -std::numeric_limits<double>::infinity();
            const double lower = bins[area.low - 1];
            // Equal neighbours extend the area upwards.
            if (up >= count || upper < lower) {
                taken = lower;
                --area.low;
            } else {
                taken = upper;
                area.high = up;
            }
        }
        acc += taken;
    }
    return area;
}

ValueAreaSpan CandleProfile::value_area(const ProfileRange& range, double share) {
    const std::span<const double> bins = volume_profile(range);
    return value_area(bins, point_of_control(bins), total(bins) * share);
}

std::expected<ValueAreaWindow, IndicatorError> ValueAreaWindow::create(uint64_t period, uint64_t bins,
                                                                       double share, IndicatorError share_refusal) {
    if (auto ok = CandleProfile::check_window_and_bins(period, bins); !ok) return std::unexpected(ok.error());
    if (!CandleProfile::is_value_area_share(share)) return std::unexpected(share_refusal);
    ValueAreaWindow w;
    w.profile_ = CandleProfile(period, bins);
    w.period_ = period;
    w.share_ = share;
    return w;
}

std::optional<ValueAreaWindow::Reading> ValueAreaWindow::step(const model::Candle& c) {
    const std::optional<ProfileRange> range = profile_.step(c);
    if (!range) return std::nullopt;
    // A flat range has no bin width to divide by, so the area stays at its default.
    if (range->flat) return Reading{*range, {}};
    return Reading{*range, profile_.value_area(*range, share_)};
}

}  // namespace tarvex::indicators
