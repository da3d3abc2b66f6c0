// MatchingLow: two bearish candles that close at nearly one price.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Compares each candle with the one before it and gives 1.0 for a match, otherwise 0.0. The
// pattern needs no settings or state of its own, so it is a static function handed to the candle
// window.
class MatchingLow final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<2> recent;

    static std::expected<MatchingLow, IndicatorError> create() { return MatchingLow{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2) {
        const double m = midpoint(k2.range, k1.range);
        // The tolerance scales with the candles' ranges: for m = 8 the closes may differ by up to
        // 0.4, in either direction.
        return k1.bearish() && k2.bearish() && std::fabs(k2.close - k1.close) <= m * 0.05 ? 1.0 : 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(MatchingLow)
