// Adl: the accumulation/distribution line, the running total of money-flow volume.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/money_flow.hpp"

namespace tarvex::indicators {

// Adds up the money-flow volume of successive candles from zero and returns the total with the
// newest candle already in it. An input without a candle returns early, so the total holds.
class Adl final : public Indicator {
public:
    using Params = ParamList<>;
    double ad = 0.0;

    static std::expected<Adl, IndicatorError> create() { return Adl{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!input.candle) return std::nullopt;
        // Volumes of 30 and then -10 give values of 30 and then 20.
        ad += money_flow_volume(*input.candle);
        return only_finite(ad);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<1>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(Adl)
