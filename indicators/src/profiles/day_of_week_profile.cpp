// Average candle return by weekday, Monday first, over the life of the state.
#include <array>
#include <optional>

#include "profiles/candle_return.hpp"
#include "tarvex/indicators/calendar.hpp"
#include "tarvex/indicators/profile.hpp"

namespace tarvex::indicators {
namespace {

// Averages returns per weekday from a running sum and a count, and rewrites all seven averages
// once a candle has a predecessor. A return belongs to the weekday on which its later candle
// starts, after the UTC offset. Nothing is evicted, so old candles weigh as much as new ones.
class DayOfWeekProfile final : public Profile {
public:
    explicit DayOfWeekProfile(int32_t utc_offset_minutes) : utc_offset_minutes_(utc_offset_minutes) {}

    bool update(const IndicatorInput& input, ProfileOutput& out) override {
        if (!input.candle) return false;
        const model::Candle& c = *input.candle;
        const std::optional<double> previous = previous_close_;
        // Stored before the early return below, so that the first candle seeds the return of the
        // second.
        previous_close_ = c.close;
        if (!previous) return false;
        const size_t day = weekday(local_seconds(c.timestamp, utc_offset_minutes_));
        return_sums_[day] += profiles::candle_return(*previous, c.close);
        ++counts_[day];
        out.price_low.reset();
        out.price_high.reset();
        out.bins.resize(return_sums_.size());
        // A weekday with no return yet reads 0.0 instead of dividing by zero; returns of 0.01 and
        // 0.03 read 0.02.
        for (size_t i = 0; i < return_sums_.size(); ++i)
            out.bins[i] = counts_[i] == 0 ? 0.0 : return_sums_[i] / static_cast<double>(counts_[i]);
        return true;
    }

    size_t warmup() const override { return 2; }

private:
    std::optional<double> previous_close_;
    std::array<double, 7> return_sums_{};
    std::array<uint64_t, 7> counts_{};
    int32_t utc_offset_minutes_;
};

}  // namespace

ProfileBox make_day_of_week_profile(int32_t utc_offset_minutes) {
    return std::make_unique<DayOfWeekProfile>(utc_offset_minutes);
}

}  // namespace tarvex::indicators
