// Vwap: the volume-weighted typical price of every candle since the first.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/money_flow.hpp"

namespace tarvex::indicators {

// Hands each candle to a cumulative sum that has no window and is not reset here, and returns the
// resulting average if it is finite. Inputs without a candle leave the sums as they were.
class Vwap final : public Indicator {
public:
    using Params = ParamList<>;
    CumulativeVwap sums;

    static std::expected<Vwap, IndicatorError> create() { return Vwap{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        // The candle is added before the result is checked, so withholding a result does not take
        // it back out.
        return only_finite(sums.add(*input.candle));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Vwap)
