// The volatility of candle returns by time of day: the sample standard deviation per slot,
// kept by the running-variance method, over the life of the state.
#include <cmath>
#include <optional>
#include <vector>

#include "profiles/candle_return.hpp"
#include "tarvex/indicators/calendar.hpp"
#include "tarvex/indicators/profile.hpp"

namespace tarvex::indicators {
namespace {

// Measures how much returns vary in each slot of the day without storing them: a slot keeps its
// count, mean and sum of squared deviations, which one new return updates in place. The three
// vectors share the slot index and must change together. A return is filed under the slot of its
// later candle.
class IntradayVolatilityProfile final : public Profile {
public:
    IntradayVolatilityProfile(uint64_t buckets, int32_t utc_offset_minutes)
        : counts_(buckets, 0), means_(buckets, 0.0), squared_deviations_(buckets, 0.0), buckets_(buckets),
          utc_offset_minutes_(utc_offset_minutes) {}

    bool update(const IndicatorInput& input, ProfileOutput& out) override {
        if (!input.candle) return false;
        const model::Candle& c = *input.candle;
        const std::optional<double> previous = previous_close_;
        previous_close_ = c.close;
        if (!previous) return false;
        const size_t b = time_of_day_bucket(local_seconds(c.timestamp, utc_offset_minutes_), buckets_);
        const double r = profiles::candle_return(*previous, c.close);
        // Counted first, because the mean below divides by the count that includes this return.
        ++counts_[b];
        // The deviation from the old mean is multiplied by the one from the new mean, so the mean
        // must move between the two uses. Returns 0.01 then 0.03 give mean 0.02 and a sum of 0.02
        // * 0.01 = 0.0002, hence a deviation of about 0.0141.
        const double d = r - means_[b];
        means_[b] += d / static_cast<double>(counts_[b]);
        squared_deviations_[b] += d * (r - means_[b]);

        out.price_low.reset();
        out.price_high.reset();
        out.bins.resize(counts_.size());
        // Below two returns the slot reads 0.0: the divisor would be zero for one, and the
        // unsigned subtraction would wrap for none.
        for (size_t i = 0; i < counts_.size(); ++i)
            out.bins[i] = counts_[i] < 2 ? 0.0 : std::sqrt(squared_deviations_[i] / static_cast<double>(counts_[i] - 1));
        return true;
    }

    size_t warmup() const override { return 2; }

private:
    std::optional<double> previous_close_;
    std::vector<uint64_t> counts_;
    std::vector<double> means_;
    std::vector<double> squared_deviations_;
    uint64_t buckets_;
    int32_t utc_offset_minutes_;
};

}  // namespace

std::expected<ProfileBox, IndicatorError> make_intraday_volatility_profile(uint64_t buckets,
                                                                          int32_t utc_offset_minutes) {
    if (auto ok = check_period(buckets); !ok) return std::unexpected(ok.error());
    return std::make_unique<IntradayVolatilityProfile>(buckets, utc_offset_minutes);
}

}  // namespace tarvex::indicators
