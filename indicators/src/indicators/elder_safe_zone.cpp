// ElderSafeZone: a stop a multiple of the average penetration of the previous candle's low below
// the low (long), or of its high above the high (short). Only candles that did penetrate count in
// the average.
#include "kind.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/flipping_stop.hpp"
#include "tarvex/indicators/window_sum.hpp"

namespace tarvex::indicators {

class ElderSafeZone final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, multiplier
    std::optional<model::Candle> previous;
    WindowSum down_penetrations;  // summed by adding and subtracting only
    WindowSum up_penetrations;
    uint64_t period = 0;
    double multiplier = 0.0;
    FlippingStop trail;
    NamedOutputs<2> latest{{"value", "direction"}};

    static std::expected<ElderSafeZone, IndicatorError> create(uint64_t n, double multiplier) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        if (auto ok = check_multiplier(multiplier); !ok) return std::unexpected(ok.error());
        ElderSafeZone kind;
        kind.down_penetrations = WindowSum(n, WindowSum::NEVER);
        kind.up_penetrations = WindowSum(n, WindowSum::NEVER);
        kind.period = n;
        kind.multiplier = multiplier;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        latest.clear();
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const auto before = std::exchange(previous, c);
        if (!before) return std::nullopt;
        // A NaN difference counts as no penetration.
        down_penetrations.push(std::fmax(before->low - c.low, 0.0));
        up_penetrations.push(std::fmax(c.high - before->high, 0.0));
        if (!down_penetrations.full()) return std::nullopt;
        const double long_level = c.low - average(down_penetrations) * multiplier;
        const double short_level = c.high + average(up_penetrations) * multiplier;
        if (!trail.started()) trail.start(1.0, long_level);
        else trail.step(c.close, long_level, short_level);
        return publish_if_finite(latest, {trail.stop, trail.direction});
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(period); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }

private:
    // The mean over the candles that penetrated; 0 when none did.
    static double average(const WindowSum& penetrations) {
        const uint64_t count = penetrations.nonzero_count();
        return count == 0 ? 0.0 : penetrations.sum() / static_cast<double>(count);
    }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ElderSafeZone)
