// HtDcPhase: the phase of the dominant cycle in degrees, from the Hilbert chain.
#include "kind.hpp"
#include "tarvex/indicators/dc_phasor.hpp"
#include "tarvex/indicators/finite.hpp"

namespace tarvex::indicators {

// Runs each finite price through a recursive phase state and passes on the phase it yields,
// provided that is finite. Results depend on the whole run of earlier prices, so order matters.
class HtDcPhase final : public Indicator {
public:
    using Params = ParamList<>;
    HtDcPhaseState state;

    static std::expected<HtDcPhase, IndicatorError> create() { return HtDcPhase{}; }

    std::optional<double> update(const IndicatorInput& input) override {
        // Checked before the state update, because a NaN taken into recursive state would carry on
        // into later phases.
        if (!std::isfinite(input.price)) return std::nullopt;
        return only_finite(ht_dc_phase_update(state, input.price));
    }
    IndicatorOutputs outputs() const override { return slots::no_outputs(); }
    size_t warmup() const override { return slots::constant_warmup<50>(); }
    bool needs_reference() const override { return false; }
    bool needs_book() const override { return false; }
};

}  // namespace tarvex::indicators

TARVEX_KIND(HtDcPhase)
