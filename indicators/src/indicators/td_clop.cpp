// TdClop: an open beyond the previous open and close, and a close back beyond both.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Compares the newest candle's open and close with those of the candle before, which recent holds,
// and answers 1, -1 or 0. The pattern function is stateless; recent.step supplies its candles, the
// older one first.
class TdClop final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<2> recent;

    static std::expected<TdClop, IndicatorError> create() { return TdClop{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2) {
        // After a candle from 10 to 12, an open at 9 and a close at 13 give 1.0. The comparisons
        // are strict, so an open or close equal to either earlier price gives 0.0.
        if (k2.open < k1.open && k2.open < k1.close && k2.close > k1.open && k2.close > k1.close) return 1.0;
        if (k2.open > k1.open && k2.open > k1.close && k2.close < k1.open && k2.close < k1.close) return -1.0;
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TdClop)
