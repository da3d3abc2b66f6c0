// Average candle volume by time of day, over the life of the state.
#include <vector>

#include "tarvex/indicators/calendar.hpp"
#include "tarvex/indicators/profile.hpp"

namespace tarvex::indicators {
namespace {

// Averages candle volume per slot of the day. It needs no previous close, so unlike the return
// profiles it counts the first candle and answers at once, hence the warmup of 1.
class VolumeByTimeProfile final : public Profile {
public:
    VolumeByTimeProfile(uint64_t buckets, int32_t utc_offset_minutes)
        : volume_sums_(buckets, 0.0), counts_(buckets, 0), buckets_(buckets), utc_offset_minutes_(utc_offset_minutes) {}

    bool update(const IndicatorInput& input, ProfileOutput& out) override {
        if (!input.candle) return false;
        const model::Candle& c = *input.candle;
        const size_t b = time_of_day_bucket(local_seconds(c.timestamp, utc_offset_minutes_), buckets_);
        volume_sums_[b] += c.volume;
        // A candle without volume still counts and lowers the average: volumes 10, 0 and 20 in one
        // slot read 10.
        ++counts_[b];
        out.price_low.reset();
        out.price_high.reset();
        out.bins.resize(volume_sums_.size());
        // The divisor is the number of candles seen in the slot, not the number of days; a slot
        // with none reads 0.0.
        for (size_t i = 0; i < volume_sums_.size(); ++i)
            out.bins[i] = counts_[i] == 0 ? 0.0 : volume_sums_[i] / static_cast<double>(counts_[i]);
        return true;
    }

    size_t warmup() const override { return 1; }

private:
    std::vector<double> volume_sums_;
    std::vector<uint64_t> counts_;
    uint64_t buckets_;
    int32_t utc_offset_minutes_;
};

}  // namespace

// The bucket count is checked before the vectors are sized by it; the offset is passed on as
// given.
std::expected<ProfileBox, IndicatorError> make_volume_by_time_profile(uint64_t buckets, int32_t utc_offset_minutes) {
    if (auto ok = check_period(buckets); !ok) return std::unexpected(ok.error());
    return std::make_unique<VolumeByTimeProfile>(buckets, utc_offset_minutes);
}

}  // namespace tarvex::indicators
