// ProfileShape: where the point of control sits in the last candles' range: -1.0 in the lowest
// third of the bins, 0.0 in the middle, +1.0 in the highest third.
#include "kind.hpp"
#include "tarvex/indicators/candle_profile.hpp"

namespace tarvex::indicators {

class ProfileShape final : public Indicator {
public:
    using Params = ParamList<Whole, Whole>;  // period, bins
    CandleProfile profile;
    uint64_t period = 0;
    uint64_t bins = 0;

    static std::expected<ProfileShape, IndicatorError> create(uint64_t period, uint64_t bins) {
        if (auto ok = check_period(period); !ok) return std::unexpected(ok.error());
        if (bins < 3) return std::unexpected(IndicatorError::invalid_period("profile shape needs bins >= 3"));
        if (bins > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        ProfileShape kind;
        kind.profile = CandleProfile(period, bins);
        kind.period = period;
        kind.bins = bins;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const std::optional<ProfileRange> range = profile.step(*input.candle);
        if (!range) return std::nullopt;
        // A flat profile has every bin at zero, so its point of control is the lowest bin.
        const uint64_t poc = range->flat ? 0 : CandleProfile::point_of_control(profile.volume_profile(*range));
        const uint64_t third = bins / 3;
        if (poc < third) return -1.0;
        return poc < bins - third ? 0.0 : 1.0;
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::window_warmup(period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ProfileShape)
