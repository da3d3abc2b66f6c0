// CumulativeVolumeDelta: the running total of traded quantity, buys added and sells taken away.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Keeps one signed sum that moves only on inputs carrying a trade and reports it after each of
// them; nothing here resets it, so values depend on where the feed began.
class CumulativeVolumeDelta final : public Indicator {
public:
    using Params = ParamList<>;
    double delta = 0.0;

    static std::expected<CumulativeVolumeDelta, IndicatorError> create() { return CumulativeVolumeDelta{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.trade) return std::nullopt;
        // Any side other than Buy is subtracted. A buy of 3 and then a sell of 5 report 3 and then
        // -2.
        delta += input.trade->side == Side::Buy ? input.trade->quantity : -input.trade->quantity;
        return only_finite(delta);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(CumulativeVolumeDelta)
