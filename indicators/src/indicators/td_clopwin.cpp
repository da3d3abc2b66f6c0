// TdClopwin: a candle whose open and close both lie within the previous body.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Tests whether the newest candle's body fits inside the body of the one before, and signs the
// answer by the newest candle's own direction. The earlier candle's direction plays no part, since
// its body is read as a bottom and a top.
class TdClopwin final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<2> recent;

    static std::expected<TdClopwin, IndicatorError> create() { return TdClopwin{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2) {
        // Both bounds are inclusive, so a body of exactly the same extent still counts.
        const bool contained = k1.body_bottom <= k2.open && k2.open <= k1.body_top && k1.body_bottom <= k2.close &&
                               k2.close <= k1.body_top;
        if (!contained) return 0.0;
        // Inside a body of 10 to 12, an open at 11.5 and a close at 10.5 give -1.0; a close equal
        // to the open counts as 1.0.
        return k2.close >= k2.open ? 1.0 : -1.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TdClopwin)
