// AdaptiveCycle: half the dominant-cycle period as a whole-number length from 3 to 25.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/hilbert_chain.hpp"

namespace tarvex::indicators {

// Feeds each finite price to the cycle state and turns the period that comes back into a bounded
// length. A non-finite price is dropped before it reaches the state, so it leaves no trace in
// later values.
class AdaptiveCycle final : public Indicator {
public:
    using Params = ParamList<>;
    DominantCycleState state;

    static std::expected<AdaptiveCycle, IndicatorError> create() { return AdaptiveCycle{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        if (!std::isfinite(input.price)) return std::nullopt;
        const auto period = dominant_cycle_update(state, input.price);
        if (!period) return std::nullopt;
        double length = std::round(*period * 0.5);  // halves away from zero
        // The limits apply after rounding: period 15 gives 7.5 and so 8, period 4 gives 2 and is
        // raised to 3.
        if (length < 3.0) length = 3.0;
        if (length > 25.0) length = 25.0;
        return only_finite(length);
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<50>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(AdaptiveCycle)
