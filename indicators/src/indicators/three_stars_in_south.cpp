// ThreeStarsInSouth: three shrinking bearish candles, each trading inside the one before.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

class ThreeStarsInSouth final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<3> recent;
    double tolerance = EQUALITY_TOLERANCE;

    static std::expected<ThreeStarsInSouth, IndicatorError> create() { return ThreeStarsInSouth{}; }

    double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3) const {
        // A long lower shadow on the first.
        if (!(k1.bearish() && (k1.close - k1.low) >= (k1.open - k1.close))) return 0.0;
        // A smaller body that opens in the first body, closes above it and keeps a higher low.
        if (!(k2.open > k2.close && (k1.open - k1.close) > (k2.open - k2.close))) return 0.0;
        if (!(k1.close <= k2.open && k2.open <= k1.open && k2.close > k1.close && k2.low > k1.low)) return 0.0;
        // A bearish candle inside the second, without shadows.
        if (!(k3.open > k3.close && k3.high < k2.high && k3.low > k2.low)) return 0.0;
        const double m = max_ignoring_nan(std::fabs(k3.high), std::fabs(k3.low)) * tolerance;
        return (k3.high - k3.open) <= m && (k3.close - k3.low) <= m ? 1.0 : 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        return recent.step(input, [this](const auto&... k) { return pattern(k...); });
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<3>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ThreeStarsInSouth)
