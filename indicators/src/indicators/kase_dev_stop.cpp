// KaseDevStop: a stop behind the trend's extreme at the mean plus a multiple of the sample
// deviation of the last n two-candle ranges, flipped when a close crosses it.
#include "kind.hpp"
#include "tarvex/indicators/finite_levels.hpp"
#include "tarvex/indicators/shifted_power_sums.hpp"

namespace tarvex::indicators {

class KaseDevStop final : public Indicator {
public:
    using Params = ParamList<Whole, Real>;  // period, multiplier
    std::optional<model::Candle> previous;
    ShiftedPowerSums<2> ranges;  // the last n two-candle ranges
    double multiplier = 0.0;
    double direction = 0.0;  // 0 before the first stop, then +1 long or -1 short
    double extreme = 0.0;
    double stop = 0.0;
    NamedOutputs<2> latest{{"value", "direction"}};

    // The period is tested before the multiplier.
    static std::expected<KaseDevStop, IndicatorError> create(uint64_t n, double multiplier) {
        if (n < 2) return std::unexpected(IndicatorError::invalid_period("Kase DevStop period must be >= 2"));
        if (n > MAX_PERIOD) return std::unexpected(IndicatorError::invalid_period(MAX_PERIOD_TEXT));
        if (auto ok = check_multiplier(multiplier); !ok) return std::unexpected(ok.error());
        KaseDevStop kind;
        kind.ranges = ShiftedPowerSums<2>(n);
        kind.multiplier = multiplier;
        return kind;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        latest.clear();
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const auto before = std::exchange(previous, c);
        if (!before) return std::nullopt;
        ranges.push(std::fmax(c.high, before->high) - std::fmin(c.low, before->low));
        if (!ranges.full()) return std::nullopt;
        // A slightly negative variance from rounding reads 0; a window of equal ranges reads 0.
        const double offset = ranges.mean() + multiplier * std::sqrt(ranges.sample_variance());
        if (direction == 0.0) {
            turn(1.0, c.high, c.high - offset);
        } else if (direction > 0.0) {
            extreme = std::fmax(extreme, c.high);
            stop = std::fmax(stop, extreme - offset);
            if (c.close < stop) turn(-1.0, c.low, c.low + offset);
        } else {
            extreme = std::fmin(extreme, c.low);
            stop = std::fmin(stop, extreme + offset);
            if (c.close > stop) turn(1.0, c.high, c.high - offset);
        }
        return publish_if_finite(latest, {stop, direction});
    }
    IndicatorOutputs outputs() const override { return latest.view(); }
    size_t warmup() const override { return slots::window_plus_one_warmup(ranges.period()); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }

private:
    void turn(double side, double new_extreme, double new_stop) {
        direction = side;
        extreme = new_extreme;
        stop = new_stop;
    }
};

}  // namespace tarvex::indicators

TARVEX_KIND(KaseDevStop)
