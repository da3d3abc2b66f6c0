// HomingPigeon: a short bearish body inside a longer bearish body.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Compares the bodies of the last two candles, k1 the older, and answers 1 for a match and 0
// otherwise; wicks play no part.
class HomingPigeon final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<2> recent;

    static std::expected<HomingPigeon, IndicatorError> create() { return HomingPigeon{}; }

    static double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2) {
        // Shared edges are allowed, so k2 may open at k1's open or close at k1's close.
        const bool inside = k1.bearish() && k2.bearish() && k2.close >= k1.close && k2.open <= k1.open;
        // Strictly shorter, which rules out two identical bodies; 9 to 7 inside 10 to 6 passes
        // with 2 < 4.
        return inside && (k2.open - k2.close) < (k1.open - k1.close) ? 1.0 : 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override { return recent.step(input, &pattern); }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(HomingPigeon)
