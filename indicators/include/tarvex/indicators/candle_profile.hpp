#pragma once
// The price histogram of the profile kinds: the last `period` candles spread over B equal bins
// between the window's lowest low and highest high. A window whose high does not exceed its low
// is flat and has no bins; each kind gives its own flat answer. The bins are reserved when the
// profile is made and rebuilt in place on every reading.
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "tarvex/model/candle.hpp"
#include "tarvex/indicators/indicator_error.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {

// Where the bins lie: bin i covers [lo + width * i, lo + width * (i + 1)).
struct ProfileRange {
    double lo = 0.0;
    double width = 0.0;
    bool flat = true;

    // The centre of bin i.
    double centre(size_t i) const { return lo + width * (static_cast<double>(i) + 0.5); }
    // The lower edge of bin i.
    double edge(size_t i) const { return lo + width * static_cast<double>(i); }
};

// The bins that a value area covers, lowest and highest, and its point of control.
struct ValueAreaSpan {
    size_t low = 0;
    size_t high = 0;
    size_t poc = 0;
};

class CandleProfile {
public:
    CandleProfile() = default;
    CandleProfile(uint64_t period, uint64_t bins);

    // The rule of most profile kinds: a window of 0 candles or 0 bins is refused as ZeroPeriod,
    // with no upper bound.
    static std::expected<void, IndicatorError> check_window_and_bins(uint64_t period, uint64_t bins);

    // A value-area share in (0, 1]; NaN and the infinities are not.
    static constexpr bool is_value_area_share(double share) { return share > 0.0 && share <= 1.0; }

    // Drops the oldest candle when `period` are held, then appends c.
    void push(const model::Candle& c) { window_.push_evicting(c); }
    // The window step of the profile kinds: pushes c, then the window's range once it holds
    // `period` candles.
    std::optional<ProfileRange> step(const model::Candle& c) {
        push(c);
        if (!full()) return std::nullopt;
        return range();
    }
    // Empties the window (the bins keep their room).
    void clear();
    bool full() const { return window_.full(); }

    // The lowest low and highest high of the window, NaN operands ignored.
    ProfileRange range() const;
    // Each candle of non-zero volume, oldest first, shares its volume evenly among the bins from
    // its low's to its high's; the bins, lowest first.
    std::span<const double> volume_profile(const ProfileRange& range);
    // Every candle adds 1 to each bin from its low's to its high's, zero volumes included.
    std::span<const double> count_profile(const ProfileRange& range);

    // The fullest bin, the lowest on ties.
    static size_t point_of_control(std::span<const double> bins);
    // The bins' sum, lowest bin first, from -0.0.
    static double total(std::span<const double> bins);
    // Widens the area from the point of control one bin at a time, toward the fuller neighbour
    // (the upper one on ties), until it holds `target` volume or covers every bin.
    static ValueAreaSpan value_area(std::span<const double> bins, size_t poc, double target);
    // The value area holding `share` of the volume profile of a window that is not flat.
    ValueAreaSpan value_area(const ProfileRange& range, double share);

private:
    // trunc((x - lo) / width) clamped to 0 .. B - 1; NaN reads 0.
    size_t bin_of(double x, const ProfileRange& range) const;

    Ring<model::Candle> window_;
    std::vector<double> bins_;
};

// The state of the value-area kinds: the profile window and the share of the volume that the
// area holds.
class ValueAreaWindow {
public:
    struct Reading {
        ProfileRange range;
        ValueAreaSpan area;  // meaningful when the range is not flat
    };

    ValueAreaWindow() = default;

    // Zero candles or bins are ZeroPeriod; a share outside (0, 1] is `share_refusal`, which
    // each kind words its own way.
    static std::expected<ValueAreaWindow, IndicatorError> create(uint64_t period, uint64_t bins, double share,
                                                                 IndicatorError share_refusal);

    // The window step, then the range and the value area; none while the window fills.
    std::optional<Reading> step(const model::Candle& c);

    uint64_t period() const { return period_; }

private:
    CandleProfile profile_;
    uint64_t period_ = 0;
    double share_ = 0.0;
};

}  // namespace tarvex::indicators
