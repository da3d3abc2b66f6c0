// Volume at price and time at price over a rolling window of candles: each candle spreads its
// volume (or one count) evenly over the bins its range touches.
#include <cmath>

#include "tarvex/indicators/profile.hpp"
#include "tarvex/indicators/ring.hpp"

namespace tarvex::indicators {
namespace {

// Chooses what a candle adds to the bins: Volume splits the candle's volume among the bins it
// touches, while Time adds a full 1.0 to each of them.
enum class Weight { Volume, Time };

// Rebuilds the whole histogram from the window on each update, as a new high or low moves the bin
// edges and would invalidate running totals. Until the window is full, update returns false and
// leaves the output untouched.
class PriceProfile final : public Profile {
public:
    PriceProfile(uint64_t window, uint64_t bins, Weight weight)
        : window_(static_cast<size_t>(window)), window_length_(window), bin_count_(bins), weight_(weight) {}

    bool update(const IndicatorInput& input, ProfileOutput& out) override {
        if (!input.candle) return false;
        window_.push_evicting(*input.candle);
        if (!window_.full()) return false;

        double lo = window_.front().low;
        double hi = window_.front().high;
        // fmin and fmax pass over a NaN when the other value is a number, so one bad high or low
        // does not spoil the range.
        window_.for_each([&](const model::Candle& c) {
            lo = std::fmin(lo, c.low);
            hi = std::fmax(hi, c.high);
        });
        out.bins.assign(static_cast<size_t>(bin_count_), 0.0);
        out.price_low = lo;
        // Written as a negation so that a NaN range also lands here; past this point the width is
        // used as a divisor.
        if (!(hi - lo > 0.0)) {
            // Every candle at one price: all of it in the first bin.
            double total = 0.0;
            window_.for_each([&](const model::Candle& c) { total += weight_ == Weight::Volume ? c.volume : 1.0; });
            out.bins[0] = total;
            out.price_high = lo;
            return true;
        }
        out.price_high = hi;
        const double width = (hi - lo) / static_cast<double>(bin_count_);
        window_.for_each([&](const model::Candle& c) { spread(c, lo, width, out.bins); });
        return true;
    }

    size_t warmup() const override { return static_cast<size_t>(window_length_); }

private:
    // Maps a price to its bin, clamped at both ends before the cast. With lo 10, width 2 and 4
    // bins, the top price 18 computes 4 and is put in bin 3; a NaN fails the comparison and goes
    // to bin 0.
    size_t bin_of(double price, double lo, double width) const {
        const double at = std::floor((price - lo) / width);
        if (!(at > 0.0)) return 0;
        const double last = static_cast<double>(bin_count_ - 1);
        return static_cast<size_t>(at < last ? at : last);
    }

    // Adds one candle to the bins from its low to its high, both included. With lo 10 and width 2,
    // a candle from 11 to 15 with volume 6 touches bins 0 to 2 and adds 2.0 to each, or 1.0 to
    // each by time.
    void spread(const model::Candle& c, double lo, double width, std::vector<double>& bins) const {
        const bool by_volume = weight_ == Weight::Volume;
        if (by_volume && c.volume == 0.0) return;
        const size_t from = bin_of(c.low, lo, width);
        // A candle without a range has a single price, so its whole weight goes to one bin.
        if (!(c.high > c.low)) {
            bins[from] += by_volume ? c.volume : 1.0;
            return;
        }
        const size_t to = bin_of(c.high, lo, width);
        const double share = by_volume ? c.volume / static_cast<double>(to - from + 1) : 1.0;
        for (size_t i = from; i <= to; ++i) bins[i] += share;
    }

    Ring<model::Candle> window_;  // the newest `window` candles, oldest first
    uint64_t window_length_;
    uint64_t bin_count_;
    Weight weight_;
};

// Both counts must be at least 1: update reads the front of the window and divides by the bin
// count, and bin_of subtracts 1 from it.
std::expected<void, IndicatorError> check_window_and_bins(uint64_t window, uint64_t bins) {
    if (window == 0 || bins == 0) return std::unexpected(IndicatorError::zero_period());
    return {};
}

}  // namespace

std::expected<ProfileBox, IndicatorError> make_volume_profile(uint64_t window, uint64_t bins) {
    if (auto ok = check_window_and_bins(window, bins); !ok) return std::unexpected(ok.error());
    return std::make_unique<PriceProfile>(window, bins, Weight::Volume);
}

std::expected<ProfileBox, IndicatorError> make_tpo_profile(uint64_t window, uint64_t bins) {
    if (auto ok = check_window_and_bins(window, bins); !ok) return std::unexpected(ok.error());
    return std::make_unique<PriceProfile>(window, bins, Weight::Time);
}

}  // namespace tarvex::indicators
