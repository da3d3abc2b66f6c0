// VolatilityRatio: the true range over its exponential average before this candle.
#include "kind.hpp"
#include "tarvex/indicators/atr_core.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Measures each candle's true range against the average of the ranges before it. The first candle
// supplies just a close, the next n ranges are summed into a plain mean that seeds smoothed, and
// from then on each update reports a ratio and afterwards folds its own range into the average.
class VolatilityRatio final : public Indicator {
public:
    using Params = ParamList<Whole>;  // period
    std::optional<double> prev_close;
    std::optional<double> smoothed;  // a non-finite average stays
    uint64_t n = 0;
    double alpha = 0.0;  // 2 / (n + 1)
    double seed_sum = 0.0;
    uint64_t seed_count = 0;

    static std::expected<VolatilityRatio, IndicatorError> create(uint64_t n) {
        if (auto ok = check_period(n); !ok) return std::unexpected(ok.error());
        VolatilityRatio vr;
        vr.n = n;
        vr.alpha = 2.0 / (static_cast<double>(n) + 1.0);
        return vr;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const auto previous = std::exchange(prev_close, c.close);
        if (!previous) return std::nullopt;
        const double tr = true_range(previous, c.high, c.low);
        if (!smoothed) {
            seed_sum += tr;
            // The candle that completes the seed still returns nothing, since its range is part of
            // the mean. With n = 3, candles 2 to 4 seed and candle 5 gives the first ratio, hence
            // the n + 2 of warmup.
            if (++seed_count == n) smoothed = seed_sum / static_cast<double>(n);
            return std::nullopt;
        }
        const double s = *smoothed;
        // An average of zero, as after flat candles, reads 0 instead of dividing.
        const double ratio = s > 0.0 ? tr / s : 0.0;
        // Must follow the ratio, or the range would dampen its own reading. With n = 3, s = 2 and
        // tr = 6, the ratio is 3 and the new average 4.
        smoothed = tr * alpha + s * (1.0 - alpha);
        return only_finite(ratio);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return static_cast<size_t>(n) + 2; }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(VolatilityRatio)
