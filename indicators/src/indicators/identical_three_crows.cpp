// IdenticalThreeCrows: three falling bearish candles, each opening at the close before it.
#include "kind.hpp"
#include "tarvex/indicators/recent_candles.hpp"

namespace tarvex::indicators {

// Looks for three bearish candles with falling closes where each of the last two opens at about
// the prior close. It answers -1 on a match and 0 otherwise.
class IdenticalThreeCrows final : public Indicator {
public:
    using Params = ParamList<>;
    RecentCandles<3> recent;
    // Relative allowance for the two open-to-close comparisons, since exact equality of prices
    // would be too strict.
    double tolerance = EQUALITY_TOLERANCE;

    static std::expected<IdenticalThreeCrows, IndicatorError> create() { return IdenticalThreeCrows{}; }

    double pattern(const CandleAnatomy& k1, const CandleAnatomy& k2, const CandleAnatomy& k3) const {
        // Closes must fall strictly; a repeated close fails.
        const bool falling = k1.bearish() && k2.bearish() && k3.bearish() && k2.close < k1.close && k3.close < k2.close;
        if (!falling) return 0.0;
        const bool opens_at_closes =
            relatively_equal(k2.open, k1.close, tolerance) && relatively_equal(k3.open, k2.close, tolerance);
        return opens_at_closes ? -1.0 : 0.0;
    }

    std::optional<double> update(const IndicatorInput& input) override {
        // A lambda is needed here because pattern reads the member tolerance and so cannot be
        // passed as a plain function pointer.
        return recent.step(input, [this](const auto&... k) { return pattern(k...); });
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<3>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(IdenticalThreeCrows)
