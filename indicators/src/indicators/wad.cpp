// Wad: the Williams accumulation/distribution line, the running sum of each close's distance
// from the true low (on a rise) or the true high (on a fall).
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class Wad final : public Indicator {
public:
    using Params = ParamList<>;  // none; any given are ignored
    std::optional<double> previous_close;
    double cumulative = 0.0;

    static std::expected<Wad, IndicatorError> create() { return Wad{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        const model::Candle& c = *input.candle;
        const auto pc = std::exchange(previous_close, c.close);
        if (!pc) return std::nullopt;
        double ad = 0.0;
        if (c.close > *pc) ad = c.close - min_ignoring_nan(c.low, *pc);
        if (c.close < *pc) ad = c.close - max_ignoring_nan(c.high, *pc);
        cumulative = ad + cumulative;
        return only_finite(cumulative);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<2>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Wad)
