// TdPropulsion: an open at or beyond the previous close and a close beyond the previous extreme.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Sets the newest candle's open against the previous close, and its close against the previous
// high or low, to answer 1, -1 or 0.
class TdPropulsion final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<2> recent;

    static std::expected<TdPropulsion, IndicatorError> create() { return TdPropulsion{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2) {
        // The open may equal the previous close but the close must pass the extreme: after a close
        // of 11 and a high of 12, an open at 11 and a close at 12.5 give 1.0, while a close at 12
        // gives 0.0.
        if (k2.open >= k1.close && k2.close > k1.high) return 1.0;
        if (k2.open <= k1.close && k2.close < k1.low) return -1.0;
        return 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TdPropulsion)
