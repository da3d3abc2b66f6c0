// FallingThreeMethods: a falling trend resumed after three small counter-trend candles.
#include "kind.hpp"
#include "tarvex/indicators/candle_shapes.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Keeps the last five candles and runs the shared three-methods test over them on update. The
// history drives the scoring function, which holds no state.
class FallingThreeMethods final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<5> recent;

    static std::expected<FallingThreeMethods, IndicatorError> create() { return FallingThreeMethods{}; }

    // The false argument picks the falling form of the shared test. A match reads -1 and anything
    // else 0, so this kind never gives a positive score.
    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3,
                          const CandleAnatomy& k4, const CandleAnatomy& k5) {
        return candle_shapes::three_methods(false, k1, k2, k3, k4, k5) ? -1.0 : 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    // Taken from the history, so it follows the candle count set there.
    size_t warmup() const override { return recent.warmup(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(FallingThreeMethods)
