// TakerBuySellRatio: bought per sold quantity of the market's trades so far; 0.0 while nothing was sold.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Divides the two volumes carried by the current derivatives tick. It keeps no totals of its own,
// so each result depends on that one input and a missed tick leaves nothing to catch up.
class TakerBuySellRatio final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<TakerBuySellRatio, IndicatorError> create() { return TakerBuySellRatio{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.derivatives) return std::nullopt;
        const DerivativesTick& d = *input.derivatives;
        // Volumes of 30 bought and 20 sold give 1.5. The zero test also covers a tick with no
        // volume on either side, which would otherwise be 0 / 0.
        return only_finite(d.sell_volume == 0.0 ? 0.0 : d.buy_volume / d.sell_volume);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(TakerBuySellRatio)
