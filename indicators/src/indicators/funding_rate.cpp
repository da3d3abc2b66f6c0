// FundingRate: the market's current funding rate.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Passes through the funding rate of each derivatives input, keeping no state between calls.
class FundingRate final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<FundingRate, IndicatorError> create() { return FundingRate{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        // An input without derivatives data yields no value; the last known rate is not repeated.
        if (!input.derivatives) return std::nullopt;
        const DerivativesTick& d = *input.derivatives;
        // The sign is kept, so a negative rate comes out negative, while a non-finite one gives no
        // value.
        return only_finite(d.funding_rate);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(FundingRate)
