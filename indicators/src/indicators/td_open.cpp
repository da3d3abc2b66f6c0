// TdOpen: an open beyond the previous range that trades back into it.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Checks the newest candle's open against the range of the one before, then whether its opposite
// extreme came back past the edge it had opened beyond. Where the candle closes is not examined.
class TdOpen final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<2> recent;

    static std::expected<TdOpen, IndicatorError> create() { return TdOpen{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2) {
        // With a previous low of 10, an open at 9.5 and a high of 10.5 give 1.0; a high of exactly
        // 10 only touches the range and gives 0.0.
        if (k2.open < k1.low && k2.high > k1.low) return 1.0;
        if (k2.open > k1.high && k2.low < k1.high) return -1.0;
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TdOpen)
