// EstimatedLeverageRatio: the own market's price over the reference market's, 0 while the
// reference price is not above 0.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/pair_read.hpp"

namespace tarvex::indicators {

// Divides one market's price by another's, afresh on each input. The reference name is the only
// member, so no earlier price affects a result.
class EstimatedLeverageRatio final : public Indicator {
public:
    using Params = ParamList<>;
    std::string reference;

    static std::expected<EstimatedLeverageRatio, IndicatorError> create() { return EstimatedLeverageRatio{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        const auto pair = read_pair(input, reference);
        if (!pair) return std::nullopt;
        // The negated comparison also catches a NaN reference, which gives 0 just as zero and
        // negative prices do. Only a positive divisor reaches the division: 150 over 100 gives
        // 1.5.
        if (!(pair->reference > 0.0)) return 0.0;
        return only_finite(pair->own / pair->reference);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return true; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(EstimatedLeverageRatio)
