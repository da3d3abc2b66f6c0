// Average candle return by time of day, over the life of the state.
#include <optional>
#include <vector>

#include "profiles/candle_return.hpp"
#include "tarvex/indicators/calendar.hpp"
#include "tarvex/indicators/profile.hpp"

namespace tarvex::indicators {
namespace {

// Averages returns per slot of the day from a sum and a count that share the slot index. A return
// is filed under the slot where its later candle starts, after the UTC offset. The history is
// never trimmed, so each new return moves a busy slot's average less.
class TimeOfDayReturnProfile final : public Profile {
public:
    TimeOfDayReturnProfile(uint64_t buckets, int32_t utc_offset_minutes)
        : return_sums_(buckets, 0.0), counts_(buckets, 0), buckets_(buckets), utc_offset_minutes_(utc_offset_minutes) {}

    bool update(const IndicatorInput& input, ProfileOutput& out) override {
        if (!input.candle) return false;
        const model::Candle& c = *input.candle;
        const std::optional<double> previous = previous_close_;
        // Replaced even when no output follows, so the first candle becomes the base of the second
        // one's return.
        previous_close_ = c.close;
        if (!previous) return false;
        // With 24 buckets, 13:45 local time is minute 825 and 24 * 825 / 1440 rounds down to slot
        // 13.
        const size_t b = time_of_day_bucket(local_seconds(c.timestamp, utc_offset_minutes_), buckets_);
        return_sums_[b] += profiles::candle_return(*previous, c.close);
        ++counts_[b];
        out.price_low.reset();
        out.price_high.reset();
        out.bins.resize(return_sums_.size());
        // Slots without a return read 0.0, the same as slots whose returns average to zero.
        for (size_t i = 0; i < return_sums_.size(); ++i)
            out.bins[i] = counts_[i] == 0 ? 0.0 : return_sums_[i] / static_cast<double>(counts_[i]);
        return true;
    }

    size_t warmup() const override { return 2; }

private:
    std::optional<double> previous_close_;
    std::vector<double> return_sums_;
    std::vector<uint64_t> counts_;
    uint64_t buckets_;
    int32_t utc_offset_minutes_;
};

}  // namespace

std::expected<ProfileBox, IndicatorError> make_time_of_day_return_profile(uint64_t buckets,
                                                                         int32_t utc_offset_minutes) {
    // Checked before construction, because zero buckets would leave no slot for update to write
    // to.
    if (auto ok = check_period(buckets); !ok) return std::unexpected(ok.error());
    return std::make_unique<TimeOfDayReturnProfile>(buckets, utc_offset_minutes);
}

}  // namespace tarvex::indicators
