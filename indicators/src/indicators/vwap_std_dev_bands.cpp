// VwapStdDevBands: the volume-weighted mean of the typical price since the indicator began, with
// bands k volume-weighted deviations away. Cumulative: no window, no reset.
#include "kind.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/shifted_power_sums.hpp"

namespace tarvex::indicators {

class VwapStdDevBands final : public Indicator {
public:
    using Params = ParamList<Real>;  // k
    NamedOutputs<4> latest{{"upper", "middle", "lower", "stddev"}};
    double k = 0.0;
    double anchor = 0.0;  // the first typical price, never moved
    double s1 = 0.0;      // sum of v * (tp - anchor)
    double s2 = 0.0;      // sum of v * (tp - anchor)^2
    double volume_sum = 0.0;
    bool anchor_set = false;

    static std::expected<VwapStdDevBands, IndicatorError> create(double k) {
        if (auto ok = check_multiplier(k); !ok) return std::unexpected(ok.error());
        VwapStdDevBands kind;
        kind.k = k;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        latest.clear();
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const double tp = ((c.high + c.low) + c.close) / 3.0;
        if (!anchor_set) {
            anchor = tp;
            anchor_set = true;
        }
        const double d = tp - anchor;
        s1 += c.volume * d;
        s2 += c.volume * (d * d);
        volume_sum += c.volume;
        if (volume_sum == 0.0) return std::nullopt;
        const double m = s1 / volume_sum;
        const double middle = anchor + m;
        const double stddev = std::sqrt(ShiftedPowerSums<>::clamp_at_zero(s2 / volume_sum - m * m));
        const double w = stddev * k;
        return publish_if_finite(latest, {middle + w, middle, middle - w, stddev});
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(VwapStdDevBands)
