// Tweezer: two candles with matching lows (bullish) or, failing that, matching highs.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Compares the newest two candles, held in recent, by their lows and then their highs, within one
// relative tolerance. Unlike a free-standing test, pattern reads a field, so update wraps it in a
// lambda that captures this.
class Tweezer final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<2> recent;
    double tolerance = EQUALITY_TOLERANCE;

    static std::expected<Tweezer, IndicatorError> create() { return Tweezer{}; }

    double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2) const {
        // Lows are tested first and win when both ends match: two candles that each span 10 to 12
        // read 1, not -1.
        if (relatively_equal(k2.low, k1.low, tolerance)) return 1.0;
        return relatively_equal(k2.high, k1.high, tolerance) ? -1.0 : 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        return recent.step(input, [this](const auto&... k) { return pattern(k...); });
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Tweezer)
