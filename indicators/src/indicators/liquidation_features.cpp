// LiquidationFeatures: the market's running long and short liquidation totals with their net,
// total and imbalance.
#include "kind.hpp"
#include "tarvex/indicators/finite_levels.hpp"

namespace tarvex::indicators {

// Turns the liquidation figures of one tick into five outputs, with nothing carried over from
// earlier ticks. A tick without derivatives data clears the outputs, so older figures are not left
// standing beside an empty result.
class LiquidationFeatures final : public Indicator {
public:
    using Params = ParamList<>;
    NamedOutputs<5> fields{{"long", "short", "net", "total", "imbalance"}};

    static std::expected<LiquidationFeatures, IndicatorError> create() { return LiquidationFeatures{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.derivatives) {
            fields.clear();
            return std::nullopt;
        }
        const double long_total = input.derivatives->long_liquidation;
        const double short_total = input.derivatives->short_liquidation;
        const double net = long_total - short_total;
        const double total = long_total + short_total;
        // With sides that are not negative the imbalance runs from -1 (all short) to 1 (all long):
        // 30 long and 10 short give 20 / 40 = 0.5. When both are zero the quotient would be 0 / 0,
        // so 0.0 stands in.
        const double imbalance = total == 0.0 ? 0.0 : net / total;
        return publish_if_finite(fields, {long_total, short_total, net, total, imbalance});
    }
    IndicatorOutputs outputs() const override { return fields.view(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(LiquidationFeatures)
