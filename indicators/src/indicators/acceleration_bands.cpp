// AccelerationBands: simple means of a high widened and a low narrowed by the candle's relative
// range, around the simple mean of the close.
#include "kind.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/sma_kernel.hpp"

namespace tarvex::indicators {

class AccelerationBands final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, factor
    NamedOutputs<3> latest{{"upper", "middle", "lower"}};
    SmaState upper_mean;
    SmaState middle_mean;
    SmaState lower_mean;
    double factor = 0.0;

    static std::expected<AccelerationBands, IndicatorError> create(uint64_t n, double factor) {
        if (auto ok = check_multiplier(factor); !ok) return std::unexpected(ok.error());
        auto upper = SmaState::create(n);
        if (!upper) return std::unexpected(upper.error());
        AccelerationBands kind;
        kind.upper_mean = std::move(*upper);
        kind.middle_mean = *SmaState::create(n);
        kind.lower_mean = *SmaState::create(n);
        kind.factor = factor;
        return kind;
    }

    // A raw band that overflows is skipped by its own mean only, so that from then on the three
    // means may cover different candles.
    std::optional<double> update(const IndicatorInput& input) override {
        latest.clear();
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const double s = c.high + c.low;
        const double r = s == 0.0 ? 0.0 : (c.high - c.low) / s;
        // Each bracket is formed with one rounding.
        const double raw_upper = c.high * std::fma(factor, r, 1.0);
        const double raw_lower = c.low * std::fma(-factor, r, 1.0);
        const auto upper = sma_update(upper_mean, raw_upper);
        const auto middle = sma_update(middle_mean, c.close);
        const auto lower = sma_update(lower_mean, raw_lower);
        if (!upper || !middle || !lower) return std::nullopt;
        return publish_if_finite(latest, {*upper, *middle, *lower});
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::window_warmup(middle_mean.n); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AccelerationBands)
