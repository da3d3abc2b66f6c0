// SignedVolume: the trade's quantity, negative for a sell.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Maps each trade to one signed number and keeps no state between calls, so the first trade
// already gives a value.
class SignedVolume final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<SignedVolume, IndicatorError> create() { return SignedVolume{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.trade) return std::nullopt;
        // The test is for Buy alone, so anything else takes the minus sign: a quantity of 2.5
        // stays 2.5 for a buy and becomes -2.5 otherwise.
        return only_finite(input.trade->side == Side::Buy ? input.trade->quantity : -input.trade->quantity);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(SignedVolume)
