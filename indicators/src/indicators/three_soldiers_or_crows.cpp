// ThreeSoldiersOrCrows: three white soldiers (bullish) or three black crows (bearish).
#include "kind.hpp"
#include "tarvex/indicators/candle_shapes.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Recent takes each input and runs pattern over three candles, oldest to newest as k1 to k3; the
// shape rules themselves come from candle_shapes, so a change there also moves this signal.
class ThreeSoldiersOrCrows final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<3> recent;

    static std::expected<ThreeSoldiersOrCrows, IndicatorError> create() { return ThreeSoldiersOrCrows{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3) {
        // The soldiers are tested first and would win if both shapes held; when neither holds the
        // answer is 0.0, which is a value and differs from the empty result of an update.
        if (candle_shapes::white_soldiers(k1, k2, k3)) return 1.0;
        if (candle_shapes::black_crows(k1, k2, k3)) return -1.0;
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<3>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(ThreeSoldiersOrCrows)
