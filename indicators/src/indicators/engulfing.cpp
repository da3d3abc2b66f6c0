// Engulfing: a longer body of the other colour that covers the previous body.
#include "kind.hpp"
#include "tarvex/indicators/candle_shapes.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Scores the last two candles with the engulfing test shared in candle_shapes. Each input goes
// into the two-candle history, which hands the pair to the scoring function, so no other state is
// kept here.
class Engulfing final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<2> recent;

    static std::expected<Engulfing, IndicatorError> create() { return Engulfing{}; }

    // Uses nothing but its two arguments, which lets update pass it as a plain function pointer.
    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2) {
        return candle_shapes::engulfing(k1, k2);
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Engulfing)
