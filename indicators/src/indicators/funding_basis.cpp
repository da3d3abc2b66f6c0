// FundingBasis: the premium of the mark price over the index, as a fraction of the index.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class FundingBasis final : public Indicator {
public:
    using Params = ParamList<>;

    static std::expected<FundingBasis, IndicatorError> create() { return FundingBasis{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.derivatives) return std::nullopt;
        const DerivativesTick& d = *input.derivatives;
        return only_finite((d.mark_price - d.index_price) / d.index_price);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(FundingBasis)
