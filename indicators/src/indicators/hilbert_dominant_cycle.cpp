// HilbertDominantCycle: the smoothed dominant-cycle period of the Hilbert chain.
#include "kind.hpp"
#include "tarvex/indicators/finite.hpp"
#include "tarvex/indicators/hilbert_chain.hpp"

namespace tarvex::indicators {

// Feeds each finite price into a recursive dominant-cycle state and returns the resulting period
// when it is finite. The state carries over between updates, so prices must arrive in time order.
class HilbertDominantCycle final : public Indicator {
public:
    using Params = ParamList<>;
    DominantCycleState state;

    static std::expected<HilbertDominantCycle, IndicatorError> create() { return HilbertDominantCycle{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        // Returns before the state is touched, so a NaN or infinite price cannot spread into later
        // results.
        if (!std::isfinite(input.price)) return std::nullopt;
        return only_finite(dominant_cycle_update(state, input.price));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<50>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(HilbertDominantCycle)
