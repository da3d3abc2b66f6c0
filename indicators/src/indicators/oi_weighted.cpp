// OIWeighted: the mark price weighted by open interest over every derivatives input so far.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

class OIWeighted final : public Indicator {
public:
    using Params = ParamList<>;
    double weighted_sum = 0.0;  // sum of open interest * mark price
    double oi_sum = 0.0;

    static std::expected<OIWeighted, IndicatorError> create() { return OIWeighted{}; }

    // While no open interest has been seen the current mark price stands in.
    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.derivatives) return std::nullopt;
        const DerivativesTick& d = *input.derivatives;
        weighted_sum = weighted_sum + d.open_interest * d.mark_price;
        oi_sum = oi_sum + d.open_interest;
        return only_finite(oi_sum == 0.0 ? d.mark_price : weighted_sum / oi_sum);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(OIWeighted)
